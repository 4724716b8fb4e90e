// The measures of form controls that layout sizes them by and that their painting and input
// must agree with: how many rows a select shows as a list box, and how tall one row is.
#pragma once
#include "runtime/dom/Node.h"
#include "runtime/style/ComputedStyle.h"
#include "runtime/layout/TextMeasure.h"

namespace layout {

// The rows a select shows: its size attribute, 4 for a multiple select without one; 0 for a
// drop-down (one row and not multiple).
int ListBoxRows(const dom::TElement& select);
// One option's row in a list box of that style: its line, no lower than the 1.2em that options
// are given, and the pixel of padding under it.
float ListRowHeight(TTextMeasure& measure, const style::TComputedStyle& style);

}  // namespace layout
