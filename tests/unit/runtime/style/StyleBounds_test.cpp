// Hostile input to the style stage stays bounded: trees deeper than any parser makes (a script
// can build them), many rules against many elements, and values built to explode.
#include <gtest/gtest.h>

#include <string>

#include "StylePage.h"
#include "runtime/style/Values.h"

using namespace style;

namespace {

TEST(StyleBounds, DeepTreesAreStyledWithoutRecursion) {
  TStylePage page(L"<div id=top></div>", {L"div { margin-left: 1px; color: red } div div { padding: 1% }"});
  dom::TElement* parent = &page.Element(L"#top");
  for (int i = 0; i < 20000; ++i) {
    dom::TElement& child = page.Document->CreateElement(L"div");
    parent->AppendChild(child);
    parent = &child;
  }
  page.Update();
  const TComputedStyle* deepest = page.Engine.StyleOf(*parent);
  ASSERT_TRUE(deepest);
  EXPECT_EQ(deepest->Color, (TColor{255, 0, 0, 255}));
  EXPECT_EQ(deepest->PaddingTop, TLength::Percentage(1));
}

TEST(StyleBounds, ManyRulesAgainstManyElements) {
  // Every element has its own class and id, every rule names one: the index keeps each element
  // to its own few rules.
  std::wstring sheet, html;
  for (int i = 0; i < 20000; ++i) {
    std::wstring n = std::to_wstring(i);
    sheet += L".c" + n + L" { width: " + n + L"px } #i" + n + L" > span { color: red }\n";
    html += L"<p class=c" + n + L" id=i" + n + L"><span>x</span></p>";
  }
  TStylePage page(html, {sheet});
  EXPECT_EQ(page.Style(L"#i19999").Width, TLength::Pixels(19999));
  EXPECT_EQ(page.Style(L"#i7 span").Color, (TColor{255, 0, 0, 255}));
}

TEST(StyleBounds, HugeAndNestedValuesStayFinite) {
  std::wstring nested = L"1px";
  for (int i = 0; i < 1000; ++i) nested = L"calc(" + nested + L" * 2)";
  TStylePage page(L"<p id=t>", {L"p { width: 7px; width: " + nested + L"; margin-left: 1e308px; "
                               L"padding-left: calc(1e308px * 1e308); line-height: 1e40; z-index: 99999999999; "
                               L"font-size: 1e30px; opacity: -1e308 }"});
  const TComputedStyle& style = page.Style(L"#t");
  EXPECT_EQ(style.Width, TLength::Pixels(7));  // nesting beyond the cap: invalid
  EXPECT_EQ(style.MarginLeft.Px, kMaxPixels);
  EXPECT_EQ(style.PaddingLeft.Px, kMaxPixels);
  EXPECT_LE(style.LineHeight.Value * style.FontSize, kMaxPixels);
  EXPECT_EQ(style.FontSize, kMaxPixels);
  EXPECT_EQ(style.ZIndex, 1000000000);
  EXPECT_EQ(style.Opacity, 0);
}

}  // namespace
