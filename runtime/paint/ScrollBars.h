// The scroll bars of a scroll container as the page shows them: a track along the inner side of
// its right (vertical) and bottom (horizontal) border, and a thumb whose length and place show
// which part of the content is in view, layout::kScrollbarWidth across. The integration
// hit-tests the same rectangles.
#pragma once
#include <vector>

#include "runtime/layout/Box.h"
#include "runtime/paint/DisplayList.h"

namespace paint {

struct TScrollBar {
  bool Vertical = true;
  TRect Track;
  TRect Thumb;  // empty when there is nothing to scroll (overflow: scroll on content that fits)
};

// The bars box shows: vertical where layout gave it room (overflow-y scroll, or auto on content
// taller than the box), horizontal for overflow-x scroll, or auto on content wider than the
// view; none for other boxes, nor for the viewport's (the root's and the body's overflow).
std::vector<TScrollBar> ScrollBarsOf(const layout::TBox& box);

}  // namespace paint
