// The HTML fragment serialization algorithm: the markup of a node's children (innerHTML) or
// of the node itself (outerHTML), as the HTML standard writes it, and the pieces of it that
// other writers of markup share (a copied selection's).
#pragma once
#include <string>
#include <string_view>

#include "runtime/dom/Node.h"

namespace dom {

std::wstring SerializeChildren(const TNode& node);
std::wstring SerializeNode(const TNode& node);

// Elements that have no end tag and no contents.
bool IsVoidElement(const TElement& element);
// Text as markup: &, no-break space, <, > escaped, and " inside an attribute value.
void AppendEscaped(std::wstring& out, std::wstring_view text, bool attribute);
// "<name attr="value" ...>".
void AppendStartTag(std::wstring& out, const TElement& element);

}  // namespace dom
