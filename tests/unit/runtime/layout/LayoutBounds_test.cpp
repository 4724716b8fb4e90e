// Hostile pages stay bounded: deep nesting of every kind of box, a million-character word,
// a hundred thousand elements, lengths far beyond any screen.
#include <chrono>

#include "LayoutFixture.h"

namespace layouttest {
namespace {

// Every element is put inside the one before it and gets its text before its child, so each level
// has both a line and a box to lay out. The two checks only bracket the depth limit: chain[200]
// must still have a box and chain[999] none, so the limit can move between them without failing
// here.
TEST(LayoutBounds, DeepNestingOfEveryKind) {
  struct {
    const char* What;
    TStyler Style;
  } cases[] = {
      {"blocks", {}},
      {"inlines", [](TComputedStyle& s) { s.Display = TDisplay::Inline; }},
      {"inline-blocks", [](TComputedStyle& s) { s.Display = TDisplay::InlineBlock; }},
      {"floats", [](TComputedStyle& s) { s.Float = style::TFloat::Left; }},
      {"absolutes", [](TComputedStyle& s) { s.Position = style::TPosition::Absolute; s.Left = Px(1); }},
      {"relatives with margins", [](TComputedStyle& s) { s.Position = style::TPosition::Relative; s.MarginTop = Px(1); s.Top = Px(1); }},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TNode* parent = page.Body;
    std::vector<dom::TElement*> chain;
    for (int i = 0; i < 1000; ++i) {
      chain.push_back(&page.Add(*parent, L"div", c.Style));
      page.Text(*chain.back(), L"x ");
      parent = chain.back();
    }
    page.Layout();
    // Boxes stop at a fixed depth, deeper than the parser ever builds.
    EXPECT_TRUE(page.Tree->BoxesOf(*chain[200]).size() > 0) << c.What;
    EXPECT_TRUE(page.Tree->BoxesOf(*chain[999]).empty()) << c.What;
  }
}

TEST(LayoutBounds, AMillionCharacterWord) {
  for (auto wrap : {style::TOverflowWrap::Normal, style::TOverflowWrap::BreakWord}) {
    TPage page;
    dom::TElement& div = page.Add(*page.Body, L"div", [=](TComputedStyle& s) { s.OverflowWrap = wrap; });
    page.Text(div, std::wstring(1000000, L'a').c_str());
    auto start = std::chrono::steady_clock::now();
    page.Layout();
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    size_t lines = page.Tree->BoxesOf(div).front()->Lines.size();
    // Cut into lines as many characters long as fit in the width left beside the scroll bar.
    size_t perLine = static_cast<size_t>(page.Box(div).Width / 8);
    // BreakWord expects a division rounded up: the page grows far past 600 px, so 785 px are left,
    // 785 / 8 gives 98 characters, and (1000000 + 97) / 98 gives 10205 lines. Under Normal the
    // word overflows on a single line.
    EXPECT_EQ(lines, wrap == style::TOverflowWrap::Normal ? 1u : (1000000 + perLine - 1) / perLine);
    // The time is printed but not checked, so a slow machine does not fail the test.
    std::printf("million-character word, overflow-wrap %d: %zu lines in %.3f s\n", static_cast<int>(wrap), lines, seconds);
  }
}

TEST(LayoutBounds, AHundredThousandElements) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Width = Px(300); });
  std::vector<dom::TElement*> spans;
  for (int i = 0; i < 100000; ++i) {
    // Even indexes are blocks and odd ones inlines, so each span stands alone after a block and
    // takes a line of its own.
    dom::TElement& p = page.Add(div, i % 2 ? L"span" : L"p");
    page.Text(p, L"word ");
    spans.push_back(&p);
  }
  auto start = std::chrono::steady_clock::now();
  page.Layout();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // The three extra boxes are html, body and the div.
  EXPECT_EQ(page.Tree->BorderBoxes().size(), 100003u);
  // One 16 px line per element puts the last one, index 99999, at 1599984, which a float still
  // holds exactly.
  EXPECT_FLOAT_EQ(page.Box(*spans.back()).Y, 16 * 99999);
  std::printf("100000 blocks and inlines: %.3f s\n", seconds);
}

TEST(LayoutBounds, HugeAndNegativeLengthsStayFinite) {
  TPage page;
  // 3e38 is close to the largest float, so merely doubling it overflows. All four divs share one
  // page, so later ones are placed after the extremes of earlier ones.
  for (float length : {1e30f, -1e30f, 3e38f, -5.f}) {
    dom::TElement& div = page.Add(*page.Body, L"div", [=](TComputedStyle& s) {
      s.Width = s.Height = s.MarginTop = s.PaddingLeft = s.Left = s.TextIndent = Px(length);
      s.LetterSpacing = s.WordSpacing = length;
      s.Position = style::TPosition::Relative;
      s.LineHeight = {style::TLineHeight::TKind::Length, length};
    });
    page.Text(div, L"some text");
  }
  page.Layout();
  for (const layout::TElementBox& entry : page.Tree->BorderBoxes()) {
    // This rejects NaN as well as infinity; subtracting one infinity from another would give NaN.
    EXPECT_TRUE(std::isfinite(entry.BorderBox.X) && std::isfinite(entry.BorderBox.Y));
    EXPECT_TRUE(std::isfinite(entry.BorderBox.Width) && std::isfinite(entry.BorderBox.Height));
    EXPECT_GE(entry.BorderBox.Width, 0);
  }
}

}  // namespace
}  // namespace layouttest
