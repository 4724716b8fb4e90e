// The sequential focus order that Tab and Shift+Tab walk: links with an address, controls
// that are not disabled or hidden, and anything with a tabindex of 0 or more. Positive
// tabindex values come first in ascending order, then the rest in tree order; a negative
// tabindex takes an element out of the order. Elements without a box are passed over, and a
// radio group is one stop: its checked button, else its first.
#pragma once
#include "runtime/forms/FormState.h"
#include "runtime/layout/Layout.h"

namespace forms {

// The stop after from (before it when backward); from null starts at the first (last). The
// order wraps around; null when nothing on the page takes the focus.
dom::TElement* NextTabStop(TFormState& state, const layout::TLayoutTree& tree, const dom::TElement* from, bool backward);
// Whether a click or a label can focus element: a tab stop, or one with a negative tabindex.
bool IsFocusable(const dom::TElement& element);

}  // namespace forms
