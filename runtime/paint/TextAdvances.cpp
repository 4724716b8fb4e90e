/*
 * Rounds the running pen position rather than each width, so rounding errors do not add up along
 * the text.
 */
#include "runtime/paint/TextAdvances.h"

#include <cmath>

namespace paint {

std::vector<int> TextAdvances(layout::TTextMeasure& measure, layout::TFontId font, std::wstring_view text,
                              float letterSpacing, float spaceExtra) {
  std::vector<float> units;
  measure.UnitAdvances(font, text, units);
  std::vector<int> advances(text.size(), 0);
  float pen = 0;
  long placed = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                      text[i + 1] <= 0xDFFF;
    pen += units[i] + (pair ? units[i + 1] : 0) + letterSpacing + (text[i] == L' ' ? spaceExtra : 0);
    const long end = std::lround(pen);
    // Three widths of 5.4 put the pen at 5.4, 10.8 and 16.2, ending at 5, 11 and 16: advances 5, 6
    // and 5.
    advances[i] = static_cast<int>(end - placed);
    placed = end;
    if (pair) ++i;  // its second half advances nothing
  }
  return advances;
}

}  // namespace paint
