// getComputedStyle's text for computed styles built by hand: how colours, lengths, shorthands
// of four sides and font families are written, and which values come from layout.
#include <gtest/gtest.h>

#include "runtime/style/ComputedValues.h"

namespace {
using style::ComputedValue;
using style::TComputedStyle;
using style::TLength;

TEST(ComputedValues, ColoursLengthsAndListsAreWrittenAsBrowsersWriteThem) {
  TComputedStyle s;
  s.Color = {10, 20, 30, 255};
  s.BackgroundColor = {0, 0, 0, 51};
  s.BorderTop.Color = {1, 2, 3, 85};  // a third: two decimals would not give the byte back
  s.Width = TLength::Percentage(50);
  // A fixed length holds a pixel part and a percent part together. With both set, the text is a
  // calc() with the percentage first, and the sign of -4 becomes the operator.
  s.Height = {TLength::TKind::Fixed, -4, 100};
  s.MaxWidth = TLength::None();
  s.MarginTop = s.MarginBottom = TLength::Pixels(1);
  s.MarginLeft = s.MarginRight = TLength::Pixels(2.5f);
  // Right and left are both 2px, so the shorthand drops its fourth value; top and bottom differ,
  // so the third has to stay.
  s.PaddingTop = TLength::Pixels(1), s.PaddingRight = TLength::Pixels(2), s.PaddingBottom = TLength::Pixels(3);
  s.PaddingLeft = TLength::Pixels(2);
  s.FontFamily = {L"Times New Roman", L"serif"};
  // The factor is answered in pixels: 1.5 times the default font size of 16px gives the 24px seen
  // in line-height and font.
  s.LineHeight = {style::TLineHeight::TKind::Number, 1.5f};
  s.Opacity = 0.3333333f;
  const struct {
    const wchar_t* Property;
    const wchar_t* Expected;
  } cases[] = {
      {L"color", L"rgb(10, 20, 30)"},
      {L"background-color", L"rgba(0, 0, 0, 0.2)"},
      {L"border-top-color", L"rgba(1, 2, 3, 0.333)"},
      {L"width", L"50%"},
      {L"height", L"calc(100% - 4px)"},
      {L"max-width", L"none"},
      {L"margin", L"1px 2.5px"},
      {L"padding", L"1px 2px 3px"},
      {L"border-width", L"0px"},
      {L"font-family", L"\"Times New Roman\", serif"},
      {L"line-height", L"24px"},
      {L"font", L"16px / 24px \"Times New Roman\", serif"},
      {L"opacity", L"0.333333"},
      {L"z-index", L"auto"},
      {L"no-such-property", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(ComputedValue(s, c.Property, std::nullopt), c.Expected) << c.Property;
}

TEST(ComputedValues, LaidOutBoxesAnswerUsedSizesAndSides) {
  TComputedStyle s;
  s.Display = style::TDisplay::Block;
  s.Width = TLength::Percentage(50);
  s.MarginLeft = TLength::Auto();
  s.BorderLeft.Width = s.BorderRight.Width = 3;
  // A content box of 200 by 40, a left margin of 50 and padding of 5 on the four sides. With the
  // two 3px borders the border-box width is 200 + 10 + 6 = 216.
  const style::TUsedBox box{200, 40, {0, 0, 0, 50}, {5, 5, 5, 5}, true};
  EXPECT_EQ(ComputedValue(s, L"width", box), L"200px");
  EXPECT_EQ(ComputedValue(s, L"height", box), L"40px");
  EXPECT_EQ(ComputedValue(s, L"margin-left", box), L"50px");
  s.BoxSizing = style::TBoxSizing::BorderBox;  // width counts padding and border then
  EXPECT_EQ(ComputedValue(s, L"width", box), L"216px");
  style::TUsedBox inlineBox = box;
  // Without a used size the answer falls back to the computed value, here the percentage as
  // declared.
  inlineBox.Sized = false;
  EXPECT_EQ(ComputedValue(s, L"width", inlineBox), L"50%");
}

}  // namespace
