/*
 * Geometry helpers for display items: whether corners are rounded, and an outline's outer box.
 */
#include "runtime/paint/DisplayList.h"

namespace paint {

bool TRadii::IsZero() const {
  for (const TCorner& corner : {TopLeft, TopRight, BottomRight, BottomLeft})
    if (corner.X > 0 && corner.Y > 0) return false;
  return true;
}

TBorderItem OutlineItem(const TRect& borderBox, const style::TBorderSide& outline, float offset) {
  const float out = offset + outline.Width;
  TBorderItem item;
  // Offset 2 and width 3 give out = 5: a 100 wide box becomes 110.
  item.Box = {borderBox.X - out, borderBox.Y - out, borderBox.Width + 2 * out, borderBox.Height + 2 * out};
  item.Top = item.Right = item.Bottom = item.Left = outline;
  return item;
}

}  // namespace paint
