// getComputedStyle's answers: one property of an element's computed style written as CSS
// text the way browsers write resolved values (colours as rgb()/rgba(), lengths in px,
// keywords in lower case); sizes, margins and paddings as used values when layout gave the
// element a box. Lengths are answered in CSS pixels, a zoomed page's divided by its zoom.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "runtime/style/ComputedStyle.h"

namespace style {

struct TUsedSides {
  float Top = 0, Right = 0, Bottom = 0, Left = 0;
};

// The element's first box as laid out, in device pixels as the style's lengths.
struct TUsedBox {
  float Width = 0, Height = 0;  // the content box
  TUsedSides Margin, Padding;
  bool Sized = true;  // false for an inline box, whose width and height are auto
};

// "" for a property this engine does not know.
std::wstring ComputedValue(const TComputedStyle& style, std::wstring_view property, const std::optional<TUsedBox>& used);

}  // namespace style
