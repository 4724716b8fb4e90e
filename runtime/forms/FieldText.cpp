#include "runtime/forms/FieldText.h"

#include <algorithm>
#include <cmath>

namespace forms {

TFieldText::TFieldText(const layout::TBox& box, const TControlState& state, layout::TTextMeasure& measure)
    : FMeasure(measure), FContent(box.ContentBox()), FScrollX(state.ScrollX) {
  FFont = measure.Font(layout::FontOf(*box.Style));
  const layout::TFontMetrics metrics = measure.Metrics(FFont);
  FAscent = metrics.Ascent;
  FLineHeight = metrics.LineSpacing();
  FShown = state.Kind == TControlKind::Password ? std::wstring(state.Edit.Text.size(), L'\u2022') : state.Edit.Text;
  if (state.Kind != TControlKind::TextArea) {
    FLines.push_back({0, FShown.size(), FContent.Y + (FContent.Height - FLineHeight) / 2});
    return;
  }
  // Lines break at line breaks and wrap after the last space that fits, or inside a word
  // longer than the line.
  float top = FContent.Y - state.ScrollY;
  for (size_t start = 0;;) {
    const size_t end = std::min(FShown.find(L'\n', start), FShown.size());
    size_t lineStart = start;
    do {
      size_t fit = lineStart, space = std::wstring::npos;
      float width = 0;
      while (fit < end) {
        const float next = width + measure.Advance(FFont, std::wstring_view(FShown).substr(fit, 1));
        if (next > FContent.Width && fit > lineStart) break;
        if (FShown[fit] == L' ') space = fit;
        width = next;
        ++fit;
      }
      size_t lineEnd = fit, nextStart = fit;
      if (fit < end && space != std::wstring::npos) lineEnd = space, nextStart = space + 1;
      FLines.push_back({lineStart, lineEnd, top});
      top += FLineHeight;
      lineStart = nextStart;
    } while (lineStart < end);
    if (end == FShown.size()) break;
    start = end + 1;
    if (start == FShown.size()) {  // a final line break opens an empty last line
      FLines.push_back({start, start, top});
      break;
    }
  }
}

float TFieldText::Width(size_t start, size_t end) const {
  return end > start ? FMeasure.Advance(FFont, std::wstring_view(FShown).substr(start, end - start)) : 0;
}

size_t TFieldText::LineOf(size_t offset) const {
  for (size_t i = 1; i < FLines.size(); ++i)
    if (offset < FLines[i].Start) return i - 1;
  return FLines.size() - 1;
}

float TFieldText::XOf(size_t offset) const {
  const TLine& line = FLines[LineOf(offset)];
  return FContent.X - FScrollX + Width(line.Start, std::min(offset, line.End));
}

size_t TFieldText::OffsetAt(float x, float y) const {
  size_t index = 0;
  while (index + 1 < FLines.size() && y >= FLines[index + 1].Top) ++index;
  const TLine& line = FLines[index];
  // Offsets lie left to right along a line: the first whose place is past x, found by halving,
  // then the nearer of it and the one before.
  size_t low = line.Start, high = line.End;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (XOf(middle) < x)
      low = middle + 1;
    else
      high = middle;
  }
  if (low > line.Start && x - XOf(low - 1) < XOf(low) - x) --low;
  return low;
}

void TFieldText::ScrollToCaret(TControlState& state) const {
  const size_t caret = state.Edit.Caret;
  if (state.Kind == TControlKind::TextArea) {
    const float top = FLines[LineOf(caret)].Top + state.ScrollY - FContent.Y;
    if (top < state.ScrollY) state.ScrollY = top;
    if (top + FLineHeight > state.ScrollY + FContent.Height) state.ScrollY = top + FLineHeight - FContent.Height;
    return;
  }
  // The caret's place in the unscrolled text, kept inside the content box with a pixel for itself.
  const float x = XOf(caret) + FScrollX - FContent.X;
  if (x < state.ScrollX) state.ScrollX = x;
  if (x + 1 > state.ScrollX + FContent.Width) state.ScrollX = x + 1 - FContent.Width;
  state.ScrollX = std::max(0.f, std::min(state.ScrollX, std::max(0.f, Width(0, FShown.size()) + 1 - FContent.Width)));
}

}  // namespace forms
