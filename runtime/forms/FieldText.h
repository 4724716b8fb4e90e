// Where a text field's text lies in its box: the font it is set in, its lines (a textarea
// breaks its text at line breaks and wraps it at its content width; a single-line field has
// one line, centred in its height), where each offset of the text is and which offset lies
// under a point, with the field's scroll position applied. Password fields show a bullet for
// every character.
#pragma once
#include <string>
#include <vector>

#include "runtime/forms/FormState.h"
#include "runtime/layout/Box.h"

namespace forms {

class TFieldText {
public:
  TFieldText(const layout::TBox& box, const TControlState& state, layout::TTextMeasure& measure);

  struct TLine {
    size_t Start = 0, End = 0;  // offsets; End before the line break or the wrapping space's end
    float Top = 0;              // page y, scrolled
  };
  layout::TFontId Font() const { return FFont; }
  float Ascent() const { return FAscent; }
  float LineHeight() const { return FLineHeight; }
  const std::wstring& Shown() const { return FShown; }
  const std::vector<TLine>& Lines() const { return FLines; }
  const layout::TRect& Content() const { return FContent; }

  size_t LineOf(size_t offset) const;
  float XOf(size_t offset) const;  // page x, scrolled
  size_t OffsetAt(float x, float y) const;
  // The scroll position that shows the caret, as fields scroll to it after every move.
  void ScrollToCaret(TControlState& state) const;

private:
  float Width(size_t start, size_t end) const;

  layout::TTextMeasure& FMeasure;
  layout::TFontId FFont = 0;
  float FAscent = 0, FLineHeight = 0;
  std::wstring FShown;
  std::vector<TLine> FLines;
  layout::TRect FContent;
  float FScrollX = 0;
};

}  // namespace forms
