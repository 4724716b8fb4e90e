/*
 * Parses the HTML, adds the sheets in order and runs one style pass, so a constructed page can be
 * queried at once. Lookups go from selector text to a matching element and then to the engine's
 * style for it. A selector that does not parse or matches nothing throws, which fails the test.
 */
#include "StylePage.h"

#include <stdexcept>

#include "runtime/css/Selector.h"
#include "runtime/css/SelectorMatch.h"
#include "runtime/dom/Parser.h"

using namespace style;

TStylePage::TStylePage(std::wstring_view html, std::vector<std::wstring> sheets, TViewport viewport)
    : Document(dom::ParseDocument(html)), Engine(viewport, L"http://help.test/topic/page.htm") {
  for (size_t i = 0; i < sheets.size(); ++i)
    Engine.AddSheet(sheets[i], L"http://help.test/css/" + std::to_wstring(i) + L".css");
  Document->SetObserver(&Engine);
  Engine.Update(*Document);
}

dom::TElement& TStylePage::Element(std::wstring_view selector) const {
  std::optional<css::TSelectorList> list = css::ParseSelectorList(selector);
  dom::TElement* element = list ? css::QuerySelector(*list, *Document) : nullptr;
  if (!element) throw std::runtime_error("no element for the selector");
  return *element;
}

const TComputedStyle& TStylePage::Style(std::wstring_view selector, TPseudo pseudo) const {
  const TComputedStyle* style = Engine.StyleOf(Element(selector), pseudo);
  if (!style) throw std::runtime_error("no style for the element");
  return *style;
}

// A null style is handed back here, so a test can check that a pseudo-element has none.
const TComputedStyle* TStylePage::Pseudo(std::wstring_view selector, TPseudo pseudo) const {
  return Engine.StyleOf(Element(selector), pseudo);
}
