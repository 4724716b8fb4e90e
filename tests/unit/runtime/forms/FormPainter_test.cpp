// How controls look in the display list, and the pixels of the few looks that show a fault.
#include <gtest/gtest.h>

#include <algorithm>

#include "FormPage.h"
#include "runtime/forms/FieldText.h"
#include "runtime/paint/Painter.h"

namespace {

int Count(const std::vector<std::string>& words, std::string_view word) {
  return static_cast<int>(std::count(words.begin(), words.end(), word));
}

const paint::TTextItem* TextItem(const paint::TDisplayList& list, size_t nth = 0) {
  // The index counts text items from zero: the decrement is reached for a text item only, so other
  // items do not use it up.
  for (const paint::TDisplayItem& item : list.Items)
    if (const auto* text = std::get_if<paint::TTextItem>(&item); text && nth-- == 0) return text;
  return nullptr;
}

}  // namespace

TEST(FormPainter, UnstyledControlsLookNativeAndStyledOnesShowTheirCss) {
  TFormPage page(LR"(<input id=t value=plain><input id=styled value=css style="border: 1px solid red">
    <input type=checkbox checked><button>Go</button><button style="background: yellow">Css</button>
    <select><option>pick</select><select size=3><option>row</select><textarea>area</textarea>)");
  page.Paint();
  const std::vector<std::string> words = page.Words();
  // The two are the plain input and the textarea; the input with a border of its own gets no
  // native field.
  EXPECT_EQ(Count(words, "control field"), 2);
  EXPECT_EQ(Count(words, "control checkbox"), 1);
  EXPECT_EQ(Count(words, "control button"), 1);
  EXPECT_EQ(Count(words, "control drop-down"), 1);
  EXPECT_EQ(Count(words, "control list box"), 1);
  EXPECT_EQ(Count(words, "fill #ffff00"), 1) << "the styled button paints its CSS background";
  for (const char* text : {"text:plain", "text:css", "text:Go", "text:Css", "text:pick", "text:row", "text:area"})
    EXPECT_EQ(Count(words, text), 1) << text;
  // Find gives a place in paint order, so a lower number lies underneath.
  EXPECT_LT(page.Find("control field"), page.Find("text:plain")) << "the text over the field";
}

TEST(FormPainter, AFocusedFieldShowsItsSelectionAndCaret) {
  TFormPage page(LR"(<input id=p type=password value=abc><input id=t value=hello>)");
  page.Paint();
  const paint::TTextItem* masked = TextItem(page.List);
  ASSERT_TRUE(masked);
  // One bullet for each of the three letters of "abc"; the text itself must not reach the display
  // list.
  EXPECT_EQ(masked->Text, L"\u2022\u2022\u2022");
  // The fills are counted before any field has the focus, as a base for finding the caret further
  // down.
  const size_t fills = std::count_if(page.List.Items.begin(), page.List.Items.end(),
                                     [](const auto& item) { return std::holds_alternative<paint::TFillItem>(item); });
  page.Click(L"#t");
  page.Key(VK_END);
  // From the end of "hello", two steps back select "lo", so the text is painted in two pieces,
  // "hel" and the highlighted "lo".
  page.Key(VK_LEFT, kShift);
  page.Key(VK_LEFT, kShift);
  page.Paint();
  const std::vector<std::string> words = page.Words();
  EXPECT_EQ(Count(words, "text:hel"), 1);
  EXPECT_EQ(Count(words, "fill #0078d7"), 1) << "the selection's highlight";
  EXPECT_EQ(Count(words, "text:lo"), 1);
  // Words and display items run in step, so the place of a word serves as the index of its item.
  EXPECT_EQ(std::get<paint::TTextItem>(page.List.Items[page.Find("text:lo")]).Color, (style::TColor{255, 255, 255}));
  // Right without Shift drops the selection. Its highlight goes, and the caret is the one fill
  // more than in the unfocused page.
  page.Key(VK_RIGHT);
  page.Paint();
  const size_t withCaret = std::count_if(page.List.Items.begin(), page.List.Items.end(),
                                         [](const auto& item) { return std::holds_alternative<paint::TFillItem>(item); });
  EXPECT_EQ(withCaret, fills + 1) << "the caret";
}

TEST(FormPainter, AFieldScrollsToKeepTheCaretInView) {
  TFormPage page(LR"(<input id=t size=5>)");
  page.Click(L"#t");
  page.Type(L"a long line of text typed into a small field");
  const layout::TRect content = page.Box(L"#t").ContentBox();
  // Paints afresh and picks out the caret as the fill one pixel wide. The result is -1 if there is
  // none, which fails the comparison with the content's left edge.
  auto caretX = [&] {
    page.Paint();
    const paint::TFillItem* caret = nullptr;
    for (const paint::TDisplayItem& item : page.List.Items)
      if (const auto* fill = std::get_if<paint::TFillItem>(&item); fill && fill->Rect.Width == 1) caret = fill;
    return caret ? caret->Rect.X : -1.f;
  };
  float x = caretX();
  EXPECT_GE(x, content.X);
  // The caret is one pixel wide, so its right edge is x + 1; the small allowance is for float
  // rounding.
  EXPECT_LE(x + 1, content.Right() + 0.01f);
  EXPECT_GT(page.State.Find(page.Element(L"#t"))->ScrollX, 0);
  // Going back to the start must undo the scroll entirely, leaving the caret exactly on the
  // content's left edge.
  page.Key(VK_HOME);
  EXPECT_EQ(caretX(), content.X);
  EXPECT_EQ(page.State.Find(page.Element(L"#t"))->ScrollX, 0);
}

TEST(FormPainter, ATextareaScrollsDownToItsCaretLine) {
  TFormPage page(LR"(<textarea id=a rows=2></textarea>)");
  page.Click(L"#a");
  page.Type(L"first");
  // Four breaks after "first" put "last" on the fifth line, well below a box of two rows.
  for (int i = 0; i < 4; ++i) page.Key(VK_RETURN);
  page.Type(L"last");
  const forms::TControlState& state = *page.State.Find(page.Element(L"#a"));
  EXPECT_GT(state.ScrollY, 0);
  const forms::TFieldText text(page.Box(L"#a"), state, page.Measure);
  const float top = text.Lines()[text.LineOf(state.Edit.Caret)].Top;
  // The whole caret line has to be visible: its top not above the content, and its top plus one
  // line height not below it.
  EXPECT_GE(top, text.Content().Y);
  EXPECT_LE(top + text.LineHeight(), text.Content().Bottom() + 0.01f);
  page.Key(VK_HOME, kControl);
  EXPECT_EQ(page.State.Find(page.Element(L"#a"))->ScrollY, 0);
}

TEST(FormPainter, APlaceholderShowsInAnEmptyField) {
  TFormPage page(LR"(<input placeholder="Search the help">)");
  page.Paint();
  // Find gives a negative number for a word that is not there, so zero, the first item, counts as
  // found.
  EXPECT_GE(page.Find("text:Search the help"), 0);
}

TEST(FormPainter, AnOpenDropDownIsPaintedLastOverThePage) {
  TFormPage page(LR"(<select id=s><option>one<option>two</select><p style="position:relative; z-index:5">over</p>)");
  page.Click(L"#s");
  page.Paint();
  const std::vector<std::string> words = page.Words();
  // Keeps the unsigned subtraction in the next line from wrapping round on a short list.
  ASSERT_GE(words.size(), 3u);
  EXPECT_EQ(words[words.size() - 2], "text:two");
  // The z-index lifts the paragraph above the closed control, which makes it a real test for the
  // list that must lie higher still.
  EXPECT_GT(page.Find("text:over"), page.Find("control drop-down"));
  EXPECT_LT(page.Find("text:over"), static_cast<int>(words.size()) - 4) << "the list lies over positioned content";
}

namespace {

// The pixels of a control's box as the page paints them.
std::vector<uint32_t> Pixels(TFormPage& page, std::wstring_view selector) {
  page.Paint();
  const layout::TRect box = page.Box(selector).Frame;
  // Fractions are cut off, so bitmap, clip and viewport share the same whole-pixel size.
  const int width = static_cast<int>(box.Width), height = static_cast<int>(box.Height);
  BITMAPINFO info{};
  // The negative height stores the top row first. At 32 bits a pixel the rows need no padding, so
  // the bitmap is exactly width * height values.
  info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(dc, bitmap);
  paint::TPaintTarget target;
  target.DC = dc;
  target.Clip = {0, 0, width, height};
  // Scrolling by the box's position brings its top left corner to the bitmap's origin.
  target.Scroll = {static_cast<LONG>(box.X), static_cast<LONG>(box.Y)};
  target.Viewport = {width, height};
  paint::PaintDisplayList(page.List, page.Fonts, target);
  // The pixels are copied out here because deleting the bitmap frees the memory that bits points
  // to.
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
  // A bitmap has to be out of the device context before it can be deleted, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return pixels;
}

int DarkPixels(const std::vector<uint32_t>& pixels) {
  return static_cast<int>(std::count_if(pixels.begin(), pixels.end(), [](uint32_t p) {
    // Dark means that the three channels add up to less than 288, an average below 96: grey 90
    // (270) counts, grey 100 (300) does not.
    return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 3 * 96;
  }));
}

}  // namespace

TEST(FormPainter, ACheckedBoxHasACheckMark) {
  TFormPage page(LR"(<input type=checkbox id=c><input type=radio id=r>)");
  // The unchecked controls are counted first, because their outlines may have dark pixels too.
  // Only the increase after the clicks tells of the marks.
  const int box = DarkPixels(Pixels(page, L"#c")), radio = DarkPixels(Pixels(page, L"#r"));
  page.Click(L"#c");
  page.Click(L"#r");
  EXPECT_GE(DarkPixels(Pixels(page, L"#c")), box + 7) << "the check mark";
  EXPECT_GE(DarkPixels(Pixels(page, L"#r")), radio + 4) << "the dot";
}
