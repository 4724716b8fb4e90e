// A page for the selection tests: HTML and CSS through the parser, the style engine (with the
// user-agent sheet) and layout, measured with fixed metrics (every character half an em wide,
// ascent 3/4 em, descent 1/4 em: at 16 px, 8 px a character and 16 px a line), and a
// selection over it.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "../layout/LayoutFixture.h"
#include "runtime/selection/Selection.h"
#include "runtime/style/StyleEngine.h"

class TSelectionPage {
public:
  explicit TSelectionPage(std::wstring_view html, std::wstring_view css = L"", float width = 800, float height = 600);

  dom::TElement& Element(std::wstring_view selector) const;
  // The text node that is the element's first child.
  const dom::TText& TextOf(std::wstring_view selector) const;
  // Lays the page out again in another width and tells the selection.
  void Relayout(float width);

  std::unique_ptr<dom::TDocument> Document;
  style::TStyleEngine Styles;
  layouttest::TFixedMeasure Measure;
  layouttest::TImages Images;
  layout::TLayoutTree Tree;
  std::unique_ptr<selection::TSelection> Selection;

private:
  float FHeight;
};

inline selection::TPoint At(float x, float y) { return {x, y}; }
