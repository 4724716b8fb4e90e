// Whether a media query list (an @media or @import prelude) holds for the screen the engine
// draws on: types screen and all, width, height, aspect-ratio and orientation with their
// min-/max- forms, the preference features as a default light desktop answers them.
#pragma once
#include <span>

#include "runtime/css/Syntax.h"

namespace style {

struct TViewport {
  float Width = 0, Height = 0;
};

// An empty list holds; a query that cannot be read is "not all".
bool MediaMatches(std::span<const css::TComponentValue> queries, const TViewport& viewport);

}  // namespace style
