// Property values as CSS text and what they compute to: units, calc() and its relatives,
// colours, shorthands, CSS-wide keywords, custom properties and the cross-property fix-ups.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "StyleText.h"
#include "runtime/style/Values.h"

using namespace style;
using S = TComputedStyle;

namespace {

constexpr TColor kRed{255, 0, 0, 255};

// The other fields keep their defaults, so a test that uses 10px can tell em from rem: 2em gives
// 20px from this parent, while 2rem stays at 32px because StyleFrom fixes the root size at 16px.
S ParentWithFont(float size) {
  S parent;
  parent.FontSize = size;
  return parent;
}

// Absolute units convert at 96px to the inch, so 12pt is 12 / 72 * 96 = 16px. Percentages inside
// min(), max() and clamp() are weighed against the 800px viewport: in clamp(100px, 30%, 300px) the
// 30% counts as 240px, fits, and stays a percentage, while 50% counts as 400px and gives way to
// the 300px bound.
TEST(StyleValues, LengthsComputeToPixelsAndKeepPercentages) {
  // Parent font 10px; the element's own font stays 10px unless the case sets it.
  struct {
    const wchar_t* Css;
    // The member pointer names the field a row is checked against. The logical properties are
    // checked on physical sides: margin-block-start lands in MarginTop, and the second value of
    // margin-inline in MarginRight.
    TLength S::*Field;
    // Both parts of the length are compared, since calc() can fill both: 2 * (10px + 5%) / 4
    // leaves 5px and 2.5%. A pure pixel length must have a percent part of 0, and the other way
    // round.
    float Px, Percent;
  } cases[] = {
      {L"width: 10px", &S::Width, 10, 0},
      {L"width: 12pt", &S::Width, 16, 0},
      {L"width: 1pc", &S::Width, 16, 0},
      {L"width: 1in", &S::Width, 96, 0},
      {L"width: 2.54cm", &S::Width, 96, 0},
      {L"width: 25.4mm", &S::Width, 96, 0},
      {L"width: 4q", &S::Width, 96 / 25.4f, 0},
      {L"width: 2em", &S::Width, 20, 0},
      {L"font-size: 20px; width: 2em", &S::Width, 40, 0},
      {L"width: 2rem", &S::Width, 32, 0},
      {L"width: 2ex", &S::Width, 10, 0},  // ex and ch: half an em where the fonts are not known
      {L"width: 4ch", &S::Width, 20, 0},
      {L"width: 10vw", &S::Width, 80, 0},
      {L"width: 10vh", &S::Width, 60, 0},
      {L"width: 10vmin", &S::Width, 60, 0},
      {L"width: 10vmax", &S::Width, 80, 0},
      {L"width: 50%", &S::Width, 0, 50},
      {L"width: 0", &S::Width, 0, 0},
      {L"margin-left: -5px", &S::MarginLeft, -5, 0},
      {L"width: calc(100% - 2em)", &S::Width, -20, 100},
      {L"width: calc(2 * (10px + 5%) / 4)", &S::Width, 5, 2.5f},
      {L"width: calc(1in + calc(4px * 2))", &S::Width, 104, 0},
      {L"width: min(300px, 50vw)", &S::Width, 300, 0},
      {L"width: max(10px, 2em, 1rem)", &S::Width, 20, 0},
      {L"width: clamp(100px, 30%, 300px)", &S::Width, 0, 30},  // 30% of an 800px viewport fits
      {L"width: clamp(100px, 50%, 300px)", &S::Width, 300, 0},
      {L"width: clamp(100px, 5%, 300px)", &S::Width, 100, 0},
      {L"width: min(100%, 900px)", &S::Width, 0, 100},
      {L"width: calc(10px - 20px)", &S::Width, 0, 0},  // clamped to the property's range
      {L"padding-top: 1e30px", &S::PaddingTop, kMaxPixels, 0},
      {L"margin-top: -1e30px", &S::MarginTop, -kMaxPixels, 0},
      {L"width: calc(1e30px * 1e30)", &S::Width, kMaxPixels, 0},
      {L"text-indent: -3em", &S::TextIndent, -30, 0},
      {L"margin-block-start: 1em; margin-inline-start: 40px", &S::MarginTop, 10, 0},
      {L"margin-inline: 1px 2px", &S::MarginRight, 2, 0},
      {L"inset-inline-start: 3px", &S::Left, 3, 0},
  };
  for (const auto& c : cases) {
    // Where a row sets font-size as well, em follows the element's own size: with 20px declared,
    // 2em is 40px and not the 20px that the parent's font would give.
    S style = StyleFrom(c.Css, ParentWithFont(10));
    const TLength& length = style.*c.Field;
    // Percentages and calc() results are of the fixed kind too, so this rules out auto, none and
    // the content keywords before the numbers are compared.
    EXPECT_TRUE(length.IsFixed()) << c.Css;
    EXPECT_NEAR(length.Px, c.Px, 0.01) << c.Css;
    EXPECT_NEAR(length.Percent, c.Percent, 0.01) << c.Css;
  }
}

TEST(StyleValues, InvalidLengthsLeaveTheEarlierValue) {
  // Each row breaks one rule of the grammar or of the property's range. A negative result of
  // calc() is clamped to 0 in the table above, but a negative literal such as -10px is refused.
  // The last row nests calc() beyond the cap, while one calc() inside another is accepted.
  const wchar_t* invalid[] = {
      L"width: 10",               // unitless, not zero
      L"width: 10furlongs",
      L"width: -10px",            // negative widths are refused
      L"padding-top: -1px",
      L"width: calc(10px + 5)",   // length plus number
      L"width: calc(10px * 5px)",
      L"width: calc(10px / 0)",
      L"width: calc(10px -5px)",  // no operator between the two
      L"width: calc(",
      L"width: 10px 20px",
      L"border-top-width: 10%",
      L"width: " L"calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(calc(1px))))))))))))))))))",
  };
  for (const wchar_t* css : invalid) {
    // The valid 7px values come first, so a refused declaration shows as 7px surviving. If the bad
    // text were taken as 0 or auto instead, the comparison would fail.
    S style = StyleFrom(std::wstring(L"width: 7px; padding-top: 7px; border-top-width: 7px; ") + css);
    EXPECT_EQ(style.Width, TLength::Pixels(7)) << css;
    EXPECT_EQ(style.PaddingTop, TLength::Pixels(7)) << css;
  }
}

TEST(StyleValues, KeywordLengths) {
  // The keywords allowed depend on the property: none is a value of max-width but not of width, as
  // the last check shows, and content on flex-basis is stored as MaxContent.
  S style = StyleFrom(L"width: auto; height: max-content; max-width: none; min-height: fit-content; flex-basis: content");
  EXPECT_TRUE(style.Width.IsAuto());
  EXPECT_EQ(style.Height.Kind, TLength::TKind::MaxContent);
  EXPECT_TRUE(style.MaxWidth.IsNone());
  EXPECT_EQ(style.MinHeight.Kind, TLength::TKind::FitContent);
  EXPECT_EQ(style.FlexBasis.Kind, TLength::TKind::MaxContent);
  EXPECT_TRUE(StyleFrom(L"width: 5px; width: none").Width == TLength::Pixels(5));
}

// Short hex digits are doubled, so #abc is aa bb cc. Fractions round to the nearest byte: alpha
// 0.5 is 127.5 and becomes 128, and 0.25 is 63.75 and becomes 64. Channels out of range are
// clamped, so rgb(300, -4, 3) is 255, 0, 3. Hues wrap: -120deg is 240deg, which is blue. Commas
// and spaces may not be mixed between channels.
TEST(StyleValues, Colours) {
  struct {
    const wchar_t* Css;
    TColor Color;
  } cases[] = {
      {L"color: red", {255, 0, 0, 255}},
      {L"color: RebeccaPurple", {0x66, 0x33, 0x99, 255}},
      {L"color: lightgoldenrodyellow", {0xfa, 0xfa, 0xd2, 255}},
      {L"color: yellowgreen", {0x9a, 0xcd, 0x32, 255}},
      {L"color: aliceblue", {0xf0, 0xf8, 0xff, 255}},
      {L"color: #abc", {0xaa, 0xbb, 0xcc, 255}},
      {L"color: #abcd", {0xaa, 0xbb, 0xcc, 0xdd}},
      {L"color: #a1b2c3", {0xa1, 0xb2, 0xc3, 255}},
      {L"color: #a1b2c380", {0xa1, 0xb2, 0xc3, 0x80}},
      {L"color: rgb(1, 2, 3)", {1, 2, 3, 255}},
      {L"color: rgba(1, 2, 3, 0.5)", {1, 2, 3, 128}},
      {L"color: rgb(100%, 0%, 50%)", {255, 0, 128, 255}},
      {L"color: rgb(1 2 3 / 50%)", {1, 2, 3, 128}},
      {L"color: rgb(300, -4, 3)", {255, 0, 3, 255}},
      {L"color: rgba(1 2 3)", {1, 2, 3, 255}},
      {L"color: hsl(120, 100%, 50%)", {0, 255, 0, 255}},
      {L"color: hsla(240, 100%, 50%, 0.25)", {0, 0, 255, 64}},
      {L"color: hsl(0.5turn 100% 25%)", {0, 128, 128, 255}},
      {L"color: hsl(-120deg 100% 50%)", {0, 0, 255, 255}},
      {L"color: transparent", kTransparent},
      {L"color: red; color: currentColor", {0, 0, 0, 255}},  // the parent's colour
      {L"color: canvastext", {0, 0, 0, 255}},
      {L"color: LinkText", {0, 0, 0xee, 255}},
      {L"color: ButtonFace", {0xf0, 0xf0, 0xf0, 255}},
      // Invalid: the earlier red stays.
      {L"color: red; color: #abcde", {255, 0, 0, 255}},
      {L"color: red; color: rgb(1, 2 3)", {255, 0, 0, 255}},
      {L"color: red; color: rgb(1 2)", {255, 0, 0, 255}},
      {L"color: red; color: notacolour", {255, 0, 0, 255}},
      {L"color: red; color: #ggg", {255, 0, 0, 255}},
  };
  // The parent is the default style with black text, which is why currentColor as the value of
  // color gives black even after an earlier red.
  for (const auto& c : cases) EXPECT_EQ(StyleFrom(c.Css).Color, c.Color) << c.Css;
}

TEST(StyleValues, CurrentColorIsTheElementsOwnColour) {
  // The colour is declared last on purpose: currentColor must be resolved after the whole list has
  // been read. Resolved on the spot, it would give these fields the inherited black.
  S style = StyleFrom(L"border: 1px solid; outline: thin dotted; background-color: currentcolor; "
                      L"text-decoration: underline; color: blue");
  TColor blue{0, 0, 255, 255};
  EXPECT_EQ(style.BorderTop.Color, blue);
  EXPECT_EQ(style.BorderLeft.Color, blue);
  EXPECT_EQ(style.Outline.Color, blue);
  EXPECT_EQ(style.BackgroundColor, blue);
  EXPECT_EQ(style.TextDecorationColor, blue);
  // An explicit colour stays; initial goes back to currentColor.
  style = StyleFrom(L"color: blue; border-top-color: red; border-left-color: red; border-left-color: initial");
  // The two sides start from the same red, so the difference comes from initial alone: it brings
  // back the link to the element's colour, not a fixed black.
  EXPECT_EQ(style.BorderTop.Color, (TColor{255, 0, 0, 255}));
  EXPECT_EQ(style.BorderLeft.Color, blue);
}

TEST(StyleValues, BorderWidthsAreZeroWithoutAStyle) {
  // The four values go top, right, bottom, left. Medium on the right and thick on the bottom are
  // valid widths, but none and hidden turn them into 0, so layout can use Width without looking at
  // Style.
  S style = StyleFrom(L"border-width: thin medium thick 7px; border-style: solid none hidden double");
  EXPECT_EQ(style.BorderTop.Width, 1);
  EXPECT_EQ(style.BorderRight.Width, 0);
  EXPECT_EQ(style.BorderBottom.Width, 0);
  EXPECT_EQ(style.BorderLeft.Width, 7);
  EXPECT_EQ(style.BorderLeft.Style, TBorderStyle::Double);
  style = StyleFrom(L"border: solid; outline: 4px");
  EXPECT_EQ(style.BorderTop.Width, 3);  // medium
  // The 4px is valid, but no outline style was given, so the width computes to 0 as it does for a
  // border.
  EXPECT_EQ(style.Outline.Width, 0);
  // The outline style auto is stored as Solid; TBorderStyle is shared between borders and
  // outlines.
  EXPECT_EQ(StyleFrom(L"outline: auto 2px").Outline.Style, TBorderStyle::Solid);
}

TEST(StyleValues, BoxShorthands) {
  // With three values the left side copies the right, so left is 2px. With two, the first is top
  // and bottom and the second right and left, for inset as well as for padding.
  S style = StyleFrom(L"margin: 1px 2px 3px; padding: 4px 5px; inset: 1px auto");
  EXPECT_EQ(style.MarginTop, TLength::Pixels(1));
  EXPECT_EQ(style.MarginRight, TLength::Pixels(2));
  EXPECT_EQ(style.MarginBottom, TLength::Pixels(3));
  EXPECT_EQ(style.MarginLeft, TLength::Pixels(2));
  EXPECT_EQ(style.PaddingTop, TLength::Pixels(4));
  EXPECT_EQ(style.PaddingLeft, TLength::Pixels(5));
  EXPECT_EQ(style.Top, TLength::Pixels(1));
  EXPECT_TRUE(style.Left.IsAuto());
  style = StyleFrom(L"margin: auto; margin: 1px 2px 3px 4px 5px");  // five values: invalid
  EXPECT_TRUE(style.MarginTop.IsAuto());
  // The two values of border-color mean red for top and bottom and green for right and left.
  // Coming later, they replace the colour that border-right had set, but they leave its missing
  // style alone, so the thick width still computes to 0.
  style = StyleFrom(L"border-top: 2px dashed red; border-right: thick; border-color: red green");
  EXPECT_EQ(style.BorderTop, (TBorderSide{2, TBorderStyle::Dashed, {255, 0, 0, 255}}));
  EXPECT_EQ(style.BorderRight.Color, (TColor{0, 128, 0, 255}));
  EXPECT_EQ(style.BorderRight.Width, 0);  // no style
  // Corners run top left, top right, bottom right, bottom left. With two values the third corner
  // copies the first, giving 1px, and the fourth would copy the second had the longhand not set
  // 10%. The radius after the slash does not show in these fields.
  style = StyleFrom(L"border-radius: 1px 2px / 3px; border-bottom-left-radius: 10%");
  EXPECT_EQ(style.RadiusTopLeft, TLength::Pixels(1));
  EXPECT_EQ(style.RadiusTopRight, TLength::Pixels(2));
  EXPECT_EQ(style.RadiusBottomRight, TLength::Pixels(1));
  EXPECT_EQ(style.RadiusBottomLeft, TLength::Percentage(10));
  // The order differs between the pairs: overflow gives x and then y, gap gives the row gap and
  // then the column gap. A single border-spacing value serves both directions.
  style = StyleFrom(L"overflow: hidden auto; gap: 1px 2%; border-spacing: 3px");
  EXPECT_EQ(style.OverflowX, TOverflow::Hidden);
  EXPECT_EQ(style.OverflowY, TOverflow::Auto);
  EXPECT_EQ(style.RowGap, TLength::Pixels(1));
  EXPECT_EQ(style.ColumnGap, TLength::Percentage(2));
  EXPECT_EQ(style.BorderSpacingX, 3);
  EXPECT_EQ(style.BorderSpacingY, 3);
}

// The parent has 10px and weight 400. From it larger gives 10 * 1.2 = 12px, bolder gives 700 and
// lighter 100. A refused value such as -2px or weight 1001 leaves the inherited one. Relative line
// heights use the element's own font size even when it is declared later: 150% with 20px is 30px.
TEST(StyleValues, Fonts) {
  struct {
    const wchar_t* Css;
    std::function<void(const S&)> Check;
  } cases[] = {
      {L"font-size: small", [](const S& s) { EXPECT_EQ(s.FontSize, 13); }},
      {L"font-size: xxx-large", [](const S& s) { EXPECT_EQ(s.FontSize, 48); }},
      {L"font-size: 150%", [](const S& s) { EXPECT_EQ(s.FontSize, 15); }},
      {L"font-size: 2em", [](const S& s) { EXPECT_EQ(s.FontSize, 20); }},
      {L"font-size: larger", [](const S& s) { EXPECT_EQ(s.FontSize, 12); }},
      {L"font-size: 3rem", [](const S& s) { EXPECT_EQ(s.FontSize, 48); }},
      {L"font-size: -2px", [](const S& s) { EXPECT_EQ(s.FontSize, 10); }},
      {L"font-weight: bolder", [](const S& s) { EXPECT_EQ(s.FontWeight, 700); }},
      {L"font-weight: lighter", [](const S& s) { EXPECT_EQ(s.FontWeight, 100); }},
      {L"font-weight: 650", [](const S& s) { EXPECT_EQ(s.FontWeight, 650); }},
      {L"font-weight: 1001", [](const S& s) { EXPECT_EQ(s.FontWeight, 400); }},
      {L"line-height: 1.5", [](const S& s) { EXPECT_EQ(s.LineHeight, (TLineHeight{TLineHeight::TKind::Number, 1.5f})); }},
      {L"line-height: 150%; font-size: 20px",
       [](const S& s) { EXPECT_EQ(s.LineHeight, (TLineHeight{TLineHeight::TKind::Length, 30})); }},
      {L"line-height: 2em; font-size: 20px",
       [](const S& s) { EXPECT_EQ(s.LineHeight, (TLineHeight{TLineHeight::TKind::Length, 40})); }},
      {L"font-family: \"Segoe UI\", Liberation  Sans, SANS-SERIF",
       [](const S& s) { EXPECT_EQ(s.FontFamily, (std::vector<std::wstring>{L"Segoe UI", L"Liberation Sans", L"sans-serif"})); }},
      {L"font: italic small-caps bold 12px/30px Georgia, serif",
       [](const S& s) {
         EXPECT_EQ(s.FontStyle, TFontStyle::Italic);
         EXPECT_TRUE(s.SmallCaps);
         EXPECT_EQ(s.FontWeight, 700);
         EXPECT_EQ(s.FontSize, 12);
         // The value after the slash has a unit, so it is stored as a length; a bare number would
         // be stored as a factor of the font size.
         EXPECT_EQ(s.LineHeight, (TLineHeight{TLineHeight::TKind::Length, 30}));
         EXPECT_EQ(s.FontFamily, (std::vector<std::wstring>{L"Georgia", L"serif"}));
       }},
      {L"line-height: 3; font-weight: bold; font: 1.2em serif",
       [](const S& s) {  // the shorthand resets what it does not give
         // Line height and weight were set before the shorthand and go back to normal and 400,
         // although it mentions neither. Its 1.2em is taken from the parent's 10px, hence 12px.
         EXPECT_EQ(s.LineHeight.Kind, TLineHeight::TKind::Normal);
         EXPECT_EQ(s.FontWeight, 400);
         EXPECT_EQ(s.FontSize, 12);
       }},
      {L"font: bold", [](const S& s) { EXPECT_EQ(s.FontWeight, 400); }},  // no size or family: invalid
      {L"font: message-box", [](const S& s) {
         // A system font keyword stands alone in the shorthand and brings both size and family, so
         // the 12px here does not come from the parent's 10px.
         EXPECT_EQ(s.FontSize, 12);
         EXPECT_EQ(s.FontFamily, (std::vector<std::wstring>{L"system-ui"}));
       }},
  };
  S parent = ParentWithFont(10);
  parent.FontWeight = 400;
  for (const auto& c : cases) {
    // The checks inside the lambdas carry no text of their own; the trace adds the failing row's
    // declaration to their messages.
    SCOPED_TRACE(c.Css);
    c.Check(StyleFrom(c.Css, parent));
  }
}

// ex and ch are the x-height and the advance of "0" of the element's own face; in font-size,
// of the parent's.
TEST(StyleValues, ExAndChAreOfTheFace) {
  // None of the ratios is 0.5, the fallback for unknown fonts, so a result shows whether the font
  // source was asked. They are exact binary fractions, which keeps the products exact.
  struct TRatios : TFontRatios {
    float XHeight(const S& s) override { return s.FontFamily == std::vector<std::wstring>{L"tall"} ? 0.75f : 0.25f; }
    float ZeroAdvance(const S&) override { return 0.625f; }
  } fonts;
  // The family tall is inherited, so a row that names no family gets the 0.75 ratio and one that
  // switches to short gets 0.25.
  S parent = StyleFrom(L"font-family: tall", S{}, &fonts);
  struct {
    const wchar_t* Css;
    // In the last row font-size 2ex uses the parent's face: 2 * 16 * 0.75 = 24px. Width 1ex then
    // uses the new face at the new size: 24 * 0.25 = 6px.
    float Width, FontSize;
  } cases[] = {
      {L"width: 2ex", 2 * 16 * 0.75f, 16},
      {L"width: 2ex; font-family: short", 2 * 16 * 0.25f, 16},
      {L"font-family: short; font-size: 20px; width: 1ex", 20 * 0.25f, 20},
      {L"width: 4ch", 4 * 16 * 0.625f, 16},
      {L"font-family: short; font-size: 2ex; width: 1ex", 24 * 0.25f, 2 * 16 * 0.75f},
  };
  for (const auto& c : cases) {
    S style = StyleFrom(c.Css, parent, &fonts);
    EXPECT_FLOAT_EQ(style.Width.Px, c.Width) << c.Css;
    EXPECT_FLOAT_EQ(style.FontSize, c.FontSize) << c.Css;
  }
}

// The user agent writes the margins quirks mode may drop in -quirk-em (an em); whatever sets
// the margin after it makes it an ordinary one.
TEST(StyleValues, QuirkyMargins) {
  // The quirk flag belongs to one side. In the second row the bottom margin is given in plain em
  // and is ordinary, while the top keeps its flag. Rows one and four have the same 16px on top, so
  // the flag cannot be told from the length.
  struct {
    const wchar_t* Css;
    bool Top, Bottom;
    float TopPx;
  } cases[] = {
      {L"margin-block-start: 1-quirk-em; margin-block-end: 0.5-quirk-em", true, true, 16},
      {L"margin-block-start: 1-quirk-em; margin-block-end: 1em", true, false, 16},
      {L"margin-block-start: 1-quirk-em; margin: 5px", false, false, 5},
      {L"margin-block-start: 1-quirk-em; margin-top: 1em", false, false, 16},
  };
  for (const auto& c : cases) {
    S style = StyleFrom(c.Css);
    EXPECT_EQ(style.MarginTopQuirky, c.Top) << c.Css;
    EXPECT_EQ(style.MarginBottomQuirky, c.Bottom) << c.Css;
    EXPECT_FLOAT_EQ(style.MarginTop.Px, c.TopPx) << c.Css;
  }
}

// Monospace alone has sizes of its own, medium being 13px: a size not given as an absolute
// length, here or above, changes with a change to or from it.
TEST(StyleValues, MonospaceHasSizesOfItsOwn) {
  // Monospace sizes scale by 13 / 16. A parent at 2em has 32px, and its monospace child gets 32 *
  // 13 / 16 = 26px; going back to serif turns 13px into 16px. A percentage starts from the scaled
  // size, so 90% is 13 * 0.9 = 11.7px. The list monospace, serif does not count as monospace
  // alone, and 20px stays 20px.
  struct {
    const wchar_t* Parent;
    const wchar_t* Css;
    float Size;
  } cases[] = {
      {L"", L"font-family: monospace", 13},
      {L"", L"font-family: monospace; font-size: 90%", 11.7f},
      {L"", L"font-family: monospace; font-size: small", 12},
      {L"", L"font-family: monospace; font-size: 20px", 20},
      {L"", L"font-family: monospace, serif", 16},
      {L"font-size: 20px", L"font-family: monospace", 20},
      {L"font-size: 2em", L"font-family: monospace", 26},
      {L"font-family: monospace", L"font-family: serif", 16},
      {L"font-family: monospace", L"font-size: 2em", 26},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Css);
    // The parent is computed first from its own text. That matters because the child needs to know
    // how the parent's size was given, not just its number: 20px is kept while 2em is scaled.
    EXPECT_FLOAT_EQ(StyleFrom(c.Css, StyleFrom(c.Parent, S{})).FontSize, c.Size) << "parent: " << c.Parent;
  }
}

TEST(StyleValues, Backgrounds) {
  // Layers are separated by commas, and the colour may stand only in the last one. Image addresses
  // are resolved against the sheet, so ../ climbs out of its directory.
  S style = StyleFrom(L"background: url(a.png) right 10px top no-repeat fixed, url('../b.png') 0 0 / cover #fff");
  ASSERT_EQ(style.Background.size(), 2u);
  const TBackgroundLayer& first = style.Background[0];
  EXPECT_EQ(first.Image, L"http://help.test/css/a.png");
  // An offset from the right edge is stored as a distance from the left: 100% minus 10px. The
  // keyword top becomes 0%, so positions have one form.
  EXPECT_EQ(first.X, (TLength{TLength::TKind::Fixed, -10, 100}));
  EXPECT_EQ(first.Y, TLength::Percentage(0));
  EXPECT_EQ(first.Repeat, TBackgroundRepeat::NoRepeat);
  EXPECT_EQ(first.Attachment, TBackgroundAttachment::Fixed);
  const TBackgroundLayer& second = style.Background[1];
  EXPECT_EQ(second.Image, L"http://help.test/b.png");
  EXPECT_EQ(second.Size.Kind, TBackgroundSize::TKind::Cover);
  EXPECT_EQ(style.BackgroundColor, (TColor{255, 255, 255, 255}));

  // Longhands line up with the images; shorter lists repeat.
  style = StyleFrom(L"background-image: url(a), none, url(c); background-repeat: repeat-x, repeat-y; "
                    L"background-position: center bottom; background-size: 10px auto; "
                    L"background-origin: content-box; background-clip: padding-box");
  // Values are paired with images before the none layer is dropped. The image c keeps its place as
  // third in the list, which decides the repeat value it gets below.
  ASSERT_EQ(style.Background.size(), 2u);  // the none layer paints nothing
  EXPECT_EQ(style.Background[0].Repeat, TBackgroundRepeat::RepeatX);
  EXPECT_EQ(style.Background[1].Repeat, TBackgroundRepeat::RepeatX);  // third of a list of two
  // The single position, size, origin and clip are reused for both layers left; center bottom
  // becomes 50% and 100%.
  EXPECT_EQ(style.Background[1].X, TLength::Percentage(50));
  EXPECT_EQ(style.Background[1].Y, TLength::Percentage(100));
  EXPECT_EQ(style.Background[0].Size.Width, TLength::Pixels(10));
  EXPECT_TRUE(style.Background[0].Size.Height.IsAuto());
  EXPECT_EQ(style.Background[0].Origin, TBackgroundBox::ContentBox);
  EXPECT_EQ(style.Background[0].Clip, TBackgroundBox::PaddingBox);

  style = StyleFrom(L"background: red; background: url(a) red, url(b)");  // colour only in the last layer
  EXPECT_EQ(style.BackgroundColor, (TColor{255, 0, 0, 255}));
  // This is the check that tells the two declarations apart, since red appears in both. No layers
  // means that the second was refused as a whole and the first still holds.
  EXPECT_TRUE(style.Background.empty());
  // A gradient in an earlier layer does not make the declaration invalid, so the colour of the
  // last layer is still taken.
  EXPECT_EQ(StyleFrom(L"background: linear-gradient(red, blue), green").BackgroundColor, (TColor{0, 128, 0, 255}));
}

// A value that does not parse leaves the earlier one, as with display: bogus or the non-integer
// z-index 1.5. Numbers out of range may be clamped instead: opacity 1.7 becomes 1. For cursor, the
// keyword after the image is what is stored.
TEST(StyleValues, KeywordProperties) {
  struct {
    const wchar_t* Css;
    std::function<void(const S&)> Check;
  } cases[] = {
      {L"display: inline-flex", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::InlineFlex); }},
      {L"display: table-header-group", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::TableHeaderGroup); }},
      {L"display: block; display: bogus", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::Block); }},
      {L"position: sticky; z-index: -3", [](const S& s) {
         EXPECT_EQ(s.Position, TPosition::Sticky);
         EXPECT_EQ(s.ZIndex, -3);
       }},
      {L"z-index: 2; z-index: 1.5", [](const S& s) { EXPECT_EQ(s.ZIndex, 2); }},
      {L"opacity: 1.7", [](const S& s) { EXPECT_EQ(s.Opacity, 1); }},
      {L"opacity: 40%", [](const S& s) { EXPECT_NEAR(s.Opacity, 0.4, 1e-6); }},
      {L"cursor: url(hand.cur), pointer", [](const S& s) { EXPECT_EQ(s.Cursor, TCursor::Pointer); }},
      {L"text-decoration: underline overline dotted red", [](const S& s) {
         // The lines are bit flags, so several can be set at once, and the shorthand takes line,
         // style and colour in one declaration.
         EXPECT_EQ(s.TextDecoration, Underline | Overline);
         EXPECT_EQ(s.TextDecorationColor, (TColor{255, 0, 0, 255}));
       }},
      {L"text-decoration-line: line-through", [](const S& s) { EXPECT_EQ(s.TextDecoration, LineThrough); }},
      {L"vertical-align: -2px", [](const S& s) {
         // A length is stored with its own kind and may be negative, unlike a width.
         EXPECT_EQ(s.VerticalAlign, (TVerticalAlign{TVerticalAlign::TKind::Length, TLength::Pixels(-2)}));
       }},
      {L"vertical-align: text-top", [](const S& s) { EXPECT_EQ(s.VerticalAlign.Kind, TVerticalAlign::TKind::TextTop); }},
      {L"white-space: pre-wrap; word-break: break-all; word-wrap: break-word", [](const S& s) {
         EXPECT_EQ(s.WhiteSpace, TWhiteSpace::PreWrap);
         EXPECT_EQ(s.WordBreak, TWordBreak::BreakAll);
         EXPECT_EQ(s.OverflowWrap, TOverflowWrap::BreakWord);
       }},
      {L"list-style: square inside", [](const S& s) {
         EXPECT_EQ(s.ListStyleType, TListStyleType::Square);
         EXPECT_EQ(s.ListStylePosition, TListStylePosition::Inside);
       }},
      {L"list-style: none", [](const S& s) {
         // The one keyword none clears both the marker type and the image.
         EXPECT_EQ(s.ListStyleType, TListStyleType::None);
         EXPECT_EQ(s.ListStyleImage, L"");
       }},
      {L"list-style: url(dot.gif)", [](const S& s) {
         // The shorthand names only an image, so the type is the initial disc, and the image
         // address is made absolute against the sheet.
         EXPECT_EQ(s.ListStyleType, TListStyleType::Disc);
         EXPECT_EQ(s.ListStyleImage, L"http://help.test/css/dot.gif");
       }},
      {L"list-style-type: upper-roman; list-style-type: armenian",
       [](const S& s) { EXPECT_EQ(s.ListStyleType, TListStyleType::Decimal); }},
      {L"flex: 2", [](const S& s) {
         // A lone number is the grow factor. Shrink then becomes 1 and the basis 0px, not auto.
         EXPECT_EQ(s.FlexGrow, 2);
         EXPECT_EQ(s.FlexShrink, 1);
         EXPECT_EQ(s.FlexBasis, TLength::Pixels(0));
       }},
      {L"flex: 1 0 10em", [](const S& s) {
         EXPECT_EQ(s.FlexShrink, 0);
         // The default 16px font makes 10em 160px. Being a length with a unit, it is read as the
         // basis after the two factors.
         EXPECT_EQ(s.FlexBasis, TLength::Pixels(160));
       }},
      {L"flex: none", [](const S& s) {
         EXPECT_EQ(s.FlexShrink, 0);
         EXPECT_TRUE(s.FlexBasis.IsAuto());
       }},
      {L"flex-flow: column wrap; justify-content: space-between; align-items: safe center; order: -1",
       [](const S& s) {
         EXPECT_EQ(s.FlexDirection, TFlexDirection::Column);
         EXPECT_EQ(s.FlexWrap, TFlexWrap::Wrap);
         EXPECT_EQ(s.JustifyContent, TAlign::SpaceBetween);
         // The word safe is accepted and dropped; just the alignment itself is stored.
         EXPECT_EQ(s.AlignItems, TAlign::Center);
         EXPECT_EQ(s.Order, -1);
       }},
      {L"place-content: center end", [](const S& s) {
         // The first value of place-content goes to align-content and the second to
         // justify-content.
         EXPECT_EQ(s.AlignContent, TAlign::Center);
         EXPECT_EQ(s.JustifyContent, TAlign::End);
       }},
      {L"content: \"(\" attr(href) counter(item, upper-alpha) counters(part, \".\") open-quote url(i.png)",
       [](const S& s) {
         using K = TContentItem::TKind;
         // Items that name no counter style carry decimal, even strings and images, so the whole
         // struct can be compared.
         const auto decimal = TListStyleType::Decimal;
         // The count is asserted first and stops the lambda on failure, because the lines below
         // index up to 5. An empty string still counts as one default item, as a later row shows,
         // whereas none leaves the list empty.
         ASSERT_EQ(s.Content.size(), 6u);
         EXPECT_EQ(s.Content[0], (TContentItem{K::String, L"(", L"", decimal}));
         EXPECT_EQ(s.Content[1], (TContentItem{K::Attr, L"href", L"", decimal}));
         EXPECT_EQ(s.Content[2], (TContentItem{K::Counter, L"item", L"", TListStyleType::UpperAlpha}));
         EXPECT_EQ(s.Content[3], (TContentItem{K::Counters, L"part", L".", decimal}));
         EXPECT_EQ(s.Content[4], (TContentItem{K::OpenQuote, L"", L"", decimal}));
         EXPECT_EQ(s.Content[5], (TContentItem{K::Image, L"http://help.test/css/i.png", L"", decimal}));
       }},
      {L"content: \"\"", [](const S& s) { EXPECT_EQ(s.Content, (std::vector<TContentItem>(1))); }},
      {L"content: \"x\"; content: none", [](const S& s) { EXPECT_TRUE(s.Content.empty()); }},
      {L"counter-reset: a b 3; counter-increment: a; counter-set: c -2", [](const S& s) {
         // A counter without a number gets 0 in counter-reset but 1 in counter-increment. In "a b
         // 3" the 3 belongs to b alone.
         EXPECT_EQ(s.CounterReset, (std::vector<TCounterChange>{{L"a", 0}, {L"b", 3}}));
         EXPECT_EQ(s.CounterIncrement, (std::vector<TCounterChange>{{L"a", 1}}));
         EXPECT_EQ(s.CounterSet, (std::vector<TCounterChange>{{L"c", -2}}));
       }},
      {L"border-collapse: collapse; table-layout: fixed; caption-side: bottom; empty-cells: hide", [](const S& s) {
         EXPECT_TRUE(s.BorderCollapse);
         EXPECT_EQ(s.TableLayout, TTableLayout::Fixed);
         EXPECT_EQ(s.CaptionSide, TCaptionSide::Bottom);
         EXPECT_TRUE(s.EmptyCellsHidden);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Css);
    c.Check(StyleFrom(c.Css));
  }
}

TEST(StyleValues, CssWideKeywords) {
  S parent;
  parent.Color = {1, 2, 3, 255};
  parent.Width = TLength::Pixels(50);
  parent.FontSize = 20;
  // These values differ from the defaults, so an inherited field cannot be mistaken for an initial
  // one.
  parent.BorderTop = {4, TBorderStyle::Solid, {9, 9, 9, 255}};
  TBackgroundLayer layer;
  layer.Image = L"http://x/p.png";
  parent.Background = {layer};
  // Inherit also works on properties that are not inherited by themselves, such as width. On
  // border-top it brings width, style and colour over together, and on background-image the
  // parent's layer.
  S style = StyleFrom(L"color: red; color: inherit; width: inherit; border-top: inherit; background-image: inherit", parent);
  EXPECT_EQ(style.Color, parent.Color);
  EXPECT_EQ(style.Width, TLength::Pixels(50));
  EXPECT_EQ(style.BorderTop, parent.BorderTop);
  ASSERT_EQ(style.Background.size(), 1u);
  EXPECT_EQ(style.Background[0].Image, L"http://x/p.png");

  style = StyleFrom(L"color: initial; font-size: unset; width: unset; margin: 3px; margin: revert", parent);
  EXPECT_EQ(style.Color, (TColor{0, 0, 0, 255}));
  EXPECT_EQ(style.FontSize, 20);    // inherited property: unset inherits
  EXPECT_TRUE(style.Width.IsAuto());  // others: unset is initial
  // The sheet has no lower level to go back to here, so revert gives the initial 0 and not the
  // earlier 3px.
  EXPECT_EQ(style.MarginTop, TLength::Pixels(0));
  // The keyword form of all works in order like other declarations: it comes last and therefore
  // undoes the margin and colour before it.
  style = StyleFrom(L"margin: 3px; color: red; direction: rtl; all: initial", parent);
  EXPECT_EQ(style.MarginTop, TLength::Pixels(0));
  EXPECT_EQ(style.Color, (TColor{0, 0, 0, 255}));
  EXPECT_EQ(style.Direction, TDirection::Rtl);  // all leaves direction alone
  // Through all, even width is copied from the parent, though an empty style would have auto.
  EXPECT_EQ(StyleFrom(L"all: inherit", parent).Width, TLength::Pixels(50));
  EXPECT_EQ(StyleFrom(L"color: red; all: red", parent).Color, kRed);  // nothing but keywords
  // Only alone: "inherit 3px" is no value at all.
  EXPECT_EQ(StyleFrom(L"margin: 1px; margin: inherit 3px", parent).MarginTop, TLength::Pixels(1));
}

TEST(StyleValues, InheritedAndResetProperties) {
  // The first properties are inherited ones; those from margin on are not. They are all set away
  // from their initial values, so the child shows which group a property is in.
  S parent = StyleFrom(L"color: red; font: italic 20px serif; line-height: 1.5; text-align: center; visibility: hidden; "
                       L"cursor: pointer; list-style-type: square; border-spacing: 4px; white-space: pre; "
                       L"margin: 5px; background-color: blue; display: block; text-decoration: underline");
  // With no declarations the child holds nothing but inherited and initial values.
  S child = StyleFrom(L"", parent);
  EXPECT_EQ(child.Color, (TColor{255, 0, 0, 255}));
  EXPECT_EQ(child.FontSize, 20);
  EXPECT_EQ(child.FontStyle, TFontStyle::Italic);
  EXPECT_EQ(child.FontFamily, parent.FontFamily);
  EXPECT_EQ(child.LineHeight, parent.LineHeight);
  EXPECT_EQ(child.TextAlign, TTextAlign::Center);
  EXPECT_EQ(child.Visibility, TVisibility::Hidden);
  EXPECT_EQ(child.Cursor, TCursor::Pointer);
  EXPECT_EQ(child.ListStyleType, TListStyleType::Square);
  EXPECT_EQ(child.BorderSpacingX, 4);
  EXPECT_EQ(child.WhiteSpace, TWhiteSpace::Pre);
  EXPECT_EQ(child.MarginTop, TLength::Pixels(0));
  EXPECT_EQ(child.BackgroundColor, kTransparent);
  EXPECT_EQ(child.Display, TDisplay::Inline);
  EXPECT_EQ(child.TextDecoration, DecorationNone);
  EXPECT_EQ(child.BorderTop.Color, child.Color);  // currentColor of the child
}

// References are resolved when the value is used: --b becomes calc(2px * 3) = 6px. By then an
// earlier width is already out of the running, so a bad result gives auto and not the earlier 5px.
// Members of a cycle, and a property set to initial, count as missing, so the fallback of var() is
// used.
TEST(StyleValues, CustomProperties) {
  struct {
    const wchar_t* Css;
    TLength Width;
  } cases[] = {
      {L"--w: 10px; width: var(--w)", TLength::Pixels(10)},
      {L"width: var(--w); --w: 10px", TLength::Pixels(10)},  // custom properties first
      {L"--a: 2px; --b: calc(var(--a) * 3); width: var(--b)", TLength::Pixels(6)},
      {L"width: var(--missing, 7px)", TLength::Pixels(7)},
      {L"width: var(--missing, var(--also-missing, 8px))", TLength::Pixels(8)},
      {L"--W: 1px; --w: 2px; width: var(--W)", TLength::Pixels(1)},  // names are case-sensitive
      {L"--pad: 1px 2px; width: 5px; width: var(--pad)", TLength::Auto()},  // invalid after substitution: unset
      {L"width: 5px; width: var(--missing)", TLength::Auto()},
      {L"--a: var(--b); --b: var(--a); width: 5px; width: var(--a, 9px)", TLength::Pixels(9)},  // cycle
      {L"--a: var(--a); width: var(--a, 3px)", TLength::Pixels(3)},
      {L"--a: initial; width: var(--a, 4px)", TLength::Pixels(4)},
      {L"--half: 50%; width: calc(var(--half) - 10px)", TLength{TLength::TKind::Fixed, -10, 50}},
  };
  for (const auto& c : cases) EXPECT_EQ(StyleFrom(c.Css).Width, c.Width) << c.Css;
  // The font shorthand through a variable, and inheritance of custom properties.
  EXPECT_EQ(StyleFrom(L"--f: bold 20px serif; font: var(--f)").FontSize, 20);
}

TEST(StyleValues, ExponentialCustomPropertiesAreCapped) {
  // Each level holds its predecessor ten times: level 6 would be a million values.
  std::wstring css = L"--l0: 1px 1px 1px 1px 1px 1px 1px 1px 1px 1px;";
  // The text grows by one line for each level, but its expansion grows tenfold, so the expansion
  // itself has to be limited and not the length of the input.
  for (int level = 1; level <= 8; ++level) {
    std::wstring previous = L"var(--l" + std::to_wstring(level - 1) + L")";
    css += L"--l" + std::to_wstring(level) + L":";
    for (int i = 0; i < 10; ++i) css += L" " + previous;
    css += L";";
  }
  css += L"width: var(--l8, 11px); height: var(--l1)";
  S style = StyleFrom(css);
  EXPECT_EQ(style.Width, TLength::Pixels(11));  // the capped value is invalid: the fallback
  EXPECT_TRUE(style.Height.IsAuto());           // ten lengths for one: invalid, unset

  // A long chain of references ends without exhausting the stack.
  std::wstring chain;
  // Each property refers to the next one and the last holds 1px. The expected 2px means that a
  // chain this long counts as invalid and the fallback of the first reference is used.
  for (int i = 0; i < 5000; ++i) chain += L"--c" + std::to_wstring(i) + L": var(--c" + std::to_wstring(i + 1) + L");";
  chain += L"--c5000: 1px; width: var(--c0, 2px)";
  EXPECT_EQ(StyleFrom(chain).Width, TLength::Pixels(2));
}

// A float, an absolute or fixed position, or a flex parent turns inline kinds into their block
// counterpart: inline-table becomes table, inline-flex becomes flex, table-cell becomes block.
// List items stay as they are, and none stays none. Absolute positioning also cancels the float,
// while relative changes neither.
TEST(StyleValues, DisplayIsBlockifiedForFloatsAbsolutesAndFlexItems) {
  struct {
    const wchar_t* Css;
    TDisplay Parent;
    TDisplay Display;
    TFloat Float;
  } cases[] = {
      {L"float: left", TDisplay::Block, TDisplay::Block, TFloat::Left},
      {L"display: inline-table; float: right", TDisplay::Block, TDisplay::Table, TFloat::Right},
      {L"position: absolute; float: left", TDisplay::Block, TDisplay::Block, TFloat::None},
      {L"display: inline-flex; position: fixed", TDisplay::Block, TDisplay::Flex, TFloat::None},
      {L"display: table-cell; float: left", TDisplay::Block, TDisplay::Block, TFloat::Left},
      {L"display: inline-block", TDisplay::Flex, TDisplay::Block, TFloat::None},
      {L"", TDisplay::InlineFlex, TDisplay::Block, TFloat::None},
      {L"display: list-item; float: left", TDisplay::Block, TDisplay::ListItem, TFloat::Left},
      {L"display: none; float: left", TDisplay::Block, TDisplay::None, TFloat::Left},
      {L"position: relative", TDisplay::Block, TDisplay::Inline, TFloat::None},
  };
  for (const auto& c : cases) {
    S parent;
    // Display is not inherited; the parent's value matters here because it makes the element a
    // flex item. With an inline-flex parent, even an element with no declarations becomes a block.
    parent.Display = c.Parent;
    S style = StyleFrom(c.Css, parent);
    EXPECT_EQ(style.Display, c.Display) << c.Css;
    EXPECT_EQ(style.Float, c.Float) << c.Css;
  }
}

}  // namespace
