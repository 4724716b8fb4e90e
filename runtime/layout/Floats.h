// The floats of one block formatting context and the space they leave: where a new float goes
// (CSS 2.1 section 9.5.1), how far a line or a block beside them may reach, and where clearance
// puts a box.
#pragma once
#include <vector>

#include "runtime/layout/Box.h"

namespace layout {

struct TBand {
  float Left = 0, Right = 0;  // the room left between the floats
  float Width() const { return Right - Left; }
};

class TFloats {
public:
  bool Empty() const { return FFloats.empty(); }
  // The room between left and right across [top, top + height) that no float takes.
  TBand Room(float top, float height, float left, float right) const;
  // The top of a float's margin box of the given size, no higher than top, and its left edge.
  TRect Place(style::TFloat side, float width, float height, float top, float left, float right) const;
  void Add(style::TFloat side, const TRect& marginBox);
  // The lowest bottom of the floats clear asks to be below; -infinity when none.
  float ClearanceBelow(style::TClear clear) const;
  float Bottom() const { return ClearanceBelow(style::TClear::Both); }
  // The first height below top where the room changes, for searching downwards.
  float NextEdgeBelow(float top) const;

private:
  struct TFloat {
    style::TFloat Side;
    TRect Box;
  };
  std::vector<TFloat> FFloats;
  float FLowestTop = -1e30f;  // floats may not go above an earlier float
};

}  // namespace layout
