/*
 * Turns the next component value of a declaration into a colour. ReadColor picks the notation and
 * hands the text or the function to NamedColor, HexColor, Rgb or Hsl; an empty result from any of
 * them means the value is no valid colour. The two function forms share ReadArguments, which reads
 * the function's children with a reader of its own, so the caller's reader moves only once a
 * colour is known. Out-of-range components are clamped rather than refused. The only shared data
 * are two constant tables, which have to stay sorted.
 */
#include "runtime/style/Color.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace style {

using css::TComponentValue;
using TTokenKind = css::TToken::TKind;

namespace {

// Name must be lower case, since Find lowers only the name it looks up. Rgb is 0xRRGGBB, with no
// room for an alpha.
struct TNamed {
  std::wstring_view Name;
  uint32_t Rgb;
};

// The named colours of CSS Color 4, sorted for a binary search.
constexpr TNamed kNamed[] = {
    {L"aliceblue", 0xf0f8ff},
    {L"antiquewhite", 0xfaebd7},
    {L"aqua", 0x00ffff},
    {L"aquamarine", 0x7fffd4},
    {L"azure", 0xf0ffff},
    {L"beige", 0xf5f5dc},
    {L"bisque", 0xffe4c4},
    {L"black", 0x000000},
    {L"blanchedalmond", 0xffebcd},
    {L"blue", 0x0000ff},
    {L"blueviolet", 0x8a2be2},
    {L"brown", 0xa52a2a},
    {L"burlywood", 0xdeb887},
    {L"cadetblue", 0x5f9ea0},
    {L"chartreuse", 0x7fff00},
    {L"chocolate", 0xd2691e},
    {L"coral", 0xff7f50},
    {L"cornflowerblue", 0x6495ed},
    {L"cornsilk", 0xfff8dc},
    {L"crimson", 0xdc143c},
    {L"cyan", 0x00ffff},
    {L"darkblue", 0x00008b},
    {L"darkcyan", 0x008b8b},
    {L"darkgoldenrod", 0xb8860b},
    {L"darkgray", 0xa9a9a9},
    {L"darkgreen", 0x006400},
    {L"darkgrey", 0xa9a9a9},
    {L"darkkhaki", 0xbdb76b},
    {L"darkmagenta", 0x8b008b},
    {L"darkolivegreen", 0x556b2f},
    {L"darkorange", 0xff8c00},
    {L"darkorchid", 0x9932cc},
    {L"darkred", 0x8b0000},
    {L"darksalmon", 0xe9967a},
    {L"darkseagreen", 0x8fbc8f},
    {L"darkslateblue", 0x483d8b},
    {L"darkslategray", 0x2f4f4f},
    {L"darkslategrey", 0x2f4f4f},
    {L"darkturquoise", 0x00ced1},
    {L"darkviolet", 0x9400d3},
    {L"deeppink", 0xff1493},
    {L"deepskyblue", 0x00bfff},
    {L"dimgray", 0x696969},
    {L"dimgrey", 0x696969},
    {L"dodgerblue", 0x1e90ff},
    {L"firebrick", 0xb22222},
    {L"floralwhite", 0xfffaf0},
    {L"forestgreen", 0x228b22},
    {L"fuchsia", 0xff00ff},
    {L"gainsboro", 0xdcdcdc},
    {L"ghostwhite", 0xf8f8ff},
    {L"gold", 0xffd700},
    {L"goldenrod", 0xdaa520},
    {L"gray", 0x808080},
    {L"green", 0x008000},
    {L"greenyellow", 0xadff2f},
    {L"grey", 0x808080},
    {L"honeydew", 0xf0fff0},
    {L"hotpink", 0xff69b4},
    {L"indianred", 0xcd5c5c},
    {L"indigo", 0x4b0082},
    {L"ivory", 0xfffff0},
    {L"khaki", 0xf0e68c},
    {L"lavender", 0xe6e6fa},
    {L"lavenderblush", 0xfff0f5},
    {L"lawngreen", 0x7cfc00},
    {L"lemonchiffon", 0xfffacd},
    {L"lightblue", 0xadd8e6},
    {L"lightcoral", 0xf08080},
    {L"lightcyan", 0xe0ffff},
    {L"lightgoldenrodyellow", 0xfafad2},
    {L"lightgray", 0xd3d3d3},
    {L"lightgreen", 0x90ee90},
    {L"lightgrey", 0xd3d3d3},
    {L"lightpink", 0xffb6c1},
    {L"lightsalmon", 0xffa07a},
    {L"lightseagreen", 0x20b2aa},
    {L"lightskyblue", 0x87cefa},
    {L"lightslategray", 0x778899},
    {L"lightslategrey", 0x778899},
    {L"lightsteelblue", 0xb0c4de},
    {L"lightyellow", 0xffffe0},
    {L"lime", 0x00ff00},
    {L"limegreen", 0x32cd32},
    {L"linen", 0xfaf0e6},
    {L"magenta", 0xff00ff},
    {L"maroon", 0x800000},
    {L"mediumaquamarine", 0x66cdaa},
    {L"mediumblue", 0x0000cd},
    {L"mediumorchid", 0xba55d3},
    {L"mediumpurple", 0x9370db},
    {L"mediumseagreen", 0x3cb371},
    {L"mediumslateblue", 0x7b68ee},
    {L"mediumspringgreen", 0x00fa9a},
    {L"mediumturquoise", 0x48d1cc},
    {L"mediumvioletred", 0xc71585},
    {L"midnightblue", 0x191970},
    {L"mintcream", 0xf5fffa},
    {L"mistyrose", 0xffe4e1},
    {L"moccasin", 0xffe4b5},
    {L"navajowhite", 0xffdead},
    {L"navy", 0x000080},
    {L"oldlace", 0xfdf5e6},
    {L"olive", 0x808000},
    {L"olivedrab", 0x6b8e23},
    {L"orange", 0xffa500},
    {L"orangered", 0xff4500},
    {L"orchid", 0xda70d6},
    {L"palegoldenrod", 0xeee8aa},
    {L"palegreen", 0x98fb98},
    {L"paleturquoise", 0xafeeee},
    {L"palevioletred", 0xdb7093},
    {L"papayawhip", 0xffefd5},
    {L"peachpuff", 0xffdab9},
    {L"peru", 0xcd853f},
    {L"pink", 0xffc0cb},
    {L"plum", 0xdda0dd},
    {L"powderblue", 0xb0e0e6},
    {L"purple", 0x800080},
    {L"rebeccapurple", 0x663399},
    {L"red", 0xff0000},
    {L"rosybrown", 0xbc8f8f},
    {L"royalblue", 0x4169e1},
    {L"saddlebrown", 0x8b4513},
    {L"salmon", 0xfa8072},
    {L"sandybrown", 0xf4a460},
    {L"seagreen", 0x2e8b57},
    {L"seashell", 0xfff5ee},
    {L"sienna", 0xa0522d},
    {L"silver", 0xc0c0c0},
    {L"skyblue", 0x87ceeb},
    {L"slateblue", 0x6a5acd},
    {L"slategray", 0x708090},
    {L"slategrey", 0x708090},
    {L"snow", 0xfffafa},
    {L"springgreen", 0x00ff7f},
    {L"steelblue", 0x4682b4},
    {L"tan", 0xd2b48c},
    {L"teal", 0x008080},
    {L"thistle", 0xd8bfd8},
    {L"tomato", 0xff6347},
    {L"turquoise", 0x40e0d0},
    {L"violet", 0xee82ee},
    {L"wheat", 0xf5deb3},
    {L"white", 0xffffff},
    {L"whitesmoke", 0xf5f5f5},
    {L"yellow", 0xffff00},
    {L"yellowgreen", 0x9acd32},
};

// The system colours pages ask for, with the values of a default light theme.
constexpr TNamed kSystem[] = {
    {L"activeborder", 0xb4b4b4}, {L"activecaption", 0x99b4d1}, {L"activetext", 0xff0000},
    {L"appworkspace", 0xababab}, {L"background", 0x000000}, {L"buttonborder", 0x767676},
    {L"buttonface", 0xf0f0f0}, {L"buttonhighlight", 0xffffff}, {L"buttonshadow", 0xa0a0a0},
    {L"buttontext", 0x000000}, {L"canvas", 0xffffff}, {L"canvastext", 0x000000},
    {L"captiontext", 0x000000}, {L"field", 0xffffff}, {L"fieldtext", 0x000000},
    {L"graytext", 0x6d6d6d}, {L"highlight", 0x0078d7}, {L"highlighttext", 0xffffff},
    {L"inactiveborder", 0xf4f7fc}, {L"inactivecaption", 0xbfcddb}, {L"inactivecaptiontext", 0x000000},
    {L"infobackground", 0xffffe1}, {L"infotext", 0x000000}, {L"linktext", 0x0000ee},
    {L"mark", 0xffff00}, {L"marktext", 0x000000}, {L"menu", 0xf0f0f0}, {L"menutext", 0x000000},
    {L"scrollbar", 0xc8c8c8}, {L"threeddarkshadow", 0x696969}, {L"threedface", 0xf0f0f0},
    {L"threedhighlight", 0xffffff}, {L"threedlightshadow", 0xe3e3e3}, {L"threedshadow", 0xa0a0a0},
    {L"visitedtext", 0x551a8b}, {L"window", 0xffffff}, {L"windowframe", 0x646464},
    {L"windowtext", 0x000000},
};

// Each cast keeps the low eight bits of the shifted value: 0xff7f50 gives 255, 127, 80. The result
// is opaque.
TColor FromRgb(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

// Both tables work here only while their entries are in ascending order; an entry out of place
// could be missed by the search.
std::optional<TColor> Find(std::span<const TNamed> table, std::wstring_view name) {
  std::wstring lower = css::LowerAscii(name);
  auto found = std::lower_bound(table.begin(), table.end(), lower,
                                [](const TNamed& entry, const std::wstring& key) { return entry.Name < key; });
  // lower_bound gives the first entry not less than the key, which may be a mere neighbour: "blu"
  // lands on "blue", so the names still have to be compared.
  if (found == table.end() || found->Name != lower) return std::nullopt;
  return FromRgb(found->Rgb);
}

// The value 0 to 15 of a hex digit in either case, or -1 for any other character, which HexColor
// tests for.
int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

// Clamping comes before the cast, so 300 becomes 255 instead of wrapping round. Halves round up
// here: 127.5 becomes 128.
uint8_t Channel(double value) { return static_cast<uint8_t>(std::lround(std::clamp(value, 0.0, 255.0))); }

// One argument of rgb()/hsl(): a number, a percentage (of full) or, for hues, an angle in degrees.
struct TArgument {
  // As written for a percentage (50 for 50%), in degrees for a hue.
  double Number = 0;
  bool IsPercent = false;
};

// Reads one argument and steps past it. An empty result makes ReadArguments refuse the whole
// function, so the reader's place after a failure does not matter.
std::optional<TArgument> ReadArgument(TValueReader& reader, bool isHue) {
  const TComponentValue* value = reader.Peek();
  if (!value) return std::nullopt;
  if (IsIdent(*value, L"none")) {  // CSS Color 4: a missing component counts as zero
    reader.Take();
    return TArgument{};
  }
  // A function in place of a literal is tried as a number first. The failed try may have moved the
  // reader, so it is rewound before the second try as a percentage. A result with a pixel part,
  // such as 10% + 5px, is not a percentage and is refused.
  if (value->Kind == TComponentValue::TKind::Function) {
    size_t start = reader.Position();
    if (std::optional<float> number = ReadNumber(reader, true)) return TArgument{*number, false};
    reader.Rewind(start);
    std::optional<TLength> percent = ReadLength(reader, TUnits{}, AllowPercent | AllowNegative);
    if (!percent || percent->Px != 0) return std::nullopt;
    return TArgument{percent->Percent, true};
  }
  if (value->Kind != TComponentValue::TKind::Token) return std::nullopt;
  const css::TToken& token = value->Token;
  // A number that is not finite counts as 0, so the arithmetic that follows never meets an
  // infinity or NaN from a token.
  TArgument argument{std::isfinite(token.Number) ? token.Number : 0, false};
  if (token.Kind == TTokenKind::Percentage) {
    argument.IsPercent = true;
  } else if (token.Kind == TTokenKind::Dimension && isHue) {
    // Angles are brought to degrees: 100grad is 90, 0.25turn is 90. A unit other than these four
    // is refused, and outside a hue a dimension falls through to the refusal below.
    if (EqualsIgnoringCase(token.Text, L"rad")) argument.Number *= 180 / 3.14159265358979;
    else if (EqualsIgnoringCase(token.Text, L"grad")) argument.Number *= 0.9;
    else if (EqualsIgnoringCase(token.Text, L"turn")) argument.Number *= 360;
    else if (!EqualsIgnoringCase(token.Text, L"deg")) return std::nullopt;
  } else if (token.Kind != TTokenKind::Number) {
    return std::nullopt;
  }
  reader.Take();
  return argument;
}

// The arguments of a colour function in the comma form "a, b, c[, alpha]" or the space form
// "a b c[ / alpha]". Alpha is 1 when not given.
std::optional<std::vector<TArgument>> ReadArguments(const TComponentValue& function, bool hueFirst) {
  // This reader covers only the function's children; the caller's reader still stands before the
  // function.
  TValueReader reader(function.Children);
  std::vector<TArgument> arguments;
  bool commas = false;
  for (int i = 0; i < 3; ++i) {
    // Whether a comma follows the first argument settles the form for the rest. After "1, 2" a
    // missing comma is refused here; in "1 2, 3" the comma is left for ReadArgument, which refuses
    // it.
    if (i == 1) commas = reader.TakeDelim(L',');
    else if (i == 2 && commas && !reader.TakeDelim(L',')) return std::nullopt;
    std::optional<TArgument> argument = ReadArgument(reader, hueFirst && i == 0);
    if (!argument) return std::nullopt;
    arguments.push_back(*argument);
  }
  TArgument alpha{1, false};
  // The alpha separator has to match the form: a comma after commas, a slash after spaces. The
  // other one stays unread and fails the AtEnd test.
  if (commas ? reader.TakeDelim(L',') : reader.TakeDelim(L'/')) {
    std::optional<TArgument> argument = ReadArgument(reader, false);
    if (!argument) return std::nullopt;
    alpha = *argument;
  }
  if (!reader.AtEnd()) return std::nullopt;
  // Success therefore gives exactly four arguments, which lets Rgb and Hsl index 0 to 3 unchecked.
  arguments.push_back(alpha);
  return arguments;
}

// 0.5 and 50% both give 127.5, rounded to 128.
uint8_t Alpha(const TArgument& alpha) { return Channel((alpha.IsPercent ? alpha.Number / 100 : alpha.Number) * 255); }

// Each channel is scaled by its own unit, so a plain number is taken as 0 to 255 while 50% becomes
// 127.5 and then 128.
std::optional<TColor> Rgb(const TComponentValue& function) {
  std::optional<std::vector<TArgument>> arguments = ReadArguments(function, false);
  if (!arguments) return std::nullopt;
  auto channel = [](const TArgument& a) { return Channel(a.IsPercent ? a.Number / 100 * 255 : a.Number); };
  const auto& a = *arguments;
  return TColor{channel(a[0]), channel(a[1]), channel(a[2]), Alpha(a[3])};
}

// For hue 120, saturation 100% and lightness 50%, amount is 0.5. Then f(0) has k = 4 and gives 0,
// f(8) has k = 0 and gives 1, f(4) has k = 8 and gives 0: pure green.
std::optional<TColor> Hsl(const TComponentValue& function) {
  std::optional<std::vector<TArgument>> arguments = ReadArguments(function, true);
  if (!arguments) return std::nullopt;
  const auto& a = *arguments;
  // fmod keeps the sign of its first operand, so -90 stays -90 and needs the added turn to become
  // 270; 450 becomes 90.
  double hue = std::fmod(a[0].Number, 360);
  if (hue < 0) hue += 360;
  // IsPercent is not consulted, so 50 and 50% mean the same for saturation and lightness.
  double saturation = std::clamp(a[1].Number / 100, 0.0, 1.0);
  double lightness = std::clamp(a[2].Number / 100, 0.0, 1.0);
  // CSS Color 4's hslToRgb.
  auto f = [&](double n) {
    double k = std::fmod(n + hue / 30, 12);
    // At lightness 0 or 1 this is 0, so the result is black or white whatever the hue. It never
    // exceeds the distance to either end, which keeps f within 0 to 1.
    double amount = saturation * std::min(lightness, 1 - lightness);
    return lightness - amount * std::max(-1.0, std::min({k - 3, 9 - k, 1.0}));
  };
  return TColor{Channel(f(0) * 255), Channel(f(8) * 255), Channel(f(4) * 255), Alpha(a[3])};
}

}  // namespace

// "transparent" is tested apart because the tables hold no alpha and Find returns opaque colours.
std::optional<TColor> NamedColor(std::wstring_view name) {
  if (EqualsIgnoringCase(name, L"transparent")) return kTransparent;
  if (std::optional<TColor> color = Find(kNamed, name)) return color;
  return Find(kSystem, name);
}

std::optional<TColor> HexColor(std::wstring_view digits) {
  size_t n = digits.size();
  // This also bounds the loop below to the eight slots of values, and refuses an empty string.
  if (n != 3 && n != 4 && n != 6 && n != 8) return std::nullopt;
  int values[8] = {};
  for (size_t i = 0; i < n; ++i)
    if ((values[i] = HexDigit(digits[i])) < 0) return std::nullopt;
  if (n <= 4) {
    // A single digit stands for itself doubled: 0xa * 17 is 170, or 0xaa, and 0xf gives 255.
    auto at = [&](size_t i) { return static_cast<uint8_t>(values[i] * 17); };
    return TColor{at(0), at(1), at(2), n == 4 ? at(3) : uint8_t{255}};
  }
  // Two digits make one channel, so "80" gives 8 * 16 + 0 = 128.
  auto at = [&](size_t i) { return static_cast<uint8_t>(values[2 * i] * 16 + values[2 * i + 1]); };
  return TColor{at(0), at(1), at(2), n == 8 ? at(3) : uint8_t{255}};
}

// On failure the reader has not moved, so the caller can try the same value as something else.
std::optional<TColorValue> ReadColor(TValueReader& reader) {
  const TComponentValue* value = reader.Peek();
  if (!value) return std::nullopt;
  std::optional<TColor> color;
  // The colour is left at its default with the flag set; the caller supplies the real one through
  // TColorValue::Or.
  if (IsIdent(*value, L"currentcolor")) {
    reader.Take();
    return TColorValue{{}, true};
  }
  if (value->Kind == TComponentValue::TKind::Token && value->Token.Kind == TTokenKind::Ident)
    color = NamedColor(value->Token.Text);
  else if (value->Kind == TComponentValue::TKind::Token && value->Token.Kind == TTokenKind::Hash)
    color = HexColor(value->Token.Text);
  else if (IsFunction(*value, L"rgb") || IsFunction(*value, L"rgba"))
    color = Rgb(*value);
  else if (IsFunction(*value, L"hsl") || IsFunction(*value, L"hsla"))
    color = Hsl(*value);
  if (!color) return std::nullopt;
  // A function is one component value together with its arguments, so a single Take steps over any
  // of the notations.
  reader.Take();
  return TColorValue{*color, false};
}

}  // namespace style
