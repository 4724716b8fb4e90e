// Reading CSS values out of component values, computed on the spot: lengths with every unit
// and calc()/min()/max()/clamp(), numbers, integers and keywords. Values are clamped to sane
// ranges, so that no input can hand later stages an overflowing or non-finite number.
#pragma once
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/css/Syntax.h"
#include "runtime/css/Tokenizer.h"
#include "runtime/style/ComputedStyle.h"

namespace style {

// The measures of the face a style's font selects that ex and ch are, per pixel of its size:
// the x-height and the advance of "0". The fonts are not style's to know; the text measure
// answers for them.
class TFontRatios {
public:
  virtual ~TFontRatios() = default;
  virtual float XHeight(const TComputedStyle& style) = 0;
  virtual float ZeroAdvance(const TComputedStyle& style) = 0;
};

// What relative units refer to where a value is computed.
struct TUnits {
  float FontSize = 16;      // 1em (for font-size itself: the parent's)
  float RootFontSize = 16;  // 1rem
  float ViewportWidth = 0, ViewportHeight = 0;
  bool UnitlessPixels = false;  // quirks mode: a length may be a bare number of pixels
  // Device pixels per CSS pixel, the page's zoom: absolute lengths become that many pixels,
  // and the ones relative to fonts and the viewport follow from those.
  float Zoom = 1;
  // ex and ch: of Face's font, asked of Fonts; half an em without them.
  TFontRatios* Fonts = nullptr;
  const TComputedStyle* Face = nullptr;
};

constexpr float kMaxPixels = 1e7f;    // beyond any page; sums of a few still fit an int
constexpr float kMaxPercent = 1e5f;

// A cursor over a declaration's value that steps over white space.
class TValueReader {
public:
  explicit TValueReader(std::span<const css::TComponentValue> values) : FValues(values) {}
  bool AtEnd();
  const css::TComponentValue* Peek();
  const css::TComponentValue* Take();
  // Takes the next value when it is this identifier (ASCII case-insensitive).
  bool TakeIdent(std::wstring_view ident);
  // Takes the next value when it is this delimiter, a comma (',') or a colon (':').
  bool TakeDelim(wchar_t delim);
  size_t Position() const { return FIndex; }
  void Rewind(size_t position) { FIndex = position; }

private:
  void SkipSpace();
  std::span<const css::TComponentValue> FValues;
  size_t FIndex = 0;
};

using css::EqualsIgnoringCase;
bool IsIdent(const css::TComponentValue& value, std::wstring_view ident);
bool IsFunction(const css::TComponentValue& value, std::wstring_view name);
// The comma-separated parts of a list of component values (white space kept).
std::vector<std::span<const css::TComponentValue>> SplitAtCommas(std::span<const css::TComponentValue> values);

enum TLengthFlags : unsigned {
  AllowPercent = 1, AllowNegative = 2, AllowAuto = 4, AllowNone = 8, AllowIntrinsic = 16,
};
std::optional<TLength> ReadLength(TValueReader& reader, const TUnits& units, unsigned flags);
// A length without percentages, in pixels.
std::optional<float> ReadPixels(TValueReader& reader, const TUnits& units, bool allowNegative);
std::optional<float> ReadNumber(TValueReader& reader, bool allowNegative);
std::optional<int> ReadInteger(TValueReader& reader);

// Keyword tables: the first entry whose name matches the next identifier.
template <typename T>
using TKeywords = std::vector<std::pair<std::wstring_view, T>>;
template <typename T>
std::optional<T> ReadKeyword(TValueReader& reader, const TKeywords<T>& keywords) {
  const css::TComponentValue* value = reader.Peek();
  if (!value) return std::nullopt;
  for (const auto& [name, result] : keywords)
    if (IsIdent(*value, name)) {
      reader.Take();
      return result;
    }
  return std::nullopt;
}

}  // namespace style
