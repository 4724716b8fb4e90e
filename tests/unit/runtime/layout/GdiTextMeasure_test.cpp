// The GDI text measure under the real font system: metrics and advances of the faces the
// judge's browser uses too, with the numbers that browser reports for them, and a page laid
// out with it.
#include "LayoutFixture.h"
#include "runtime/layout/GdiTextMeasure.h"

#include <numeric>

namespace layouttest {
namespace {

TEST(GdiTextMeasure, MetricsAndAdvancesAsTheBrowserHasThem) {
  struct {
    const wchar_t* Family;
    float Ascent, Descent, LineSpacing, HelloWorld, Kerned;
  } cases[] = {
      // getBoundingClientRect of a span of "Hello world" at 16px: its width and height; the
      // line's height for line-height normal; and a text with kerning pairs. Ascent and descent
      // are each rounded to the nearest pixel, a descent rounded down too (3.39 and 3.46 to 3):
      // the baseline of an empty inline-block beside the span tells them apart.
      {L"Liberation Sans", 14, 3, 18, 79.140625f, 108.171875f},
      {L"Liberation Serif", 14, 3, 18, 76.875f, 104.484375f},
      {L"Liberation Mono", 13, 5, 18, 105.6171875f, 115.21875f},
  };
  layout::TGdiTextMeasure measure;
  for (const auto& c : cases) {
    layout::TFontId font = measure.Font({{c.Family}, 16, 400, false});
    layout::TFontMetrics m = measure.Metrics(font);
    EXPECT_EQ(measure.FaceName(font), c.Family);
    EXPECT_FLOAT_EQ(m.Ascent, c.Ascent);
    EXPECT_FLOAT_EQ(m.Descent, c.Descent);
    EXPECT_FLOAT_EQ(m.LineSpacing(), c.LineSpacing);
    EXPECT_NEAR(measure.Advance(font, L"Hello world"), c.HelloWorld, 0.01);
    EXPECT_NE(measure.Handle(font), nullptr);
    EXPECT_NEAR(measure.Advance(font, L"AVATAR To Wa"), c.Kerned, 0.1);
    // Each unit's share, kerning with the next included, adds up to the whole.
    std::vector<float> shares;
    measure.UnitAdvances(font, L"AVATAR To Wa", shares);
    ASSERT_EQ(shares.size(), 12u);
    EXPECT_NEAR(std::accumulate(shares.begin(), shares.end(), 0.f), c.Kerned, 0.1);
    EXPECT_NEAR(shares[0], measure.Advance(font, L"AV") - measure.Advance(font, L"V"), 0.001) << "A with its kerning before V";
  }
}

// At 14.4px the browser lays a line out at 14.390625px, its font engine's size in whole 64ths
// cut down: over a full line that is the last word that fits or not (the span's width there).
TEST(GdiTextMeasure, AdvancesAtASizeBetweenWholePixels) {
  layout::TGdiTextMeasure measure;
  layout::TFontId font = measure.Font({{L"Liberation Sans"}, 14.4f, 400, false});
  EXPECT_NEAR(measure.Advance(font, L"line numbers in error messages can be inaccurate, although generally speaking "
                                    L"running Memcheck on code"),
              687.16, 0.05);
}

// What ex and ch are for style, as the browser gives them (5ex and 5ch wide boxes at 16px).
TEST(GdiTextMeasure, FontRatiosForStyle) {
  layout::TGdiTextMeasure measure;
  style::TComputedStyle sans, serif;
  sans.FontFamily = {L"Liberation Sans"};
  serif.FontFamily = {L"Liberation Serif"};
  EXPECT_NEAR(5 * 16 * measure.XHeight(sans), 42.27, 0.02);
  EXPECT_NEAR(5 * 16 * measure.XHeight(serif), 36.72, 0.02);
  EXPECT_NEAR(5 * 16 * measure.ZeroAdvance(sans), 44.48, 0.02);
}

TEST(GdiTextMeasure, FamilyListsAndGenericFamilies) {
  layout::TGdiTextMeasure measure;
  auto face = [&](std::vector<std::wstring> families) { return measure.FaceName(measure.Font({families, 16, 400, false})); };
  EXPECT_EQ(face({L"No Such Face", L"liberation mono"}), L"liberation mono");
  EXPECT_EQ(face({L"No Such Face"}), L"Times New Roman");
  EXPECT_EQ(face({L"serif"}), L"Times New Roman");
  EXPECT_EQ(face({L"sans-serif"}), L"Arial");
  EXPECT_EQ(face({L"monospace"}), L"Courier New");
  // The same request is the same font; another weight is another.
  EXPECT_EQ(measure.Font({{L"serif"}, 16, 400, false}), measure.Font({{L"serif"}, 16, 400, false}));
  layout::TFontId bold = measure.Font({{L"Liberation Sans"}, 16, 700, false});
  EXPECT_GT(measure.Advance(bold, L"Hello world"), 79.2f);
}

TEST(GdiTextMeasure, APageLaidOutWithRealFonts) {
  TPage page;
  layout::TGdiTextMeasure measure;
  page.StyleOf(*page.Html).FontFamily = {L"Liberation Sans"};
  page.StyleOf(*page.Body).FontFamily = {L"Liberation Sans"};
  page.StyleOf(*page.Body).MarginTop = page.StyleOf(*page.Body).MarginLeft = page.StyleOf(*page.Body).MarginRight = Px(8);
  dom::TElement& div = page.Add(*page.Body, L"div");
  dom::TElement& span = page.Add(div, L"span");
  page.Text(span, L"Hello world");
  layout::TLayoutTree tree(page.Document, page.Styles, measure, page.Images);
  tree.Layout(800, 600);
  for (const layout::TElementBox& entry : tree.BorderBoxes()) {
    if (entry.Element == &div) ExpectRect(entry.BorderBox, {8, 8, 784, 18}, "div");
    if (entry.Element == &span) ExpectRect(entry.BorderBox, {8, 8, 79.140625f, 17}, "span");
  }
}

// Smaller fixed-width text in a line of 14.4px text at line-height 18px, as in a manual's
// paragraphs: the two faces' ascents and descents are rounded on their own, and the line grows
// by the code's half-leading below the baseline (box heights and the code's offset from the
// browser).
TEST(GdiTextMeasure, SmallerCodeInALineAsTheBrowserHasIt) {
  struct {
    float CodeSize, LineHeight, CodeTop, CodeHeight;
  } cases[] = {
      {11.7f, 20, 4, 14},  // 90 % of 16px, times 13/16 for the fixed-width face
      {9, 21, 7, 10},      // its descent (2.70) rounds up, its ascent (7.49) down
      {16, 19, 1, 18},     // as tall as the line: its descent (5) reaches below the strut
  };
  for (const auto& c : cases) {
    TPage page;
    layout::TGdiTextMeasure measure;
    auto font = [](TComputedStyle& s) {
      s.FontFamily = {L"Liberation Sans"}; s.FontSize = 14.4f; s.LineHeight = {style::TLineHeight::TKind::Length, 18};
    };
    font(page.StyleOf(*page.Html));
    font(page.StyleOf(*page.Body));
    dom::TElement& p = page.Add(*page.Body, L"p");
    page.Text(p, L"Cell text ");
    dom::TElement& code = page.Add(p, L"code", [&](TComputedStyle& s) { s.FontFamily = {L"monospace"}; s.FontSize = c.CodeSize; });
    page.Text(code, L"code");
    page.Text(p, L" more.");
    layout::TLayoutTree tree(page.Document, page.Styles, measure, page.Images);
    tree.Layout(800, 600);
    for (const layout::TElementBox& entry : tree.BorderBoxes()) {
      if (entry.Element == &p) EXPECT_FLOAT_EQ(entry.BorderBox.Height, c.LineHeight) << c.CodeSize;
      if (entry.Element == &code) {
        EXPECT_FLOAT_EQ(entry.BorderBox.Y, c.CodeTop) << c.CodeSize;
        EXPECT_FLOAT_EQ(entry.BorderBox.Height, c.CodeHeight) << c.CodeSize;
      }
    }
  }
}

// Text is cut into pieces at its spaces, but measured as a whole: the kerning between a space
// and the capital after it counts, as it does in the browser's shaped runs.
TEST(GdiTextMeasure, KerningAcrossABreakOpportunity) {
  TPage page;
  layout::TGdiTextMeasure measure;
  page.StyleOf(*page.Html).FontFamily = page.StyleOf(*page.Body).FontFamily = {L"Liberation Sans"};
  dom::TElement& div = page.Add(*page.Body, L"div");
  page.Text(div, L"of A");
  dom::TElement& span = page.Add(div, L"span");
  page.Text(span, L"x");
  layout::TLayoutTree tree(page.Document, page.Styles, measure, page.Images);
  tree.Layout(800, 600);
  layout::TFontId font = measure.Font({{L"Liberation Sans"}, 16, 400, false});
  ASSERT_LT(measure.Advance(font, L"of A"), measure.Advance(font, L"of ") + measure.Advance(font, L"A") - 0.5f);
  for (const layout::TElementBox& entry : tree.BorderBoxes())
    if (entry.Element == &span) EXPECT_NEAR(entry.BorderBox.X, measure.Advance(font, L"of A"), 0.01);
}

// A help topic's heading, paragraph and list in the default serif face, with the boxes the
// judge's browser gives the same page.
TEST(GdiTextMeasure, ATopicAsTheBrowserLaysItOut) {
  TPage page;
  layout::TGdiTextMeasure measure;
  auto serif = [](TComputedStyle& s) { s.FontFamily = {L"Liberation Serif"}; };
  serif(page.StyleOf(*page.Html));
  serif(page.StyleOf(*page.Body));
  TComputedStyle& body = page.StyleOf(*page.Body);
  body.MarginTop = body.MarginRight = body.MarginBottom = body.MarginLeft = Px(8);
  dom::TElement& h = page.Add(*page.Body, L"div", [](TComputedStyle& s) {
    s.FontSize = 32; s.FontWeight = 700; s.MarginTop = s.MarginBottom = Px(21.44f);
  });
  page.Text(h, L"Getting started");
  dom::TElement& p = page.Add(*page.Body, L"p", [](TComputedStyle& s) { s.MarginTop = s.MarginBottom = Px(16); s.Width = Px(400); });
  page.Text(p, L"The viewer shows the help pages of the application in a window of its own, with ");
  dom::TElement& b = page.Add(p, L"b", [](TComputedStyle& s) { s.FontWeight = 700; });
  page.Text(b, L"the contents");
  page.Text(p, L" on one side and the topic beside it.");
  dom::TElement& u = page.Add(*page.Body, L"ul", [](TComputedStyle& s) { s.MarginTop = s.MarginBottom = Px(16); s.PaddingLeft = Px(40); });
  dom::TElement& l1 = page.Add(u, L"li");
  page.Text(l1, L"First item");
  dom::TElement& l2 = page.Add(u, L"li");
  page.Text(l2, L"Second item");
  layout::TLayoutTree tree(page.Document, page.Styles, measure, page.Images);
  tree.Layout(800, 600);
  std::map<const dom::TElement*, layout::TRect> boxes;
  for (const layout::TElementBox& entry : tree.BorderBoxes()) boxes[entry.Element] = entry.BorderBox;
  ExpectRect(boxes[&h], {8, 21.4375f, 784, 37}, "heading");
  ExpectRect(boxes[&p], {8, 79.875f, 400, 54}, "paragraph of three lines");
  ExpectRect(boxes[&b], {168, 97.875f, 82.21875f, 17}, "bold words on the second line");
  ExpectRect(boxes[&u], {8, 149.875f, 784, 36}, "list");
  ExpectRect(boxes[&l1], {48, 149.875f, 744, 18}, "first item");
  ExpectRect(boxes[&l2], {48, 167.875f, 744, 18}, "second item");
}

// 13px text at line-height 1.5 beside an image aligned to the middle and an inline-block,
// and super- and subscripts at line-height normal.
TEST(GdiTextMeasure, VerticalAlignmentAsTheBrowserHasIt) {
  TPage page;
  layout::TGdiTextMeasure measure;
  auto font = [](TComputedStyle& s) {
    s.FontFamily = {L"Liberation Sans"}; s.FontSize = 13; s.LineHeight = {style::TLineHeight::TKind::Number, 1.5f};
  };
  font(page.StyleOf(*page.Html));
  font(page.StyleOf(*page.Body));
  dom::TElement& a = page.Add(*page.Body, L"div");
  page.Text(a, L"Text ");
  dom::TElement& span = page.Add(a, L"span");
  page.Text(span, L"span");
  page.Text(a, L" ");
  dom::TElement& image = page.Add(a, L"img", [](TComputedStyle& s) {
    s.Width = s.Height = Px(20); s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Middle;
  });
  page.Text(a, L" ");
  dom::TElement& block = page.Add(a, L"span", [](TComputedStyle& s) { s.Display = TDisplay::InlineBlock; s.Height = Px(30); });
  page.Text(block, L"ib");
  dom::TElement& b = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.LineHeight = {}; });
  page.Text(b, L"x");
  using TV = style::TVerticalAlign::TKind;
  dom::TElement& sup = page.Add(b, L"span", [](TComputedStyle& s) { s.FontSize = 13 / 1.2f; s.VerticalAlign.Kind = TV::Super; });
  page.Text(sup, L"2");
  page.Text(b, L" y");
  dom::TElement& sub = page.Add(b, L"span", [](TComputedStyle& s) { s.FontSize = 13 / 1.2f; s.VerticalAlign.Kind = TV::Sub; });
  page.Text(sub, L"3");
  layout::TLayoutTree tree(page.Document, page.Styles, measure, page.Images);
  tree.Layout(800, 600);
  std::map<const dom::TElement*, layout::TRect> boxes;
  for (const layout::TElementBox& entry : tree.BorderBoxes()) boxes[entry.Element] = entry.BorderBox;
  // Across, the browser's runs end on its 1/64 px grid and it kerns from other tables: a few
  // hundredths of a pixel apart over a line.
  auto expectClose = [](const layout::TRect& actual, const layout::TRect& expected, const char* what) {
    EXPECT_NEAR(actual.X, expected.X, 0.1) << what;
    EXPECT_NEAR(actual.Width, expected.Width, 0.1) << what;
    EXPECT_NEAR(actual.Y, expected.Y, 0.02) << what;
    EXPECT_NEAR(actual.Height, expected.Height, 0.02) << what;
  };
  ExpectRect(boxes[&a], {0, 0, 800, 30}, "line");
  expectClose(boxes[&span], {27.46875f, 2, 28.203125f, 15}, "span");
  expectClose(boxes[&image], {59.296875f, 0.5625f, 20, 20}, "image");
  expectClose(boxes[&block], {82.921875f, 0, 10.125f, 30}, "inline-block");
  ExpectRect(boxes[&b], {0, 30, 800, 20.921875f}, "scripts' line");
  expectClose(boxes[&sup], {6.5f, 30, 6.03125f, 12}, "sup");
  expectClose(boxes[&sub], {22.65625f, 38.921875f, 6.03125f, 12}, "sub");
}

}  // namespace
}  // namespace layouttest
