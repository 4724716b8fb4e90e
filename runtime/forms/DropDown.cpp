/*
 * Places the open list from the focused select's state and first layout box, and maps a page point
 * back to an option index.
 */
#include "runtime/forms/DropDown.h"

#include <algorithm>

namespace forms {

int TDropDown::RowAt(float x, float y, float firstRow) const {
  if (x < Rect.X || x >= Rect.Right() || y < Rect.Y + 1 || y >= Rect.Bottom() - 1) return -1;
  // With Rect.Y 100, RowHeight 20 and firstRow 3, y 145 gives 44 / 20 = 2, plus 3, so option 5.
  return static_cast<int>((y - Rect.Y - 1) / RowHeight) + static_cast<int>(firstRow);
}

std::optional<TDropDown> OpenDropDown(TFormState& state, const layout::TLayoutTree& tree, layout::TTextMeasure& measure) {
  dom::TElement* focused = state.Focused();
  TControlState* control = focused ? state.Find(*focused) : nullptr;
  if (!control || control->Kind != TControlKind::Select || !control->Open) return std::nullopt;
  const auto boxes = tree.BoxesOf(*focused);
  if (boxes.empty()) return std::nullopt;
  const layout::TBox& box = *boxes.front();
  TDropDown list;
  list.Select = focused;
  list.Font = measure.Font(layout::FontOf(*box.Style));
  list.RowHeight = measure.Metrics(list.Font).LineSpacing() + 2;
  const int rows = std::min(kDropDownRows, static_cast<int>(OptionsOf(*focused).size()));
  // The extra 2 is the top and bottom border RowAt excludes: 50 options at height 18 give 20 * 18
  // + 2 = 362.
  list.Rect = {box.Frame.X, box.Frame.Bottom(), box.Frame.Width, rows * list.RowHeight + 2};
  return list;
}

}  // namespace forms
