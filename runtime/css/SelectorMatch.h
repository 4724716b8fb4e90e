// Matching selectors against the document tree, right to left, with the standard shortcuts
// that keep long chains of combinators linear: a failed ancestor search is not retried from
// a closer element. Names of elements and attributes compare case-insensitively, as in HTML
// documents; class and id do so too in quirks mode.
#pragma once
#include <vector>

#include "runtime/css/Selector.h"
#include "runtime/dom/Node.h"

namespace css {

// Whether the selector picks the element (for one with a pseudo-element: the element that
// has it). scope is what :scope stands for; without one, the root element.
bool Matches(const TSelector& selector, const dom::TElement& element, const dom::TElement* scope = nullptr);

// querySelectorAll: the elements inside root, in tree order, that a selector of the list
// without pseudo-element picks, with root as :scope when it is an element.
std::vector<dom::TElement*> QuerySelectorAll(const TSelectorList& list, const dom::TNode& root);
// querySelector: the first of them, or null.
dom::TElement* QuerySelector(const TSelectorList& list, const dom::TNode& root);

}  // namespace css
