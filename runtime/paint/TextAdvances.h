// Where a text's glyphs stand: whole-pixel advances per character that add up to where layout
// measured each one (the face's widths with kerning, and any spacing), so that a run does not
// drift from its layout as the font's hinted advances would and eat the space before the next
// piece. The second half of a surrogate pair advances nothing.
#pragma once
#include <string_view>
#include <vector>

#include "runtime/layout/TextMeasure.h"

namespace paint {

std::vector<int> TextAdvances(layout::TTextMeasure& measure, layout::TFontId font, std::wstring_view text,
                              float letterSpacing = 0, float spaceExtra = 0);

}  // namespace paint
