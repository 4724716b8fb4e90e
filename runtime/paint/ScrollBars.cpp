#include "runtime/paint/ScrollBars.h"

#include <algorithm>

namespace paint {

namespace {

constexpr float kMinThumb = 18;   // a thumb stays long enough to grab
constexpr float kThumbInset = 3;  // between the thumb's long sides and the track's

bool Shows(style::TOverflow overflow, float content, float box) {
  return overflow == style::TOverflow::Scroll || (overflow == style::TOverflow::Auto && content > box + 0.5f);
}

// The thumb along one axis: start and length within the track, from how much is in view.
std::pair<float, float> Thumb(float trackLength, float view, float content, float scrolled) {
  if (content <= view + 0.5f || trackLength < kMinThumb) return {0, 0};
  const float length = std::clamp(trackLength * view / content, kMinThumb, trackLength);
  return {(trackLength - length) * std::clamp(scrolled / (content - view), 0.f, 1.f), length};
}

}  // namespace

std::vector<TScrollBar> ScrollBarsOf(const layout::TBox& box) {
  std::vector<TScrollBar> bars;
  if (!box.IsScrollContainer()) return bars;
  // Layout gave the vertical bar its room; what is left of the padding box is the view.
  const layout::TRect padding = box.PaddingBox();
  const bool vertical = box.ScrollbarWidth > 0;
  const float viewWidth = padding.Width - box.ScrollbarWidth;
  // Layout measures the content from the whole padding box, the vertical bar's room included.
  const bool horizontal = Shows(box.Style->OverflowX, box.ScrollWidth, padding.Width);
  const float across = std::min(layout::kScrollbarWidth, std::min(padding.Width, padding.Height));
  if (across <= 0) return bars;
  if (vertical) {
    TScrollBar bar;
    bar.Track = {padding.Right() - across, padding.Y, across, padding.Height - (horizontal ? across : 0)};
    auto [start, length] = Thumb(bar.Track.Height, padding.Height, box.ScrollHeight, box.ScrollY);
    if (length > 0) bar.Thumb = {bar.Track.X + kThumbInset, bar.Track.Y + start, across - 2 * kThumbInset, length};
    bars.push_back(bar);
  }
  if (horizontal) {
    TScrollBar bar;
    bar.Vertical = false;
    bar.Track = {padding.X, padding.Bottom() - across, viewWidth, across};
    auto [start, length] = Thumb(bar.Track.Width, viewWidth, box.ScrollWidth, box.ScrollX);
    if (length > 0) bar.Thumb = {bar.Track.X + start, bar.Track.Y + kThumbInset, length, across - 2 * kThumbInset};
    bars.push_back(bar);
  }
  return bars;
}

}  // namespace paint
