// What lies under a point of a laid-out page (the deepest element there, whether it is text,
// the area of an image map), and the rectangles an element's boxes take on the page.
#pragma once
#include <vector>

#include "runtime/layout/Layout.h"

namespace page {

struct THit {
  const dom::TElement* Element = nullptr;  // the deepest element under the point; null: none
  const layout::TBox* Box = nullptr;       // its box there
  float X = 0, Y = 0;                      // the point, where the box is placed
  bool Text = false;                       // the point is on a run of text
};

// (x, y) in page coordinates, the viewport scrolled down by scrollY, where fixed boxes stay.
THit HitTest(const layout::TLayoutTree& tree, float x, float y, float scrollY);
// The <area> of the image map that element uses under the hit point; null when none.
const dom::TElement* AreaAt(const dom::TElement& element, const THit& hit);
// The border boxes of an element's boxes: one for a block, one a line for an inline box.
std::vector<layout::TRect> Pieces(const layout::TLayoutTree& tree, const dom::TElement& element);

}  // namespace page
