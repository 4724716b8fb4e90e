// Computed styles from CSS text, so that the style tests read as tables of declarations and
// the values they compute to.
#pragma once
#include <string_view>

#include "runtime/style/ComputedStyle.h"
#include "runtime/style/Values.h"

// The style of an element with these declarations (in order, as a style attribute gives them)
// under parent, in an 800x600 viewport, with sheet address http://help.test/css/site.css; ex
// and ch from fonts where given.
style::TComputedStyle StyleFrom(std::wstring_view declarations, const style::TComputedStyle& parent = {},
                                style::TFontRatios* fonts = nullptr);
