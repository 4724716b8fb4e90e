// A parsed page with its style engine, so that cascade tests name an element by a selector
// and read its computed style.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dom/Node.h"
#include "runtime/style/StyleEngine.h"

class TStylePage {
public:
  // sheets: author sheets in document order, each at http://help.test/css/N.css.
  TStylePage(std::wstring_view html, std::vector<std::wstring> sheets = {}, style::TViewport viewport = {800, 600});

  dom::TElement& Element(std::wstring_view selector) const;
  // The style of the first element the selector picks; fails the test when there is none.
  const style::TComputedStyle& Style(std::wstring_view selector, style::TPseudo pseudo = style::TPseudo::None) const;
  const style::TComputedStyle* Pseudo(std::wstring_view selector, style::TPseudo pseudo) const;
  size_t Update() { return Engine.Update(*Document); }

  std::unique_ptr<dom::TDocument> Document;
  style::TStyleEngine Engine;
};
