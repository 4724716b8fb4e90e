// The narrow interface through which layout gets fonts, their metrics and the advance width of
// text, so that layout names no system type. GdiTextMeasure is the system's implementation;
// tests may stand in a measure of fixed metrics.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace layout {

using TFontId = int;

struct TFontRequest {
  std::vector<std::wstring> Families;  // as the style lists them; generic names lower case
  float Size = 16;                     // em size in CSS pixels
  int Weight = 400;
  bool Italic = false;
  bool operator==(const TFontRequest&) const = default;
};

// Distances from the baseline, in CSS pixels, rounded as browsers round them.
struct TFontMetrics {
  float Ascent = 0;
  float Descent = 0;
  float XHeight = 0;
  float LineGap = 0;
  float AverageCharWidth = 0, MaxCharWidth = 0;  // what form controls are sized by
  float LineSpacing() const { return Ascent + Descent + LineGap; }  // line-height: normal
};

class TTextMeasure {
public:
  virtual ~TTextMeasure() = default;
  // The same request gives the same id for the measure's lifetime.
  virtual TFontId Font(const TFontRequest& request) = 0;
  virtual TFontMetrics Metrics(TFontId font) = 0;
  // The advance of text set in font, without letter- or word-spacing (layout adds those).
  virtual float Advance(TFontId font, std::wstring_view text) = 0;
  // Each UTF-16 unit's share of Advance(text): its own width and its kerning with the next, so
  // that the shares add up to the whole; for painting the glyphs where the text was measured.
  // This default measures pairs; a measure that knows its widths answers in one pass.
  virtual void UnitAdvances(TFontId font, std::wstring_view text, std::vector<float>& advances) {
    advances.assign(text.size(), 0);
    if (text.empty()) return;
    float next = Advance(font, text.substr(text.size() - 1));
    advances.back() = next;
    for (size_t i = text.size() - 1; i-- > 0;) {
      const float own = Advance(font, text.substr(i, 1));
      advances[i] = Advance(font, text.substr(i, 2)) - next;
      next = own;
    }
  }
};

}  // namespace layout
