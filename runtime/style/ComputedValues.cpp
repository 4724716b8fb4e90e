/*
 * Answers one property by looking its name up in a table of small serializer functions, built on
 * the first call and kept from then on. A serializer reads the computed style, and for width,
 * height, margins and paddings also the laid-out box, then builds its text from the shared writers
 * for keywords, numbers, lengths and colours. Shorthands go through the same writers as their
 * longhands, so both agree on rounding and spelling. Lengths in pixels pass through Px, which
 * divides by the style's Zoom, so Zoom must not be zero.
 */
#include "runtime/style/ComputedValues.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace style {
namespace {

// Keyword tables in the order of their enums.
constexpr const wchar_t* kDisplay[] = {
    L"none", L"contents", L"block", L"flow-root", L"inline", L"inline-block", L"list-item",
    L"table", L"inline-table", L"table-row-group", L"table-header-group", L"table-footer-group", L"table-row",
    L"table-column-group", L"table-column", L"table-cell", L"table-caption", L"flex", L"inline-flex"};
constexpr const wchar_t* kPosition[] = {L"static", L"relative", L"absolute", L"fixed", L"sticky"};
constexpr const wchar_t* kFloat[] = {L"none", L"left", L"right"};
constexpr const wchar_t* kClear[] = {L"none", L"left", L"right", L"both"};
constexpr const wchar_t* kBoxSizing[] = {L"content-box", L"border-box"};
constexpr const wchar_t* kOverflow[] = {L"visible", L"hidden", L"clip", L"scroll", L"auto"};
constexpr const wchar_t* kVisibility[] = {L"visible", L"hidden", L"collapse"};
// Serves the four borders and the outline alike.
constexpr const wchar_t* kBorderStyle[] = {L"none", L"hidden", L"dotted", L"dashed", L"solid",
                                           L"double", L"groove", L"ridge", L"inset", L"outset"};
constexpr const wchar_t* kFontStyle[] = {L"normal", L"italic", L"oblique"};
constexpr const wchar_t* kTextAlign[] = {L"start", L"end", L"left", L"right", L"center", L"justify"};
constexpr const wchar_t* kTextTransform[] = {L"none", L"capitalize", L"uppercase", L"lowercase"};
constexpr const wchar_t* kWhiteSpace[] = {L"normal", L"pre", L"nowrap", L"pre-wrap", L"pre-line", L"break-spaces"};
constexpr const wchar_t* kWordBreak[] = {L"normal", L"break-all", L"keep-all", L"break-word"};
constexpr const wchar_t* kOverflowWrap[] = {L"normal", L"break-word", L"anywhere"};
constexpr const wchar_t* kDirection[] = {L"ltr", L"rtl"};
// Indexed by the Kind of a vertical-align value. The Length kind is written as a length instead,
// so the vertical-align serializer tests for it before it comes to this table.
constexpr const wchar_t* kVerticalAlign[] = {L"baseline", L"sub", L"super", L"text-top", L"text-bottom",
                                             L"middle", L"top", L"bottom"};
constexpr const wchar_t* kListStyleType[] = {L"none", L"disc", L"circle", L"square", L"decimal",
                                             L"decimal-leading-zero", L"lower-alpha", L"upper-alpha",
                                             L"lower-roman", L"upper-roman", L"lower-greek"};
constexpr const wchar_t* kListStylePosition[] = {L"outside", L"inside"};
constexpr const wchar_t* kTableLayout[] = {L"auto", L"fixed"};
constexpr const wchar_t* kCaptionSide[] = {L"top", L"bottom"};
constexpr const wchar_t* kCursor[] = {L"auto", L"default", L"pointer", L"text", L"move", L"not-allowed",
                                      L"help", L"wait", L"crosshair", L"progress"};
constexpr const wchar_t* kFlexDirection[] = {L"row", L"row-reverse", L"column", L"column-reverse"};
constexpr const wchar_t* kFlexWrap[] = {L"nowrap", L"wrap", L"wrap-reverse"};
// One table for justify-content, align-items, align-self and align-content, so it holds words that
// not all four accept in CSS, such as auto and space-between.
constexpr const wchar_t* kAlign[] = {L"auto", L"normal", L"stretch", L"flex-start", L"flex-end", L"start",
                                     L"end", L"center", L"baseline", L"space-between", L"space-around",
                                     L"space-evenly"};

// N is deduced from the table passed in, so the bounds check follows the table's size by itself. A
// new enum value needs its word at the same position in the table: one added only to the middle of
// the enum would shift the words of all values after it.
template <class E, size_t N>
std::wstring Keyword(const wchar_t* const (&names)[N], E value) {
  // A negative value would turn into a huge index here, so the one comparison below covers both
  // ends of the range.
  const size_t index = static_cast<size_t>(value);
  return index < N ? names[index] : L"";
}

// As browsers write numbers: at most six significant digits, no trailing zeros.
std::wstring Number(float value) {
  // Catches values that are zero but for rounding noise, and negative zero too, which would
  // otherwise print as "-0".
  if (std::fabs(value) < 0.0000005f) return L"0";
  wchar_t text[32];
  // %.6g changes to exponent form when a number needs more than six digits before the point, so
  // from a million on the value is written as a whole number: 2500000 gives "2500000", not
  // "2.5e+06".
  std::swprintf(text, 32, std::fabs(value) >= 1e6f ? L"%.0f" : L"%.6g", static_cast<double>(value));
  return text;
}

// Lengths are kept zoomed, in device pixels; scripts measure in CSS pixels.
std::wstring Px(const TComputedStyle& style, float value) { return Number(value / style.Zoom) + L"px"; }

// Only Fixed goes on to the numbers below; the other kinds are plain keywords. autoName is the
// word for Auto, which the gaps replace with "normal".
std::wstring Length(const TComputedStyle& style, const TLength& length, const wchar_t* autoName = L"auto") {
  switch (length.Kind) {
    case TLength::TKind::Auto: return autoName;
    case TLength::TKind::None: return L"none";
    case TLength::TKind::MinContent: return L"min-content";
    case TLength::TKind::MaxContent: return L"max-content";
    case TLength::TKind::FitContent: return L"fit-content";
    case TLength::TKind::Fixed: break;
  }
  // A length can hold a percentage and pixels together. Testing the percentage first makes a
  // length with both at zero come out as "0px" rather than "0%".
  if (length.Percent == 0) return Px(style, length.Px);
  if (length.Px == 0) return Number(length.Percent) + L"%";
  // The sign becomes the operator and the pixels are written without it. With Percent 50, Px -20
  // and a Zoom of 2 the result is "calc(50% - 10px)".
  return L"calc(" + Number(length.Percent) + L"% " + (length.Px < 0 ? L"- " : L"+ ") + Px(style, std::fabs(length.Px)) + L")";
}

// An opaque colour takes the short rgb() form; any other alpha, zero included, is written as
// rgba().
std::wstring Color(const TColor& color) {
  const std::wstring rgb = std::to_wstring(color.R) + L", " + std::to_wstring(color.G) + L", " + std::to_wstring(color.B);
  if (color.A == 255) return L"rgb(" + rgb + L")";
  // The fewest decimals that give the same byte back, as browsers write an alpha.
  float alpha = std::round(color.A / 2.55f) / 100;
  // Two decimals are kept if they round back to the same byte, else three are used. A of 128 gives
  // 0.5, and 0.5 * 255 rounds to 128, so "0.5" stands. A of 127 also gives 0.5 at first, which
  // comes back as 128, so it is written as "0.498".
  if (std::lround(alpha * 255) != color.A) alpha = std::round(color.A / 0.255f) / 1000;
  return L"rgba(" + rgb + L", " + Number(alpha) + L")";
}

// The four sides of a box property in the shortest form that keeps them.
std::wstring Sides(const std::wstring& top, const std::wstring& right, const std::wstring& bottom,
                   const std::wstring& left) {
  // The order of the tests matters, as each one may drop a side only when the sides after it are
  // already known to be redundant. A left that differs from right needs all four values even when
  // top equals bottom. The sides are compared as text, so two that differ by less than the written
  // precision count as equal. "1px", "2px", "1px", "2px" passes the first two tests and gives "1px
  // 2px".
  if (left != right) return top + L" " + right + L" " + bottom + L" " + left;
  if (top != bottom) return top + L" " + right + L" " + bottom;
  if (top != right) return top + L" " + right;
  return top;
}

// Width, style, colour, in this order; the outline serializer puts the colour first and so does
// not use this function.
std::wstring Border(const TComputedStyle& style, const TBorderSide& side) {
  return Px(style, side.Width) + L" " + Keyword(kBorderStyle, side.Style) + L" " + Color(side.Color);
}

std::wstring FontFamily(const std::vector<std::wstring>& families) {
  std::wstring text;
  for (const std::wstring& family : families) {
    if (!text.empty()) text += L", ";
    // A name with a space is quoted so that it reads as one family; single words stay bare, which
    // also keeps generic names such as serif from turning into quoted family names. An empty list
    // gives an empty string.
    text += family.find(L' ') == std::wstring::npos ? family : L"\"" + family + L"\"";
  }
  return text;
}

std::wstring LineHeight(const TComputedStyle& style) {
  switch (style.LineHeight.Kind) {
    case TLineHeight::TKind::Normal: return L"normal";
    // A plain number is a multiple of the font size, and the answer is the resulting length, not
    // the number. FontSize is zoomed already, so Px takes the zoom out once: 1.5 with a FontSize
    // of 32 and a Zoom of 2 gives 48, written as "24px".
    case TLineHeight::TKind::Number: return Px(style, style.LineHeight.Value * style.FontSize);
    case TLineHeight::TKind::Length: break;
  }
  // Only the Length kind gets here; its Value is itself a length and does not depend on the font
  // size.
  return Px(style, style.LineHeight.Value);
}

std::wstring DecorationLine(unsigned char lines) {
  std::wstring text;
  // The lines are bits of one mask and can be combined. The words follow the order of this list,
  // whatever order the style sheet named them in.
  for (auto [bit, name] : {std::pair{Underline, L"underline"}, {Overline, L"overline"}, {LineThrough, L"line-through"}})
    if (lines & bit) text += (text.empty() ? L"" : L" ") + std::wstring(name);
  return text.empty() ? L"none" : text;
}

std::wstring BackgroundImage(const TComputedStyle& style) {
  std::wstring text;
  // A layer without an image still writes "none", so the entries keep their places and match the
  // layers one to one. A style with no layers at all also answers "none".
  for (const TBackgroundLayer& layer : style.Background)
    text += (text.empty() ? L"" : L", ") + (layer.Image.empty() ? std::wstring(L"none") : L"url(\"" + layer.Image + L"\")");
  return text.empty() ? L"none" : text;
}

std::wstring Font(const TComputedStyle& style) {
  std::wstring text;
  // The font shorthand wants style, variant and weight ahead of the size, and the family last.
  // Parts at their initial value are left out, so a plain font is just "16px Arial", while an
  // italic bold one starts with "italic 700".
  if (style.FontStyle != TFontStyle::Normal) text += Keyword(kFontStyle, style.FontStyle) + L" ";
  if (style.SmallCaps) text += L"small-caps ";
  if (style.FontWeight != 400) text += std::to_wstring(style.FontWeight) + L" ";
  text += Px(style, style.FontSize);
  // LineHeight writes a length here even for a unitless line height, so the shorthand says the
  // same as the line-height property.
  if (style.LineHeight.Kind != TLineHeight::TKind::Normal) text += L" / " + LineHeight(style);
  return text + L" " + FontFamily(style.FontFamily);
}

// A size of the box: the used one when it is laid out (width and height as box-sizing
// measures them), else the computed one.
std::wstring Size(const TComputedStyle& style, const std::optional<TUsedBox>& used, bool width) {
  // Without a box, or with one whose Sized is false, there is no used size to report and the
  // style's own value is written, which may be a keyword or a percentage.
  if (!used || !used->Sized) return Length(style, width ? style.Width : style.Height);
  float size = width ? used->Width : used->Height;
  // The used width and height are those of the content box, so border-box has to add the padding
  // and borders of the same axis. Content of 100 with 10 of padding and a border of 2 on both
  // sides gives 124. Padding comes from the layout, but the border widths come from the style, as
  // the used box does not hold them.
  if (style.BoxSizing == TBoxSizing::BorderBox)
    size += width ? used->Padding.Left + used->Padding.Right + style.BorderLeft.Width + style.BorderRight.Width
                  : used->Padding.Top + used->Padding.Bottom + style.BorderTop.Width + style.BorderBottom.Width;
  return Px(style, size);
}

// Names the members that hold one box property, four in the style and one in the used box, so that
// a single function can serve both margins and paddings.
struct TSideValues {
  TLength TComputedStyle::*Top, TComputedStyle::*Right, TComputedStyle::*Bottom, TComputedStyle::*Left;
  TUsedSides TUsedBox::*Used;
};
constexpr TSideValues kMargin{&TComputedStyle::MarginTop, &TComputedStyle::MarginRight, &TComputedStyle::MarginBottom,
                              &TComputedStyle::MarginLeft, &TUsedBox::Margin};
constexpr TSideValues kPadding{&TComputedStyle::PaddingTop, &TComputedStyle::PaddingRight,
                               &TComputedStyle::PaddingBottom, &TComputedStyle::PaddingLeft, &TUsedBox::Padding};

// side: 0 top, 1 right, 2 bottom, 3 left.
std::wstring Side(const TComputedStyle& style, const std::optional<TUsedBox>& used, const TSideValues& values, int side) {
  // Unlike Size, this does not look at Sized: a box with automatic width and height still has used
  // margins and paddings.
  if (used) {
    const TUsedSides& sides = (*used).*values.Used;
    return Px(style, side == 0 ? sides.Top : side == 1 ? sides.Right : side == 2 ? sides.Bottom : sides.Left);
  }
  // The computed value can be a percentage or auto, which the used one above never is.
  return Length(style, style.*(side == 0 ? values.Top : side == 1 ? values.Right : side == 2 ? values.Bottom : values.Left));
}

std::wstring AllSides(const TComputedStyle& style, const std::optional<TUsedBox>& used, const TSideValues& values) {
  return Sides(Side(style, used, values, 0), Side(style, used, values, 1), Side(style, used, values, 2),
               Side(style, used, values, 3));
}

// part writes one aspect of one side, and Sides then shortens the four texts. It is called before
// this function returns, so a lambda passed in may capture the style by reference.
std::wstring BorderSides(const TComputedStyle& style, const std::function<std::wstring(const TBorderSide&)>& part) {
  return Sides(part(style.BorderTop), part(style.BorderRight), part(style.BorderBottom), part(style.BorderLeft));
}

using TSerializer = std::function<std::wstring(const TComputedStyle&, const std::optional<TUsedBox>&)>;
using TUsed = std::optional<TUsedBox>;

using TSerializers = std::map<std::wstring, TSerializer, std::less<>>;

// The table has one entry for each property known, shorthands included. To add a property, add an
// entry here; a name without one is answered with an empty string. The less<> comparison in the
// map type lets a string_view be looked up without first making a wstring of it.
const TSerializers& Serializers() {
  using S = const TComputedStyle&;
  // A local static is built once, on the first call, even when several threads arrive together;
  // after that the table is only read.
  static const TSerializers table = [] {
    TSerializers t;
    t[L"display"] = [](S s, const TUsed&) { return Keyword(kDisplay, s.Display); };
    t[L"position"] = [](S s, const TUsed&) { return Keyword(kPosition, s.Position); };
    t[L"float"] = [](S s, const TUsed&) { return Keyword(kFloat, s.Float); };
    t[L"clear"] = [](S s, const TUsed&) { return Keyword(kClear, s.Clear); };
    // The four offsets are written from the style even when a box is given, so a percentage stays
    // a percentage here.
    t[L"top"] = [](S s, const TUsed&) { return Length(s, s.Top); };
    t[L"right"] = [](S s, const TUsed&) { return Length(s, s.Right); };
    t[L"bottom"] = [](S s, const TUsed&) { return Length(s, s.Bottom); };
    t[L"left"] = [](S s, const TUsed&) { return Length(s, s.Left); };
    // Tests whether an index is present, not whether it is nonzero: a z-index of 0 is written as
    // "0" and only a missing one as "auto".
    t[L"z-index"] = [](S s, const TUsed&) { return s.ZIndex ? std::to_wstring(*s.ZIndex) : L"auto"; };
    t[L"width"] = [](S s, const TUsed& u) { return Size(s, u, true); };
    t[L"height"] = [](S s, const TUsed& u) { return Size(s, u, false); };
    t[L"min-width"] = [](S s, const TUsed&) { return Length(s, s.MinWidth); };
    t[L"min-height"] = [](S s, const TUsed&) { return Length(s, s.MinHeight); };
    t[L"max-width"] = [](S s, const TUsed&) { return Length(s, s.MaxWidth); };
    t[L"max-height"] = [](S s, const TUsed&) { return Length(s, s.MaxHeight); };
    const wchar_t* const sides[] = {L"top", L"right", L"bottom", L"left"};
    for (int i = 0; i < 4; ++i) {
      // The position in sides, the index that Side takes and the chain of members below must agree
      // on the order top, right, bottom, left.
      const std::wstring side = sides[i];
      TBorderSide TComputedStyle::*border = i == 0   ? &TComputedStyle::BorderTop
                                            : i == 1 ? &TComputedStyle::BorderRight
                                            : i == 2 ? &TComputedStyle::BorderBottom
                                                     : &TComputedStyle::BorderLeft;
      // The index and the member pointer are captured by value because the lambdas stay in the
      // table long after this loop has ended; references to the loop's variables would dangle.
      t[L"margin-" + side] = [i](S s, const TUsed& u) { return Side(s, u, kMargin, i); };
      t[L"padding-" + side] = [i](S s, const TUsed& u) { return Side(s, u, kPadding, i); };
      t[L"border-" + side + L"-width"] = [border](S s, const TUsed&) { return Px(s, (s.*border).Width); };
      t[L"border-" + side + L"-style"] = [border](S s, const TUsed&) { return Keyword(kBorderStyle, (s.*border).Style); };
      t[L"border-" + side + L"-color"] = [border](S s, const TUsed&) { return Color((s.*border).Color); };
      t[L"border-" + side] = [border](S s, const TUsed&) { return Border(s, s.*border); };
    }
    t[L"margin"] = [](S s, const TUsed& u) { return AllSides(s, u, kMargin); };
    t[L"padding"] = [](S s, const TUsed& u) { return AllSides(s, u, kPadding); };
    t[L"border-width"] = [](S s, const TUsed&) { return BorderSides(s, [&s](const TBorderSide& b) { return Px(s, b.Width); }); };
    t[L"border-style"] = [](S s, const TUsed&) {
      return BorderSides(s, [](const TBorderSide& b) { return Keyword(kBorderStyle, b.Style); });
    };
    t[L"border-color"] = [](S s, const TUsed&) { return BorderSides(s, [](const TBorderSide& b) { return Color(b.Color); }); };
    // The shorthand can describe just one border for all four sides. When the sides differ in
    // width, style or colour, no single text would be true, so the answer is empty.
    t[L"border"] = [](S s, const TUsed&) {
      const bool same = s.BorderTop == s.BorderRight && s.BorderTop == s.BorderBottom && s.BorderTop == s.BorderLeft;
      return same ? Border(s, s.BorderTop) : L"";
    };
    t[L"box-sizing"] = [](S s, const TUsed&) { return Keyword(kBoxSizing, s.BoxSizing); };
    t[L"overflow-x"] = [](S s, const TUsed&) { return Keyword(kOverflow, s.OverflowX); };
    t[L"overflow-y"] = [](S s, const TUsed&) { return Keyword(kOverflow, s.OverflowY); };
    // One word stands for both axes when they agree; otherwise x comes first, as in "hidden auto".
    t[L"overflow"] = [](S s, const TUsed&) {
      const std::wstring x = Keyword(kOverflow, s.OverflowX), y = Keyword(kOverflow, s.OverflowY);
      return x == y ? x : x + L" " + y;
    };
    t[L"visibility"] = [](S s, const TUsed&) { return Keyword(kVisibility, s.Visibility); };
    t[L"opacity"] = [](S s, const TUsed&) { return Number(s.Opacity); };
    t[L"outline-width"] = [](S s, const TUsed&) { return Px(s, s.Outline.Width); };
    t[L"outline-style"] = [](S s, const TUsed&) { return Keyword(kBorderStyle, s.Outline.Style); };
    t[L"outline-color"] = [](S s, const TUsed&) { return Color(s.Outline.Color); };
    // Colour, style, width: the reverse of the order used for a border.
    t[L"outline"] = [](S s, const TUsed&) {
      return Color(s.Outline.Color) + L" " + Keyword(kBorderStyle, s.Outline.Style) + L" " + Px(s, s.Outline.Width);
    };
    t[L"cursor"] = [](S s, const TUsed&) { return Keyword(kCursor, s.Cursor); };
    t[L"color"] = [](S s, const TUsed&) { return Color(s.Color); };
    t[L"background-color"] = [](S s, const TUsed&) { return Color(s.BackgroundColor); };
    t[L"background-image"] = [](S s, const TUsed&) { return BackgroundImage(s); };
    t[L"font-family"] = [](S s, const TUsed&) { return FontFamily(s.FontFamily); };
    t[L"font-size"] = [](S s, const TUsed&) { return Px(s, s.FontSize); };
    t[L"font-weight"] = [](S s, const TUsed&) { return std::to_wstring(s.FontWeight); };
    t[L"font-style"] = [](S s, const TUsed&) { return Keyword(kFontStyle, s.FontStyle); };
    t[L"font-variant"] = [](S s, const TUsed&) { return std::wstring(s.SmallCaps ? L"small-caps" : L"normal"); };
    t[L"font"] = [](S s, const TUsed&) { return Font(s); };
    t[L"line-height"] = [](S s, const TUsed&) { return LineHeight(s); };
    t[L"text-align"] = [](S s, const TUsed&) { return Keyword(kTextAlign, s.TextAlign); };
    t[L"text-indent"] = [](S s, const TUsed&) { return Length(s, s.TextIndent); };
    t[L"text-decoration-line"] = [](S s, const TUsed&) { return DecorationLine(s.TextDecoration); };
    t[L"text-decoration-color"] = [](S s, const TUsed&) { return Color(s.TextDecorationColor); };
    // The style holds no decoration style, so "solid" is a fixed part of the text. With no lines
    // set the answer starts with "none solid".
    t[L"text-decoration"] = [](S s, const TUsed&) {
      return DecorationLine(s.TextDecoration) + L" solid " + Color(s.TextDecorationColor);
    };
    t[L"text-transform"] = [](S s, const TUsed&) { return Keyword(kTextTransform, s.TextTransform); };
    // Zero spacing is written as the keyword here, while word-spacing below writes it as "0px".
    t[L"letter-spacing"] = [](S s, const TUsed&) { return s.LetterSpacing == 0 ? L"normal" : Px(s, s.LetterSpacing); };
    t[L"word-spacing"] = [](S s, const TUsed&) { return Px(s, s.WordSpacing); };
    t[L"white-space"] = [](S s, const TUsed&) { return Keyword(kWhiteSpace, s.WhiteSpace); };
    t[L"word-break"] = [](S s, const TUsed&) { return Keyword(kWordBreak, s.WordBreak); };
    t[L"overflow-wrap"] = [](S s, const TUsed&) { return Keyword(kOverflowWrap, s.OverflowWrap); };
    // Copies the serializer, so the overflow-wrap entry must be set before this line. In the other
    // order the lookup would create an empty function, and calling its copy throws.
    t[L"word-wrap"] = t[L"overflow-wrap"];
    t[L"vertical-align"] = [](S s, const TUsed&) {
      return s.VerticalAlign.Kind == TVerticalAlign::TKind::Length ? Length(s, s.VerticalAlign.Length)
                                                                   : Keyword(kVerticalAlign, s.VerticalAlign.Kind);
    };
    t[L"direction"] = [](S s, const TUsed&) { return Keyword(kDirection, s.Direction); };
    t[L"list-style-type"] = [](S s, const TUsed&) { return Keyword(kListStyleType, s.ListStyleType); };
    t[L"list-style-position"] = [](S s, const TUsed&) { return Keyword(kListStylePosition, s.ListStylePosition); };
    t[L"list-style-image"] = [](S s, const TUsed&) {
      return s.ListStyleImage.empty() ? std::wstring(L"none") : L"url(\"" + s.ListStyleImage + L"\")";
    };
    t[L"border-collapse"] = [](S s, const TUsed&) { return std::wstring(s.BorderCollapse ? L"collapse" : L"separate"); };
    // A single value stands for both directions when they are equal; otherwise the horizontal one
    // comes first.
    t[L"border-spacing"] = [](S s, const TUsed&) {
      return s.BorderSpacingX == s.BorderSpacingY ? Px(s, s.BorderSpacingX) : Px(s, s.BorderSpacingX) + L" " + Px(s, s.BorderSpacingY);
    };
    t[L"table-layout"] = [](S s, const TUsed&) { return Keyword(kTableLayout, s.TableLayout); };
    t[L"caption-side"] = [](S s, const TUsed&) { return Keyword(kCaptionSide, s.CaptionSide); };
    t[L"empty-cells"] = [](S s, const TUsed&) { return std::wstring(s.EmptyCellsHidden ? L"hide" : L"show"); };
    t[L"flex-direction"] = [](S s, const TUsed&) { return Keyword(kFlexDirection, s.FlexDirection); };
    t[L"flex-wrap"] = [](S s, const TUsed&) { return Keyword(kFlexWrap, s.FlexWrap); };
    t[L"flex-grow"] = [](S s, const TUsed&) { return Number(s.FlexGrow); };
    t[L"flex-shrink"] = [](S s, const TUsed&) { return Number(s.FlexShrink); };
    // A basis of "content" is held as the MaxContent kind, so it has to be caught before Length,
    // which would write "max-content".
    t[L"flex-basis"] = [](S s, const TUsed&) {
      return s.FlexBasis.Kind == TLength::TKind::MaxContent ? std::wstring(L"content") : Length(s, s.FlexBasis);
    };
    t[L"order"] = [](S s, const TUsed&) { return std::to_wstring(s.Order); };
    t[L"justify-content"] = [](S s, const TUsed&) { return Keyword(kAlign, s.JustifyContent); };
    t[L"align-items"] = [](S s, const TUsed&) { return Keyword(kAlign, s.AlignItems); };
    t[L"align-self"] = [](S s, const TUsed&) { return Keyword(kAlign, s.AlignSelf); };
    t[L"align-content"] = [](S s, const TUsed&) { return Keyword(kAlign, s.AlignContent); };
    // For a gap the Auto kind stands for the initial value, whose CSS name is "normal".
    t[L"row-gap"] = [](S s, const TUsed&) { return Length(s, s.RowGap, L"normal"); };
    t[L"column-gap"] = [](S s, const TUsed&) { return Length(s, s.ColumnGap, L"normal"); };
    return t;
  }();
  return table;
}

}  // namespace

std::wstring ComputedValue(const TComputedStyle& style, std::wstring_view property, const std::optional<TUsedBox>& used) {
  const auto& table = Serializers();
  // The match is exact and case counts, so the caller has to pass the name in lower case and with
  // hyphens: "font-size" is found, "Font-Size" and "fontSize" are not.
  auto found = table.find(property);
  return found == table.end() ? L"" : found->second(style, used);
}

}  // namespace style
