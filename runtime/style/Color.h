// CSS colours: the named and system colours, hex notations and the rgb()/hsl() functions in
// both their comma and space forms. currentColor is told apart so that the caller can put in
// the element's own colour.
#pragma once
#include <optional>
#include <string_view>

#include "runtime/style/ComputedStyle.h"
#include "runtime/style/Values.h"

namespace style {

struct TColorValue {
  TColor Color;
  bool IsCurrentColor = false;
  TColor Or(TColor current) const { return IsCurrentColor ? current : Color; }
};

std::optional<TColorValue> ReadColor(TValueReader& reader);
// A colour name or hex digits without "#", as legacy HTML attributes give them ("red", "ff0000").
std::optional<TColor> NamedColor(std::wstring_view name);
std::optional<TColor> HexColor(std::wstring_view digits);

}  // namespace style
