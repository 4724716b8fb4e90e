// Typing and editing in text fields: the caret, selections by keyboard and mouse, deleting,
// copy and paste through the system clipboard, and the limits of password, readonly and
// maxlength fields.
#include <gtest/gtest.h>

#include "FormPage.h"
#include "runtime/forms/FieldText.h"

namespace {

// Reads the live edit state, so a call after each key sees the current caret. The selector must
// name an element that the page state already holds, because the result of Find is dereferenced at
// once.
const forms::TTextEdit& Edit(TFormPage& page, std::wstring_view selector) {
  return page.State.Find(page.Element(selector))->Edit;
}

}  // namespace

TEST(TextEditing, TypingMovesTheCaretAndKeysEdit) {
  TFormPage page(LR"(<input id=t value="help">)");
  page.Click(L"#t");
  page.Key(VK_END);
  page.Type(L" me");
  EXPECT_EQ(page.Value(L"#t"), L"help me");
  page.Key(VK_HOME);
  page.Type(L">");
  EXPECT_EQ(page.Value(L"#t"), L">help me");
  // The caret is at 1, after the typed ">". Delete takes the "h" behind it, Right steps over the
  // "e" to 2, and Backspace takes that "e", which leaves ">lp me" with the caret back at 1.
  page.Key(VK_DELETE);
  page.Key(VK_RIGHT);
  page.Key(VK_BACK);
  EXPECT_EQ(page.Value(L"#t"), L">lp me");
  EXPECT_EQ(Edit(page, L"#t").Caret, 1u);
  page.Key(VK_LEFT);
  page.Key(VK_LEFT);  // stays at the start
  page.Key(VK_BACK);  // nothing before it
  EXPECT_EQ(page.Value(L"#t"), L">lp me");
  page.Type(L"\x01\t\x7f");  // control characters type nothing
  EXPECT_EQ(page.Value(L"#t"), L">lp me");
  EXPECT_TRUE(page.State.Find(page.Element(L"#t"))->DirtyValue);
}

// The value is three UTF-16 units long: the "a" and the two halves of one character. Left from the
// end must go from 3 to 1, and Delete must take both halves, since a caret at 2 would split the
// pair.
TEST(TextEditing, ASurrogatePairIsOneCharacter) {
  TFormPage page(L"<input id=t value=\"a\xD83D\xDE00\">");
  page.Click(L"#t");
  page.Key(VK_END);
  page.Key(VK_LEFT);
  EXPECT_EQ(Edit(page, L"#t").Caret, 1u);
  page.Key(VK_DELETE);
  EXPECT_EQ(page.Value(L"#t"), L"a");
}

TEST(TextEditing, ShiftArrowsSelectAndTypingReplacesTheSelection) {
  TFormPage page(LR"(<input id=t value="one two three">)");
  page.Click(L"#t");
  page.Key(VK_HOME);
  // Four steps put the caret at 4, the start of "two". The three steps with Shift then select 4 to
  // 7.
  for (int i = 0; i < 4; ++i) page.Key(VK_RIGHT);
  for (int i = 0; i < 3; ++i) page.Key(VK_RIGHT, kShift);
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"two");
  // Shift+Left moves the caret end back from 7 to 6, while the anchor stays at 4.
  page.Key(VK_LEFT, kShift);
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"tw");
  // The typed character takes the place of "tw", so the "o" that had just left the selection
  // remains and the caret stands at 5.
  page.Type(L"2");
  EXPECT_EQ(page.Value(L"#t"), L"one 2o three");
  page.Key(VK_END, kShift);
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"o three");
  page.Key(VK_LEFT);  // an arrow without Shift collapses the selection to its start
  EXPECT_FALSE(Edit(page, L"#t").HasSelection());
  EXPECT_EQ(Edit(page, L"#t").Caret, 5u);
  page.Key('A', kControl);
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"one 2o three");
  page.Key(VK_BACK);
  EXPECT_EQ(page.Value(L"#t"), L"");
}

// Word starts in the value are at 0, 8, 12 and 16. The comma and the blank after "in" are passed
// in the same jump, which is why the second step lands on 12.
TEST(TextEditing, ControlArrowsAndDeletesGoByWords) {
  TFormPage page(LR"(<input id=t value="find_me in, the help"><input id=p type=password value="two words">)");
  page.Click(L"#t");
  page.Key(VK_HOME);
  page.Key(VK_RIGHT, kControl);
  EXPECT_EQ(Edit(page, L"#t").Caret, 8u) << "past the word and the blanks after it";
  page.Key(VK_RIGHT, kControl);
  EXPECT_EQ(Edit(page, L"#t").Caret, 12u);
  // With both modifiers the jump from 12 to 16 extends the selection instead of moving a bare
  // caret, so the blank after "the" is selected too.
  page.Key(VK_RIGHT, {true, true, false});
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"the ");
  page.Key(VK_END);
  page.Key(VK_LEFT, kControl);
  EXPECT_EQ(Edit(page, L"#t").Caret, 16u);
  // From 16 the deletion runs back to the previous word start at 12, removing "the " together with
  // its blank.
  page.Key(VK_BACK, kControl);
  EXPECT_EQ(page.Value(L"#t"), L"find_me in, help");
  page.Key(VK_HOME);
  // Forward deletion uses the same stops as Ctrl+Right: from 0 to 8, so "find_me " goes as a
  // whole.
  page.Key(VK_DELETE, kControl);
  EXPECT_EQ(page.Value(L"#t"), L"in, help");
  page.Click(L"#p");
  page.Key(VK_END);
  // The jump goes from the end straight to 0, although the value has a blank in the middle that
  // would reveal a word border.
  page.Key(VK_LEFT, kControl);
  EXPECT_EQ(Edit(page, L"#p").Caret, 0u) << "a password's words are not told";
}

TEST(TextEditing, MouseClickPlacesTheCaretAndADragSelects) {
  // Without padding and border the text begins at the left edge of the box, and in a monospace
  // font index n lies at n times the advance of one letter. The mouse positions below rely on
  // both.
  TFormPage page(LR"(<input id=t value="abcdefgh" style="font: 16px monospace; padding: 0; border: 0">
    <input id=w value="see the help, please">)");
  dom::TElement& field = page.Element(L"#t");
  const layout::TRect box = page.Box(L"#t").Frame;
  const float advance = page.Measure.Advance(page.Measure.Font(layout::FontOf(*page.Box(L"#t").Style)), L"a");
  // One pixel right of the border between "b" and "c" is nearest to index 2, so the press puts the
  // caret and the anchor there.
  page.Input.MouseDown(&field, box.X + 2 * advance + 1, box.Y + box.Height / 2, {}, true);
  EXPECT_EQ(Edit(page, L"#t").Caret, 2u);
  // One pixel short of index 5 still rounds to 5, so the drag covers 2 to 5, which is "cde".
  page.Input.MouseMove(box.X + 5 * advance - 1, box.Y + box.Height / 2);
  page.Input.MouseUp(&field, box.X + 5 * advance - 1, box.Y + box.Height / 2);
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"cde");
  // A double click selects the word under it.
  page.Input.DoubleClick(&field, box.X + 1, box.Y + 2, true);
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"abcdefgh");
  // Shift+click extends from the anchor.
  page.Input.MouseDown(&field, box.X + 2 * advance + 1, box.Y + 2, {}, true);
  // The plain click drops the selection and sets a new anchor at 2. The Shift+click at 7 keeps
  // that anchor and selects 2 to 7.
  page.Input.MouseUp(&field, box.X + 2 * advance + 1, box.Y + 2);
  page.Input.MouseDown(&field, box.X + 7 * advance, box.Y + 2, kShift, true);
  page.Input.MouseUp(&field, box.X + 7 * advance, box.Y + 2);
  EXPECT_EQ(Edit(page, L"#t").Selected(), L"cdefg");
  // In words and between them.
  dom::TElement& words = page.Element(L"#w");
  const layout::TBox& wordBox = page.Box(L"#w");
  // This field keeps its default font, so positions can't be worked out from one advance. They are
  // asked of the same text layout, built from the field's box and its state.
  const forms::TFieldText text(wordBox, *page.State.Find(words), page.Measure);
  // Index 9 is the "e" of "help", which covers 8 to 12. One pixel past its left edge is inside the
  // letter.
  page.Input.DoubleClick(&words, text.XOf(9) + 1, text.Lines()[0].Top + 2, true);
  EXPECT_EQ(Edit(page, L"#w").Selected(), L"help");
  // Index 13 is the blank after the comma. Off a word, the double click takes the whole run
  // between the two words, here the comma at 12 and the blank at 13.
  page.Input.DoubleClick(&words, text.XOf(13) + 1, text.Lines()[0].Top + 2, true);
  EXPECT_EQ(Edit(page, L"#w").Selected(), L", ");
}

TEST(TextEditing, CopyCutAndPasteGoThroughTheClipboard) {
  TFormPage page(LR"(<input id=t value="copy me"><input id=p type=password value=secret>
    <input id=r readonly value=fixed><textarea id=a></textarea>)");
  page.Click(L"#t");
  page.Key('A', kControl);
  page.Key('C', kControl);
  EXPECT_EQ(page.Clipboard.Text(), L"copy me");
  page.Click(L"#p");
  page.Key('A', kControl);
  page.Key('C', kControl);
  // Cut must leave a password field alone as well: neither the clipboard nor the value may change.
  page.Key('X', kControl);
  EXPECT_EQ(page.Clipboard.Text(), L"copy me") << "a password is never copied";
  EXPECT_EQ(page.Value(L"#p"), L"secret");
  page.Click(L"#r");
  page.Key('A', kControl);
  page.Key('X', kControl);
  page.Type(L"x");
  page.Key(VK_BACK);
  EXPECT_EQ(page.Value(L"#r"), L"fixed") << "readonly: copied, never changed";
  EXPECT_EQ(page.Clipboard.Text(), L"fixed");
  page.Clipboard.SetText(L"two\r\nlines");
  page.Click(L"#t");
  // End drops the selection left over from Ctrl+A, so the paste adds to the text instead of
  // replacing it.
  page.Key(VK_END);
  page.Key('V', kControl);
  EXPECT_EQ(page.Value(L"#t"), L"copy metwolines") << "a single-line field takes no line breaks";
  page.Click(L"#a");
  page.Key('V', kControl);
  // The textarea keeps the break, but stores the clipboard's CR LF pair as a single line feed.
  EXPECT_EQ(page.Value(L"#a"), L"two\nlines");
  // Shift+Home stops at the start of the caret's line, so only "lines" is selected and the break
  // before it survives the cut.
  page.Key(VK_HOME, kShift);
  page.Key('X', kControl);
  EXPECT_EQ(page.Value(L"#a"), L"two\n");
  EXPECT_EQ(page.Clipboard.Text(), L"lines");
}

TEST(TextEditing, MaxLengthLimitsWhatIsTypedAndPasted) {
  TFormPage page(LR"(<input id=t maxlength=4 value=ab>)");
  page.Click(L"#t");
  page.Key(VK_END);
  // Two characters are there already, so "c" and "d" fill the field up to 4 and "e" and "f" are
  // dropped.
  page.Type(L"cdef");
  EXPECT_EQ(page.Value(L"#t"), L"abcd");
  // Selecting "d" leaves three characters that stay, which gives room for one. The paste is cut to
  // "X" and not refused as a whole.
  page.Key(VK_LEFT, kShift);
  page.Clipboard.SetText(L"XYZ");
  page.Key('V', kControl);
  EXPECT_EQ(page.Value(L"#t"), L"abcX") << "the selection's room is the room left";
}

TEST(TextEditing, TextareaLinesBreakAndTheCaretMovesBetweenThem) {
  // Once both lines are typed, "first" covers 0 to 5, the break is at 5, "second" starts at 6 and
  // the text ends at 12.
  TFormPage page(LR"(<textarea id=a cols=30 rows=4></textarea>)");
  page.Click(L"#a");
  page.Type(L"first");
  page.Key(VK_RETURN);
  page.Type(L"second");
  EXPECT_EQ(page.Value(L"#a"), L"first\nsecond");
  page.Key(VK_UP);
  // Which index the caret reaches depends on the glyph widths, so only the line is tested: 5 is
  // the last position before the break.
  EXPECT_LE(Edit(page, L"#a").Caret, 5u) << "up: onto the first line";
  page.Key(VK_HOME);
  EXPECT_EQ(Edit(page, L"#a").Caret, 0u);
  page.Key(VK_DOWN);
  page.Key(VK_END);
  EXPECT_EQ(Edit(page, L"#a").Caret, 12u);
  // With Control, Home goes to the start of the whole text and not just of the line, so it gets
  // from 12 to 0.
  page.Key(VK_HOME, kControl);
  EXPECT_EQ(Edit(page, L"#a").Caret, 0u);
  page.Key(VK_DOWN);
  page.Key(VK_DOWN);  // past the last line: to the end
  EXPECT_EQ(Edit(page, L"#a").Caret, 12u);
}

TEST(TextEditing, TextareaTextWrapsAtItsWidth) {
  // The line end inside the literal is part of the value, so "x" starts a line of its own. The two
  // character references then end that line and make an empty one.
  TFormPage page(LR"(<textarea id=a cols=6>aaaa bbbb cccc
x&#10;&#10;averyveryverylongword</textarea>)");
  const forms::TFieldText text(page.Box(L"#a"), *page.State.Find(page.Element(L"#a")), page.Measure);
  std::vector<std::wstring> lines;
  // Each line holds a start and an end index into the shown text. The blank at which a line wraps
  // lies outside that range, so the first line reads "aaaa" without it.
  for (const auto& line : text.Lines()) lines.push_back(text.Shown().substr(line.Start, line.End - line.Start));
  // At least six, because the number of pieces the long word breaks into depends on the font.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], L"aaaa");
  EXPECT_EQ(lines[1], L"bbbb");
  EXPECT_EQ(lines[2], L"cccc");
  EXPECT_EQ(lines[3], L"x");
  EXPECT_EQ(lines[4], L"") << "an empty line of its own";
  EXPECT_TRUE(lines[5].starts_with(L"avery")) << "a word longer than the line breaks inside";
  // The word has 21 letters, so a shorter piece proves that it was broken.
  EXPECT_LT(lines[5].size(), 21u);
  // No line may be wider than the content area. Half a pixel is allowed for rounding in the float
  // sums.
  for (const auto& line : text.Lines())
    EXPECT_LE(text.XOf(line.End) - text.XOf(line.Start), text.Content().Width + 0.5f);
}
