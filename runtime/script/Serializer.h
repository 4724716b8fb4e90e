// The HTML fragment serialization algorithm: the markup of a node's children (innerHTML) or
// of the node itself (outerHTML), as the HTML standard writes it.
#pragma once
#include <string>

#include "runtime/dom/Node.h"

namespace script {

std::wstring SerializeChildren(const dom::TNode& node);
std::wstring SerializeNode(const dom::TNode& node);

}  // namespace script
