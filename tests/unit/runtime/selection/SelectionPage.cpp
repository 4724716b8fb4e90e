/*
 * Builds a styled, laid-out page from HTML and CSS and puts a selection over it. The order
 * matters: styles are computed from the parsed document, layout reads the styles, and the
 * selection is made last, over the finished tree. Relayout goes through styles and layout again
 * before it tells the selection.
 */
#include "SelectionPage.h"

#include <stdexcept>

#include "runtime/css/Selector.h"
#include "runtime/css/SelectorMatch.h"
#include "runtime/dom/Parser.h"

TSelectionPage::TSelectionPage(std::wstring_view html, std::wstring_view css, float width, float height)
    : Document(dom::ParseDocument(html)), Styles({width, height}, L"http://help.test/page.htm"),
      Tree(*Document, Styles, Measure, Images), FHeight(height) {
  Document->SetObserver(&Styles);
  Styles.AddSheet(css, L"http://help.test/page.css");
  Styles.Update(*Document);
  Tree.Layout(width, height);
  Selection = std::make_unique<selection::TSelection>(Tree, Measure);
}

dom::TElement& TSelectionPage::Element(std::wstring_view selector) const {
  std::optional<css::TSelectorList> list = css::ParseSelectorList(selector);
  dom::TElement* element = list ? css::QuerySelector(*list, *Document) : nullptr;
  if (!element) throw std::runtime_error("no element for the selector");
  return *element;
}

const dom::TText& TSelectionPage::TextOf(std::wstring_view selector) const {
  const dom::TNode* child = Element(selector).FirstChild();
  // Guards the cast below: for <p><b>x</b></p> the first child is an element, so this throws.
  if (!child || !child->IsText()) throw std::runtime_error("the element does not start with text");
  return static_cast<const dom::TText&>(*child);
}

void TSelectionPage::Relayout(float width) {
  Styles.SetViewport({width, FHeight});
  Styles.Update(*Document);
  Tree.Layout(width, FHeight);
  Selection->LaidOut();
}
