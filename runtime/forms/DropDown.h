// The open list of a drop-down select: which select has it open (only the focused one can),
// where it lies on the page (under the select, as wide, one row an option up to
// kDropDownRows, its first row shown being the select's ScrollY) and the height of a row.
#pragma once
#include <optional>

#include "runtime/forms/FormState.h"
#include "runtime/layout/Layout.h"

namespace forms {

constexpr int kDropDownRows = 20;

struct TDropDown {
  dom::TElement* Select = nullptr;
  layout::TRect Rect;  // with a pixel of border all round
  float RowHeight = 0;
  layout::TFontId Font = 0;
  // The option under a page point, -1 for none.
  int RowAt(float x, float y, float firstRow) const;
};

std::optional<TDropDown> OpenDropDown(TFormState& state, const layout::TLayoutTree& tree, layout::TTextMeasure& measure);

}  // namespace forms
