// The HTML attributes that the HTML standard's rendering section maps to CSS (width, align,
// bgcolor, the table attributes, <font>, <body> margins, ...), given as declarations that the
// cascade puts before the author's rules. Attribute values are parsed here with HTML's own
// rules, so nothing of them reaches the CSS text but the numbers, colours and names read.
#pragma once
#include <string>

#include "runtime/dom/Node.h"

namespace style {

// The element's hints as CSS declarations ("width: 100px; ..."); "" for none.
std::wstring PresentationalHints(const dom::TElement& element);

// The attributes whose change can change an element's hints (or its cells' hints).
bool IsHintAttribute(std::wstring_view name);

}  // namespace style
