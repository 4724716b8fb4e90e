/*
 * Answers, from a plain list of margin boxes, what width is left at a given height and where the
 * next float fits. Place only computes a position by stepping Room down the float bottoms; the
 * caller must pass the final box to Add before later queries see it.
 */
#include "runtime/layout/Floats.h"

#include <algorithm>
#include <limits>

namespace layout {

TBand TFloats::Room(float top, float height, float left, float right) const {
  TBand band{left, right};
  // A line of no height still has to meet the floats at its top, so it is given a sliver of
  // height.
  float bottom = top + std::max(height, 0.01f);
  for (const TFloat& f : FFloats) {
    if (f.Box.Bottom() <= top || f.Box.Y >= bottom || f.Box.Height <= 0) continue;
    if (f.Side == style::TFloat::Left)
      band.Left = std::max(band.Left, f.Box.Right());
    else
      band.Right = std::min(band.Right, f.Box.X);
  }
  return band;
}

float TFloats::NextEdgeBelow(float top) const {
  float next = std::numeric_limits<float>::infinity();
  for (const TFloat& f : FFloats)
    if (f.Box.Bottom() > top) next = std::min(next, f.Box.Bottom());
  return next;
}

TRect TFloats::Place(style::TFloat side, float width, float height, float top, float left, float right) const {
  float y = std::max(top, FLowestTop);
  // Down past float bottoms until the float fits beside the others, or nothing is left beside it.
  for (;;) {
    TBand band = Room(y, height, left, right);
    // With no float narrowing the room, going lower cannot help, so a float wider than the room is
    // put here and overflows.
    bool free = band.Left <= left && band.Right >= right;
    if (band.Width() >= width || free) {
      float x = side == style::TFloat::Left ? band.Left : band.Right - width;
      return {x, y, width, height};
    }
    float next = NextEdgeBelow(y);
    if (next == std::numeric_limits<float>::infinity()) return {left, y, width, height};
    // With room 0 to 300 and a 200 wide, 50 high left float at 0, a 150 wide float finds 100 and
    // drops to 50.
    y = next;
  }
}

void TFloats::Add(style::TFloat side, const TRect& marginBox) {
  FFloats.push_back({side, marginBox});
  FLowestTop = std::max(FLowestTop, marginBox.Y);
}

float TFloats::ClearanceBelow(style::TClear clear) const {
  // Stays -infinity when nothing is cleared, so taking a maximum with it changes nothing.
  float bottom = -std::numeric_limits<float>::infinity();
  for (const TFloat& f : FFloats) {
    bool cleared = clear == style::TClear::Both || (clear == style::TClear::Left && f.Side == style::TFloat::Left) ||
                   (clear == style::TClear::Right && f.Side == style::TFloat::Right);
    if (cleared) bottom = std::max(bottom, f.Box.Bottom());
  }
  return bottom;
}

}  // namespace layout
