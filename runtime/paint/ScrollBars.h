// The scroll bars of a scroll container as the page shows them: a track along the inner side of
// its right (vertical) and bottom (horizontal) border, and a thumb whose length and place show
// which part of the content is in view. The integration hit-tests the same rectangles.
#pragma once
#include <vector>

#include "runtime/layout/Box.h"
#include "runtime/paint/DisplayList.h"

namespace paint {

inline constexpr float kScrollBarWidth = 15;

struct TScrollBar {
  bool Vertical = true;
  TRect Track;
  TRect Thumb;  // empty when there is nothing to scroll (overflow: scroll on content that fits)
};

// Whether box's overflow is the viewport's: the root's, and the body's where the root leaves
// its own visible. Such a box clips nothing and draws no bars of its own.
bool OverflowsToViewport(const layout::TBox& box);

// The bars box shows: for overflow scroll always, for auto when the content is larger than the
// padding box along that axis; none for other boxes.
std::vector<TScrollBar> ScrollBarsOf(const layout::TBox& box);

}  // namespace paint
