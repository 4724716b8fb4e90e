#include "runtime/paint/ScrollBars.h"

#include <algorithm>

#include "runtime/dom/Node.h"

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

bool OverflowsToViewport(const layout::TBox& box) {
  if (!box.Parent) return true;
  const style::TComputedStyle& root = *box.Parent->Style;
  return !box.Parent->Parent && box.Element && box.Pseudo == style::TPseudo::None && box.Element->IsHtml(L"body") &&
         root.OverflowX == style::TOverflow::Visible && root.OverflowY == style::TOverflow::Visible;
}

std::vector<TScrollBar> ScrollBarsOf(const layout::TBox& box) {
  std::vector<TScrollBar> bars;
  if (!box.IsScrollContainer() || OverflowsToViewport(box)) return bars;
  const layout::TRect padding = box.PaddingBox();
  const bool vertical = Shows(box.Style->OverflowY, box.ScrollHeight, padding.Height);
  const bool horizontal = Shows(box.Style->OverflowX, box.ScrollWidth, padding.Width);
  const float across = std::min(kScrollBarWidth, std::min(padding.Width, padding.Height));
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
    bar.Track = {padding.X, padding.Bottom() - across, padding.Width - (vertical ? across : 0), across};
    auto [start, length] = Thumb(bar.Track.Width, padding.Width, box.ScrollWidth, box.ScrollX);
    if (length > 0) bar.Thumb = {bar.Track.X + start, bar.Track.Y + kThumbInset, length, across - 2 * kThumbInset};
    bars.push_back(bar);
  }
  return bars;
}

}  // namespace paint
