// Inline formatting with a measure where every character is 8 px wide at 16 px (ascent 12,
// descent 4): line breaking, white space, alignment, inline boxes and vertical alignment.
#include "LayoutFixture.h"

namespace layouttest {
namespace {

using layout::TRect;

// A line box boiled down to what the tests compare. X and Width belong to the first run alone, so
// where an inline box splits a line into several runs, the later ones are checked by their text
// but not by their place.
struct TLine {
  float Y, Height;
  std::wstring Text;  // the line's runs joined by "|"
  float X, Width;     // of its first run
};

// Reads the element's first box out of page.Tree, so page.Layout() has to run before it, and the
// element must have a box: front() on an empty list is undefined. The result is a copy that no
// longer depends on the tree.
std::vector<TLine> LinesOf(TPage& page, const dom::TElement& element) {
  std::vector<TLine> lines;
  const layout::TBox* box = page.Tree->BoxesOf(element).front();
  for (const layout::TLineBox& line : box->Lines) {
    TLine l{line.Rect.Y, line.Rect.Height, L"", 0, 0};
    // The bar goes in only once the line has some text, so the first run gets none in front: the
    // runs "a " and "b" become "a |b".
    for (const layout::TTextFragment& text : line.Texts) (l.Text += l.Text.empty() ? L"" : L"|") += text.Text;
    // A line without runs keeps X and Width at 0. The comma joins both assignments into one
    // statement, so the condition guards the two of them.
    if (!line.Texts.empty()) l.X = line.Texts.front().X, l.Width = line.Texts.front().Width;
    lines.push_back(l);
  }
  return lines;
}

// Cuts every wide character down to one char, for output and for comparing texts cut the same way.
// ASCII comes through unchanged; U+4E2D keeps just its low byte, 0x2D, and prints as a hyphen.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

// Compares line by line, with what and the line number in each message. Y and Height must match to
// float precision, while X and Width get 0.02 px of room.
void ExpectLines(const std::vector<TLine>& actual, const std::vector<TLine>& expected, const char* what) {
  // Stops here when the counts differ, since the loop indexes both lists by the size of the
  // expected one. It leaves this helper only: the calling test goes on with its next case.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(Narrow(actual[i].Text), Narrow(expected[i].Text)) << what << " line " << i;
    EXPECT_FLOAT_EQ(actual[i].Y, expected[i].Y) << what << " line " << i;
    EXPECT_FLOAT_EQ(actual[i].Height, expected[i].Height) << what << " line " << i;
    EXPECT_NEAR(actual[i].X, expected[i].X, 0.02) << what << " line " << i;
    EXPECT_NEAR(actual[i].Width, expected[i].Width, 0.02) << what << " line " << i;
  }
}

// One div of the given width holding one text.
TEST(InlineLayout, LinesOfOneText) {
  using style::TWhiteSpace;
  using style::TTextAlign;
  struct {
    const char* What;
    const wchar_t* Text;
    // Chosen to decide where the break falls. 100 px hold twelve characters (96) but not thirteen
    // (104), so a word of twenty is cut into 12 and 8. With an indent of 20, a width of 92 leaves
    // 72, exactly the nine characters of "aaaa bbbb".
    float Width;
    // May be empty, as {} in the table; the loop tests it before the call, because calling an
    // empty function object would throw.
    TStyler Style;
    // Width leaves out spaces that hang at a wrap even where the text keeps them: the pre-wrap
    // line "aa  bb  " has eight characters but counts six, 48 px. Letter-spacing counts after the
    // last character too: 3 * 8 + 3 * 2 = 30. Word-spacing adds 4 for each of two spaces: 40 + 8 =
    // 48. Centred text starts at (100 - 32) / 2 = 34.
    std::vector<TLine> Lines;
  } cases[] = {
      {"breaks at spaces, the space at the break hangs away", L"aaaa bbbb cccc", 100, {},
       {{0, 16, L"aaaa bbbb", 0, 72}, {16, 16, L"cccc", 0, 32}}},
      {"spaces collapse, leading and trailing ones go", L"  aa \n\t bb  ", 800, {}, {{0, 16, L"aa bb", 0, 40}}},
      {"a word wider than the line overflows", L"aaaaaaaaaaaaaaaaaaaa b", 100, {},
       {{0, 16, L"aaaaaaaaaaaaaaaaaaaa", 0, 160}, {16, 16, L"b", 0, 8}}},
      {"overflow-wrap break-word cuts the word", L"aaaaaaaaaaaaaaaaaaaa", 100,
       [](TComputedStyle& s) { s.OverflowWrap = style::TOverflowWrap::BreakWord; },
       {{0, 16, L"aaaaaaaaaaaa", 0, 96}, {16, 16, L"aaaaaaaa", 0, 64}}},
      {"word-break break-all breaks between letters", L"aaaaaaaaaaaaaaaaaaaa", 100,
       [](TComputedStyle& s) { s.WordBreak = style::TWordBreak::BreakAll; },
       {{0, 16, L"aaaaaaaaaaaa", 0, 96}, {16, 16, L"aaaaaaaa", 0, 64}}},
      {"after a hyphen inside a word", L"aaaa-bbbb", 60, {}, {{0, 16, L"aaaa-", 0, 40}, {16, 16, L"bbbb", 0, 32}}},
      {"after a run of hyphens", L"aaaa--bbbb", 60, {}, {{0, 16, L"aaaa--", 0, 48}, {16, 16, L"bbbb", 0, 32}}},
      {"after hyphens that start a word too", L"--bbbbbbbb", 40, {}, {{0, 16, L"--", 0, 16}, {16, 16, L"bbbbbbbb", 0, 64}}},
      {"after a question mark", L"aaaa?bbbb", 50, {}, {{0, 16, L"aaaa?", 0, 40}, {16, 16, L"bbbb", 0, 32}}},
      {"between ideographs", L"\u4E2D\u6587\u4E2D\u6587\u4E2D", 20, {},
       {{0, 16, L"\u4E2D\u6587", 0, 16}, {16, 16, L"\u4E2D\u6587", 0, 16}, {32, 16, L"\u4E2D", 0, 8}}},
      {"pre keeps spaces and line feeds, never wraps", L"a  b\nc  d e f g h i j k", 50,
       [](TComputedStyle& s) { s.WhiteSpace = TWhiteSpace::Pre; },
       {{0, 16, L"a  b", 0, 32}, {16, 16, L"c  d e f g h i j k", 0, 144}}},
      {"nowrap collapses but does not wrap", L"aaaa   bbbb cccc", 50,
       [](TComputedStyle& s) { s.WhiteSpace = TWhiteSpace::Nowrap; }, {{0, 16, L"aaaa bbbb cccc", 0, 112}}},
      {"pre-line keeps line feeds, collapses spaces", L"a   b  \n  c", 800,
       [](TComputedStyle& s) { s.WhiteSpace = TWhiteSpace::PreLine; }, {{0, 16, L"a b", 0, 24}, {16, 16, L"c", 0, 8}}},
      {"pre-wrap wraps and keeps spaces", L"aa  bb  cc", 50,
       [](TComputedStyle& s) { s.WhiteSpace = TWhiteSpace::PreWrap; },
       {{0, 16, L"aa  bb  ", 0, 48}, {16, 16, L"cc", 0, 16}}},
      {"right", L"aaaa", 100, [](TComputedStyle& s) { s.TextAlign = TTextAlign::Right; }, {{0, 16, L"aaaa", 68, 32}}},
      {"center", L"aaaa", 100, [](TComputedStyle& s) { s.TextAlign = TTextAlign::Center; }, {{0, 16, L"aaaa", 34, 32}}},
      {"justify stretches spaces, not on the last line", L"aaaa bbbb cccc", 100,
       [](TComputedStyle& s) { s.TextAlign = TTextAlign::Justify; },
       {{0, 16, L"aaaa bbbb", 0, 100}, {16, 16, L"cccc", 0, 32}}},
      {"text-indent moves and shortens the first line", L"aaaa bbbb cccc", 92,
       [](TComputedStyle& s) { s.TextIndent = Px(20); },
       {{0, 16, L"aaaa bbbb", 20, 72}, {16, 16, L"cccc", 0, 32}}},
      {"letter-spacing after every character", L"abc", 800, [](TComputedStyle& s) { s.LetterSpacing = 2; },
       {{0, 16, L"abc", 0, 30}}},
      {"word-spacing on every space", L"a b c", 800, [](TComputedStyle& s) { s.WordSpacing = 4; },
       {{0, 16, L"a b c", 0, 48}}},
      {"line-height as a number", L"a", 800,
       [](TComputedStyle& s) { s.LineHeight = {style::TLineHeight::TKind::Number, 2}; }, {{0, 32, L"a", 0, 8}}},
      {"line-height as a length", L"a", 800,
       [](TComputedStyle& s) { s.LineHeight = {style::TLineHeight::TKind::Length, 10}; }, {{0, 10, L"a", 0, 8}}},
      {"text-transform at box-tree time", L"hello wide world", 800,
       [](TComputedStyle& s) { s.TextTransform = style::TTextTransform::Capitalize; }, {{0, 16, L"Hello Wide World", 0, 128}}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& div = page.Add(*page.Body, L"div", [&](TComputedStyle& s) {
      s.Width = Px(c.Width);
      // Runs after the width is set, so a case's own style has the last word.
      if (c.Style) c.Style(s);
    });
    page.Text(div, c.Text);
    page.Layout();
    ExpectLines(LinesOf(page, div), c.Lines, c.What);
    // The div has no height of its own, so it must end where its last line ends: two lines of 16
    // give 32, and the line-height of 10 gives a div of 10.
    EXPECT_FLOAT_EQ(page.Box(div).Height, c.Lines.back().Y + c.Lines.back().Height) << c.What;
  }
}

// Where a line may break inside a word, as browsers find it: every opportunity taken in a div
// narrower than any character. Texts are split at a "|" into a span holding the second part.
TEST(InlineLayout, BreakOpportunitiesInsideWords) {
  // A width of 1 px forces a break at each opportunity, which a wider div would not show: "a--bcd"
  // comes apart after both hyphens here, while "aaaa--bbbb" at 60 px keeps them together because
  // "aaaa--" (48 px) still fits. Text without an opportunity stays whole and overflows. Compare
  // "abc-123" with "x=-1": both have a digit after the hyphen, and what stands before it decides.
  struct {
    const wchar_t* Text;
    std::vector<std::wstring> Lines;
  } cases[] = {
      {L"aaaa-bbbb", {L"aaaa-", L"bbbb"}},
      {L"a--bcd", {L"a-", L"-", L"bcd"}},
      {L"--abc", {L"-", L"-", L"abc"}},  // a long option at a line's end
      {L"abc-123", {L"abc-", L"123"}},
      {L"x=-1", {L"x=-1"}},  // a minus sign stays with its number
      {L"abc-(def)", {L"abc-", L"(def)"}},
      {L"(abc)-def", {L"(abc)-", L"def"}},
      {L"abc-/def-.g-]", {L"abc-/def-.g-]"}},  // nor before closing punctuation or a slash
      {L"a?b!c", {L"a?", L"b!c"}},
      {L"ab(cd),(e)", {L"ab(cd),", L"(e)"}},  // an opening bracket after punctuation only
      {L"a=b&c", {L"a=b&c"}},
      {L"\u00E9-\u00E9", {L"\u00E9-", L"\u00E9"}},
      {L"ab\u2013cd\u2014ef\u2011gh", {L"ab\u2013", L"cd", L"\u2014", L"ef\u2011gh"}},
      {L"abc-|def", {L"abc-", L"def"}},  // across an inline box's edge
      {L"x=|-1", {L"x=-1"}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& div = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Width = Px(1); });
    std::wstring text = c.Text;
    size_t split = text.find(L'|');
    // Without a bar, split is npos and substr(0, npos) takes the whole text, so such cases need no
    // branch of their own.
    page.Text(div, text.substr(0, split).c_str());
    // The check matters: npos + 1 wraps round to 0, and the span would repeat the whole text.
    if (split != std::wstring::npos) page.Text(page.Add(div, L"span"), text.substr(split + 1).c_str());
    page.Layout();
    std::vector<std::wstring> lines;
    for (const TLine& line : LinesOf(page, div)) {
      std::wstring joined = line.Text;
      // LinesOf puts a bar between runs, and text divided between the div and the span makes
      // separate runs. Without the bars, "x=" and "-1" on one line read "x=-1", the same as in the
      // undivided case.
      std::erase(joined, L'|');
      lines.push_back(joined);
    }
    // Compares the wide strings themselves, so dashes and accented letters count in full; the
    // narrowed text serves the message alone.
    EXPECT_EQ(lines, c.Lines) << Narrow(c.Text);
  }
}

TEST(InlineLayout, JustifiedRunsCarryTheirSpacing) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div", [](TComputedStyle& s) {
    s.Width = Px(100);
    s.TextAlign = style::TTextAlign::Justify;
  });
  page.Text(div, L"aaaa bbbb cccc");
  page.Layout();
  // The first line's text is 72 px wide in a div of 100, and its single space takes up the whole
  // remainder of 28. The run has to carry this number, as its characters alone would not reach the
  // right edge.
  EXPECT_FLOAT_EQ(page.Tree->BoxesOf(div).front()->Lines[0].Texts[0].SpaceExtra, 28);
}

// "aa <span>bb</span> cc" with the span styled per case: where the span and the text after it go.
TEST(InlineLayout, InlineBoxes) {
  // "aa " takes 24 px, so the span starts at x = 24 unless a margin moves it. Y is measured from
  // the top of the div, which is also the top of its one line.
  struct {
    const char* What;
    TStyler Span;
    TRect SpanBox;
    // Checked through the div's height, as the div holds a single line. Super raises the span by a
    // third of 16 px plus 1, so the line grows from 16 to about 22.33; sub lowers it by a fifth
    // plus 1, giving 20.2.
    float LineHeight;
  } cases[] = {
      {"a plain span: its font's ascent and descent", {}, {24, 0, 16, 16}, 16},
      {"padding and border widen it, margins move it", [](TComputedStyle& s) {
         // The margin moves the box from 24 to 34 and is not part of it; the width is 16 of text,
         // 8 of padding and 2 of border, 26.
         s.PaddingLeft = s.PaddingRight = Px(4); s.BorderLeft.Width = s.BorderRight.Width = 1; s.MarginLeft = Px(10);
         // Padding and border at the top reach out of the line without making it taller: the box
         // starts at -(3 + 2) = -5 and is 16 + 5 = 21 high, while the line stays at 16.
         s.PaddingTop = Px(3); s.BorderTop.Width = 2;
       }, {34, -5, 26, 21}, 16},
      {"a larger font raises the line", [](TComputedStyle& s) { s.FontSize = 32; }, {24, 0, 32, 32}, 32},
      {"super", [](TComputedStyle& s) { s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Super; },
       {24, 0, 16, 16}, 16 + 16.f / 3 + 1},
      {"sub", [](TComputedStyle& s) { s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Sub; },
       {24, 16.f / 5 + 1, 16, 16}, 16 + 16.f / 5 + 1},
      {"a length raises it", [](TComputedStyle& s) {
         // Raised by 10, the span becomes the top of the line, so its Y is 0 and the text around
         // it moves down instead: 16 + 10 = 26.
         s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Length; s.VerticalAlign.Length = Px(10);
       }, {24, 0, 16, 16}, 26},
      {"a percentage is of its line-height", [](TComputedStyle& s) {
         // Half of the 16 px line-height, and negative, so the span goes down by 8: its box starts
         // at y = 8 and the line is 16 + 8 = 24 high.
         s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Length; s.VerticalAlign.Length = Percent(-50);
       }, {24, 8, 16, 16}, 24},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& div = page.Add(*page.Body, L"div");
    page.Text(div, L"aa ");
    dom::TElement& span = page.Add(div, L"span", c.Span);
    page.Text(span, L"bb");
    page.Text(div, L" cc");
    page.Layout();
    ExpectRect(page.Box(span), c.SpanBox, c.What);
    // A tolerance, since thirds and fifths of 16 have no exact float value.
    EXPECT_NEAR(page.Box(div).Height, c.LineHeight, 0.02) << c.What;
  }
}

// "x" beside an empty inline-block 50 px tall, aligned per case.
TEST(InlineLayout, AtomicInlinesOnTheLine) {
  using TV = style::TVerticalAlign::TKind;
  struct {
    const char* What;
    TV Align;
    // The block is the tallest thing on the line, so its Y is 0 throughout and the baseline shows
    // how the text moved. On the baseline, the text's descent of 4 hangs below the block: 50 + 4 =
    // 54. In the middle, the block's centre at 25 lies 4 px, half an x-height of 8, above the
    // baseline at 29. With top, bottom and text-top the text stays at the top, its baseline at its
    // ascent of 12.
    float BlockY, LineHeight, Baseline;
  } cases[] = {
      {"baseline: its bottom margin edge on the baseline", TV::Baseline, 0, 54, 50},
      {"middle: its centre at half the x-height", TV::Middle, 0, 50, 29},
      {"top of the line box", TV::Top, 0, 50, 12},
      {"bottom of the line box, the text at the top", TV::Bottom, 0, 50, 12},
      {"text-top", TV::TextTop, 0, 50, 12},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& div = page.Add(*page.Body, L"div");
    page.Text(div, L"x");
    dom::TElement& block = page.Add(div, L"span", [&](TComputedStyle& s) {
      // Without content the block has no line box to take a baseline from, so its bottom margin
      // edge stands in for one.
      s.Display = TDisplay::InlineBlock; s.Width = Px(30); s.Height = Px(50); s.VerticalAlign.Kind = c.Align;
    });
    page.Layout();
    ExpectRect(page.Box(block), {8, c.BlockY, 30, 50}, c.What);
    EXPECT_FLOAT_EQ(page.Box(div).Height, c.LineHeight) << c.What;
    EXPECT_FLOAT_EQ(page.Tree->BoxesOf(div).front()->Lines[0].Baseline, c.Baseline) << c.What;
  }
}

TEST(InlineLayout, InlineBlockBaselineIsItsLastLine) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div");
  page.Text(div, L"x");
  dom::TElement& block = page.Add(div, L"span", [](TComputedStyle& s) { s.Display = TDisplay::InlineBlock; });
  page.Text(block, L"one");
  // Forces the second line inside the block; the block has no set width that would wrap the text.
  page.Add(block, L"br");
  page.Text(block, L"two three");
  page.Layout();
  // Shrink-to-fit: its widest line; two lines, the second on the outer line's baseline.
  ExpectRect(page.Box(block), {8, 0, 72, 32}, "inline-block");
  // One inner line of 16 plus the second line's ascent of 12. Were the first line's baseline used,
  // this would be 12.
  EXPECT_FLOAT_EQ(page.Tree->BoxesOf(div).front()->Lines[0].Baseline, 28);
}

// Pages without a doctype: a line box gets the height of an inline box (the root's strut
// included) only where text stands in it, or it has inline padding or borders.
TEST(InlineLayout, TheLineHeightQuirk) {
  using TBuild = std::function<void(TPage&, dom::TElement&)>;
  auto image = [](TPage& page, dom::TNode& parent, TStyler style = {}) {
    dom::TElement& img = page.Add(parent, L"img", style);
    // Has to be the same string as the key in page.Images.Sizes below, which gives the image its
    // 20 by 10 px.
    img.SetAttribute(L"src", L"a.png");
  };
  struct {
    const char* What;
    // A function rather than ready content, because each case is built twice, on a new page for
    // either mode.
    TBuild Build;
    // An image 10 px high on the baseline fits within the strut's ascent of 12, so in standards
    // mode the strut alone decides: 12 + 4 = 16. In quirks mode the strut drops out and the
    // image's 10 remain.
    float Quirks, Standards;  // the div's height
  } cases[] = {
      {"an image in a link: the image's height", [&](TPage& p, dom::TElement& div) { image(p, p.Add(div, L"a")); }, 10, 16},
      {"aligned to the middle", [&](TPage& p, dom::TElement& div) {
         image(p, div, [](TComputedStyle& s) { s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Middle; });
       }, 10, 16},
      {"text in a span: the span's line-height, not the root's", [](TPage& p, dom::TElement& div) {
         // Far larger than the span's 10, so the result tells whose line-height counted: 40 with
         // the root's strut, 10 without it.
         p.StyleOf(div).LineHeight = {style::TLineHeight::TKind::Length, 40};
         dom::TElement& span = p.Add(div, L"span", [](TComputedStyle& s) {
           s.LineHeight = {style::TLineHeight::TKind::Length, 10};
         });
         p.Text(span, L"x");
       }, 10, 40},
      {"a span with inline padding", [&](TPage& p, dom::TElement& div) {
         // The padding at the left edge is enough to make the span's own line-height count in
         // quirks mode, 16 instead of the image's 10, though no text stands in it.
         image(p, p.Add(div, L"span", [](TComputedStyle& s) { s.PaddingLeft = Px(2); }));
       }, 16, 16},
      {"a space between images is text", [&](TPage& p, dom::TElement& div) {
         image(p, div);
         // This space stands directly in the div, so it brings in the root's strut and the line is
         // 16 high in both modes.
         p.Text(div, L" ");
         image(p, div);
       }, 16, 16},
      {"a line break alone", [](TPage& p, dom::TElement& div) { p.Add(div, L"br"); }, 16, 16},
      {"a list item's first line, in a block of its own: its marker's line height", [](TPage& p, dom::TElement& div) {
         dom::TElement& item = p.Add(p.Add(div, L"ul"), L"li");
         // At 8 px the text alone would make a line of 6 + 2 = 8. The expected 16 therefore has to
         // come from the list item, although the text sits in a block nested in it.
         p.Text(p.Add(p.Add(item, L"div"), L"span", [](TComputedStyle& s) { s.FontSize = 8; }), L"x");
       }, 16, 16},
      {"a line break after an image, then text", [&](TPage& p, dom::TElement& div) {
         image(p, div);
         // Alone on a line a break gives it 16 px, but after the image it adds nothing in quirks
         // mode: 10 for the first line and 16 for the "b" make 26. In standards mode both lines
         // have the strut, 32.
         p.Add(div, L"br");
         p.Text(div, L"b");
       }, 26, 32},
  };
  for (const auto& c : cases)
    for (bool quirks : {true, false}) {
      TPage page;
      page.Images.Sizes[L"a.png"] = {20, 10};
      // Set before the content is built and laid out. A page left alone is in standards mode,
      // which the other half of the cases relies on.
      if (quirks) page.Document.SetMode(dom::TQuirksMode::Quirks);
      dom::TElement& div = page.Add(*page.Body, L"div");
      c.Build(page, div);
      page.Layout();
      EXPECT_FLOAT_EQ(page.Box(div).Height, quirks ? c.Quirks : c.Standards) << c.What << (quirks ? " (quirks)" : "");
    }
}

TEST(InlineLayout, SpacesCollapseAcrossElementsAndBreaksEndLines) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div");
  page.Text(div, L"a ");
  dom::TElement& span = page.Add(div, L"span");
  page.Text(span, L" b");
  page.Add(div, L"br");
  page.Text(div, L"c");
  page.Layout();
  ExpectRect(page.Box(span), {16, 0, 8, 16}, "the span's leading space collapsed into the one before");
  // The expected width of 16 is that of the first run, "a ", and not of the whole line, which is
  // 24 px wide with the "b".
  ExpectLines(LinesOf(page, div), {{0, 16, L"a |b", 0, 16}, {16, 16, L"c", 0, 8}}, "br");
}

TEST(InlineLayout, AnInlineBoxBrokenOverLinesHasAFragmentOnEach) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Width = Px(100); });
  page.Text(div, L"aaaa ");
  // The start padding counts before the first word: 40 + 5 + 32 = 77 fits in 100, but " cccc"
  // would need another 40, so the span breaks at its space.
  dom::TElement& span = page.Add(div, L"span", [](TComputedStyle& s) { s.PaddingLeft = s.PaddingRight = Px(5); });
  page.Text(span, L"bbbb cccc");
  page.Layout();
  // The span still has one box when it is broken; the pieces are the box's fragments, one for each
  // line.
  const auto& fragments = page.Tree->BoxesOf(span).front()->Fragments;
  ASSERT_EQ(fragments.size(), 2u);
  ExpectRect(fragments[0].BorderBox, {40, 0, 37, 16}, "first piece: start edge only, the space at the break gone");
  ExpectRect(fragments[1].BorderBox, {0, 16, 37, 16}, "second piece: end edge only");
  // Start and End tell which side edges a piece has. Each piece has one, hence a width of 5 + 32 =
  // 37 rather than 42.
  EXPECT_TRUE(fragments[0].Start && !fragments[0].End && !fragments[1].Start && fragments[1].End);
  // The union of the pieces: from x = 0, where the second begins, to 40 + 37 = 77, where the first
  // ends, over two lines of 16.
  ExpectRect(page.Box(span), {0, 0, 77, 32}, "the element's box is around both");
}

// "abc<span>TEXT</span>" in pre: a line the span only passes through, holding nothing but a
// forced break, gives it no fragment unless an edge of its own stands there.
TEST(InlineLayout, AnInlineBoxHasNoFragmentWhereItHoldsOnlyABreak) {
  struct {
    const char* What;
    const wchar_t* Text;
    float Padding;
    // Where there is no padding, the box covers the line with "def" alone. With 5 px, the start
    // edge stays behind "abc" on the first line, from 24 to 29, and the union with "def" on the
    // second runs from 0 to 29 over both lines.
    TRect Box;
  } cases[] = {
      {"a newline first", L"\ndef", 0, {0, 16, 24, 16}},
      {"two newlines first", L"\n\ndef", 0, {0, 32, 24, 16}},
      {"a newline last", L"def\n", 0, {24, 0, 24, 16}},
      {"with padding its start edge stays", L"\ndef", 5, {0, 0, 29, 32}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& pre = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.WhiteSpace = style::TWhiteSpace::Pre; });
    page.Text(pre, L"abc");
    dom::TElement& span = page.Add(pre, L"span", [&](TComputedStyle& s) { s.PaddingLeft = Px(c.Padding); });
    page.Text(span, c.Text);
    page.Layout();
    ExpectRect(page.Box(span), c.Box, c.What);
  }
}

// Every run keeps its text node and where each character sits in the node's data, across
// collapsed white space and line breaks, so that a point on the page maps back to the text.
TEST(InlineLayout, FragmentsMapToTheirNode) {
  struct {
    const char* What;
    const wchar_t* Text;
    float Width;
    style::TWhiteSpace WhiteSpace;
    // A collapsed run of white space maps to its first character: in "  aa \n\t bb  " the one
    // space left stands for offsets 4 to 7 and reports 4, and the next "b" is at 8. The end is the
    // offset just past the last character kept, so the wrapped "aaaa" ends at 4 although the next
    // line starts at 6.
    std::vector<std::vector<size_t>> Offsets;  // per fragment: the offset of each character and the end
  } cases[] = {
      {"collapsed runs are skipped", L"  aa \n\t bb  ", 800, style::TWhiteSpace::Normal, {{2, 3, 4, 8, 9, 10}}},
      {"a wrapped line starts after the hanging space", L"aaaa  bbbb", 40, style::TWhiteSpace::Normal,
       {{0, 1, 2, 3, 4}, {6, 7, 8, 9, 10}}},
      {"pre keeps every character", L"a  b\ncd", 800, style::TWhiteSpace::Pre, {{0, 1, 2, 3, 4}, {5, 6, 7}}},
      {"pre-line collapses spaces but breaks at newlines", L"a   b\n  c", 800, style::TWhiteSpace::PreLine,
       {{0, 1, 4, 5}, {8, 9}}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& div = page.Add(*page.Body, L"div", [&](TComputedStyle& s) {
      s.Width = Px(c.Width);
      s.WhiteSpace = c.WhiteSpace;
    });
    dom::TText& text = page.Text(div, c.Text);
    page.Layout();
    // Pointers into the tree's own lines, good as long as the page is not laid out again.
    std::vector<const layout::TTextFragment*> fragments;
    for (const layout::TLineBox& line : page.Tree->BoxesOf(div).front()->Lines)
      for (const layout::TTextFragment& f : line.Texts) fragments.push_back(&f);
    // Guards the indexing of c.Offsets below; a failure here ends the whole test, later cases
    // included.
    ASSERT_EQ(fragments.size(), c.Offsets.size()) << c.What;
    for (size_t f = 0; f < fragments.size(); ++f) {
      // Compares addresses: the run must point to the very text node that was added, not to a copy
      // of it.
      EXPECT_EQ(fragments[f]->Box->Node, &text) << c.What;
      std::vector<size_t> offsets;
      // Goes one past the last character on purpose, so a text of n characters gives n + 1
      // offsets, the last being its end.
      for (size_t i = 0; i <= fragments[f]->Text.size(); ++i) offsets.push_back(fragments[f]->SourceOffset(i));
      EXPECT_EQ(offsets, c.Offsets[f]) << c.What << " fragment " << f;
    }
  }
}

}  // namespace
}  // namespace layouttest
