// Selecting with the mouse and the keyboard: drags, Shift+click, words and paragraphs, select
// all, what the highlight covers, the cursor, and a selection kept over a new layout.
#include "SelectionPage.h"

namespace {

const wchar_t* kTwoParagraphs = L"<p id=a>Hello world</p><p id=b>Second line</p>";
// Fixes the lines for the mouse points: 16 px of text and a 10 px margin put the first at y 0 to
// 16 and the second at 26 to 42.
const wchar_t* kTight = L"body { margin: 0 } p { margin: 0 0 10px }";

TEST(Selection, DragSelectsFromAnchorToFocus) {
  TSelectionPage page(kTwoParagraphs, kTight);
  selection::TSelection& s = *page.Selection;
  // At 8 px a character, x 19 is 2.4 characters in and goes to boundary 2; x 21 below is 2.6 and
  // goes to 3.
  s.MouseDown(At(19, 8), 1, false);
  EXPECT_TRUE(s.Empty()) << "a click alone selects nothing";
  s.MouseMove(At(21, 30));
  s.MouseUp();
  EXPECT_EQ(s.Text(), L"llo world\n\nSec");
  EXPECT_EQ(s.Anchor(), (selection::TPosition{&page.TextOf(L"#a"), 2}));
  EXPECT_EQ(s.Focus(), (selection::TPosition{&page.TextOf(L"#b"), 3}));
  s.MouseMove(At(200, 30));
  EXPECT_EQ(s.Text(), L"llo world\n\nSec") << "moves after the button went up change nothing";

  // The last argument is Shift. 41 / 8 is 5.1, so the focus moves to 5 while the anchor stays at 2
  // in the first paragraph.
  s.MouseDown(At(41, 30), 1, true);
  s.MouseUp();
  EXPECT_EQ(s.Text(), L"llo world\n\nSecon") << "Shift+click extends from the anchor";
  // The focus goes to 0, before the anchor at 2, and the text between them is still read in
  // document order.
  s.MouseDown(At(3, 8), 1, true);
  EXPECT_EQ(s.Text(), L"He") << "and to the other side of it";

  s.MouseDown(At(21, 30), 1, false);
  s.MouseMove(At(19, 8));
  EXPECT_EQ(s.Text(), L"llo world\n\nSec") << "a drag upwards";
  // The anchor stays where the button went down, even when that is the later end.
  EXPECT_EQ(s.Anchor().Node, &page.TextOf(L"#b"));
}

TEST(Selection, WordsAndParagraphs) {
  TSelectionPage page(L"<p id=a>Hello world</p><p id=c>bo<b>ld</b> x, y</p><p id=d>one<br>two three</p>"
                      L"<p>don't 'quote'</p>",
                      kTight);
  // Lines: #a 0-16, #c 26-42, #d 52-68 and 68-84, the last 94-110.
  struct {
    const char* What;
    float X, Y;
    int Clicks;
    const wchar_t* Text;
  } cases[] = {
      {"a word with the space after it", 12, 8, 2, L"Hello "},
      {"the last word", 60, 8, 2, L"world"},
      {"white space", 44, 8, 2, L" "},
      {"a word across elements", 4, 34, 2, L"bold "},
      {"punctuation alone", 52, 34, 2, L","},
      {"an apostrophe inside a word", 4, 100, 2, L"don't "},
      {"quotes around a word are not part of it", 60, 100, 2, L"quote"},
      {"a paragraph", 12, 8, 3, L"Hello world"},
      {"a paragraph ends at a line break", 12, 76, 3, L"two three"},
  };
  for (const auto& c : cases) {
    page.Selection->MouseDown(At(c.X, c.Y), c.Clicks, false);
    page.Selection->MouseUp();
    EXPECT_EQ(page.Selection->Text(), c.Text) << c.What;
  }
  // x 60 is in "world". The word first clicked stays selected whole while the drag to the left
  // adds "Hello ".
  page.Selection->MouseDown(At(60, 8), 2, false);
  page.Selection->MouseMove(At(12, 8));
  EXPECT_EQ(page.Selection->Text(), L"Hello world") << "a drag after a double click goes by words";
  page.Selection->MouseDown(At(12, 8), 3, false);
  page.Selection->MouseMove(At(3, 34));
  EXPECT_EQ(page.Selection->Text(), L"Hello world\n\nbold x, y") << "and after a triple click by paragraphs";
}

TEST(Selection, SelectAllAndClear) {
  TSelectionPage page(kTwoParagraphs, kTight);
  page.Selection->SelectAll();
  EXPECT_EQ(page.Selection->Text(), L"Hello world\n\nSecond line");
  EXPECT_EQ(page.Selection->Html(), L"<p id=\"a\">Hello world</p><p id=\"b\">Second line</p>");
  page.Selection->Clear();
  EXPECT_TRUE(page.Selection->Empty());
  EXPECT_EQ(page.Selection->Text(), L"");

  // With no text there is no place for an anchor, so neither SelectAll nor a click may fail or
  // select something.
  TSelectionPage blank(L"<img src=x.png>");
  blank.Selection->SelectAll();
  EXPECT_TRUE(blank.Selection->Empty()) << "a page without text";
  blank.Selection->MouseDown(At(5, 5), 1, false);
  EXPECT_TRUE(blank.Selection->Empty());
}

TEST(Selection, HighlightsCoverTheSelectedCharactersOfEachLine) {
  TSelectionPage page(kTwoParagraphs, kTight);
  page.Selection->MouseDown(At(19, 8), 1, false);
  page.Selection->MouseMove(At(21, 30));
  // The button is still down: highlights have to be right during a drag too.
  std::vector<selection::THighlight> highlights = page.Selection->Highlights();
  ASSERT_EQ(highlights.size(), 2u);
  EXPECT_EQ(highlights[0].Start, 2u);
  EXPECT_EQ(highlights[0].End, 11u);
  // Characters 2 to 11 start at 2 * 8 = 16 and are 9 * 8 = 72 wide.
  layouttest::ExpectRect(highlights[0].Rect, {16, 0, 72, 16}, "the rest of the first line");
  EXPECT_EQ(highlights[1].End, 3u);
  layouttest::ExpectRect(highlights[1].Rect, {0, 26, 24, 16}, "the start of the second");

  // Spacing counts: 8 px characters 2 px apart, the line as tall as its line-height.
  TSelectionPage spaced(L"<p>ab cd</p>", L"body { margin: 0 } p { margin: 0; letter-spacing: 2px; word-spacing: 5px; line-height: 30px }");
  // A letter advances 8 + 2 = 10 px and the space 8 + 2 + 5 = 15, so the boundaries are 0, 10, 20,
  // 35, 45 and 55. 26 is nearest to 20 and 54 to 55, which makes the highlight 35 wide.
  spaced.Selection->MouseDown(At(26, 15), 1, false);
  spaced.Selection->MouseMove(At(54, 15));
  highlights = spaced.Selection->Highlights();
  ASSERT_EQ(highlights.size(), 1u);
  EXPECT_EQ(spaced.Selection->Text(), L" cd");
  layouttest::ExpectRect(highlights[0].Rect, {20, 0, 35, 30}, "a spaced run");
}

TEST(Selection, KeptOverANewLayout) {
  TSelectionPage page(L"<p id=a>Hello world</p>", kTight);
  page.Selection->SelectAll();
  // 50 px hold six characters, so "Hello world" breaks after "Hello".
  page.Relayout(50);
  EXPECT_EQ(page.Selection->Text(), L"Hello world");
  EXPECT_EQ(page.Selection->Highlights().size(), 2u) << "one a line now";
  page.Element(L"#a").SetAttribute(L"style", L"display:none");
  page.Styles.Update(*page.Document);
  // Relayout does not rebuild the boxes itself, so a change of display needs this call, made after
  // the styles are updated.
  page.Tree.Rebuild();
  page.Relayout(50);
  EXPECT_TRUE(page.Selection->Empty()) << "its text no longer shows";
}

TEST(Selection, FixedBoxesAreHitWhereTheyShow) {
  TSelectionPage page(L"<div id=f>fixed</div><div id=t>topic</div>",
                      L"body { margin: 0 } #f { position: fixed; top: 0; left: 0 } #t { margin-top: 1020px }");
  // The viewport scrolled down by 1000 px: the fixed box shows at its top, the topic below it.
  page.Selection->MouseDown({12, 1008, 0, 1000}, 2, false);
  EXPECT_EQ(page.Selection->Text(), L"fixed");
  page.Selection->MouseDown({12, 1028, 0, 1000}, 2, false);
  EXPECT_EQ(page.Selection->Text(), L"topic");
}

}  // namespace
