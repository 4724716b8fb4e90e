// Framesets (the HTML standard's rendering of frameset and frame): the viewport cut into rows
// and columns by the rows and cols attributes (pixels, percentages, shares of the rest), the
// frames and nested framesets taking the cells in order, with borders between them.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "runtime/dom/Node.h"
#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

constexpr float kDefaultBorder = 6;
// Longer lists are cut off here, and the border count in LayoutFrameset is capped by the same
// number.
constexpr size_t kMaxTracks = 1000;

// Track sizes along one axis of the given length, as the attribute lists them (pixels in CSS
// pixels, zoomed).
std::vector<float> Tracks(const std::wstring* list, float length, float zoom) {
  struct TTrack {
    enum class TKind { Pixels, Percent, Share } Kind;
    float Value;
  };
  std::vector<TTrack> tracks;
  if (list) {
    const wchar_t* p = list->c_str();
    while (*p && tracks.size() < kMaxTracks) {
      wchar_t* end = nullptr;
      // When no number is found, wcstod leaves end at p and gives 0: a bare "*" then counts as one
      // share, and unreadable text becomes a track of 0 pixels.
      double value = std::wcstod(p, &end);
      bool number = end != p;
      p = end;
      while (*p == L' ') ++p;
      if (*p == L'%') {
        tracks.push_back({TTrack::TKind::Percent, static_cast<float>(value)});
      } else if (*p == L'*') {
        tracks.push_back({TTrack::TKind::Share, number ? static_cast<float>(value) : 1});
      } else {
        tracks.push_back({TTrack::TKind::Pixels, static_cast<float>(value)});
      }
      while (*p && *p != L',') ++p;
      if (*p == L',') ++p;
    }
  }
  // A missing or empty list gives one track that fills the axis, which also keeps tracks.size() -
  // 1 from wrapping below zero.
  if (tracks.empty()) tracks.push_back({TTrack::TKind::Share, 1});
  std::vector<float> sizes(tracks.size(), 0);
  float left = length, shares = 0;
  for (size_t i = 0; i < tracks.size(); ++i) {
    const TTrack& t = tracks[i];
    float value = std::max(0.f, Clamp(t.Value));
    if (t.Kind == TTrack::TKind::Pixels) sizes[i] = std::floor(value * zoom);
    if (t.Kind == TTrack::TKind::Percent) sizes[i] = std::floor(value * length / 100);
    if (t.Kind == TTrack::TKind::Share) shares += value;
    left -= sizes[i];
  }
  // Shares divide what the others leave; without shares, the last track takes up the difference.
  size_t last = tracks.size() - 1;
  // For a length of 800 at zoom 1, "100,25%,*,2*" fixes 100 and 200, leaving 500 for three shares:
  // 166 and 333 after rounding down. The pixel over goes to the last share, making it 334.
  for (size_t i = 0; i < tracks.size(); ++i)
    if (tracks[i].Kind == TTrack::TKind::Share && shares > 0) {
      sizes[i] = std::floor(std::max(0.f, left) * tracks[i].Value / shares);
      last = i;
    }
  float total = 0;
  for (float s : sizes) total += s;
  // The difference can be negative too: "500,500" in 800 shrinks the last track to 300. It stops
  // at 0, so earlier tracks that are too long by themselves still run past the area.
  sizes[last] = std::max(0.f, sizes[last] + length - total);
  return sizes;
}

}  // namespace

// LayoutFrameset dereferences Element unchecked and relies on this test having passed.
bool IsFrameset(const TBox& box) { return box.Element && box.Element->IsHtml(L"frameset"); }

void TFormatter::LayoutFrameset(TBox& frameset, const TRect& area) {
  frameset.Frame = area;
  frameset.Border = frameset.Padding = frameset.Margin = {};
  const dom::TElement& element = *frameset.Element;
  float border = kDefaultBorder;
  // The border attribute wins over frameborder, and text without a number in it counts as 0.
  if (const std::wstring* value = element.Attribute(L"border"))
    border = std::max(0.f, static_cast<float>(std::wcstod(value->c_str(), nullptr)));
  else if (const std::wstring* frameBorder = element.Attribute(L"frameborder"))
    border = *frameBorder == L"0" || *frameBorder == L"no" ? 0 : kDefaultBorder;
  const float zoom = frameset.Style->Zoom;
  border *= zoom;
  const std::wstring* rowList = element.Attribute(L"rows");
  const std::wstring* columnList = element.Attribute(L"cols");
  // Borders lie between tracks, so their total must come off the length before Tracks divides it:
  // three columns in 800 with a border of 6 share 788.
  auto count = [](const std::wstring* list) {
    return list ? std::min(kMaxTracks, static_cast<size_t>(std::count(list->begin(), list->end(), L',') + 1)) : 1;
  };
  float bordersX = border * static_cast<float>(count(columnList) - 1);
  float bordersY = border * static_cast<float>(count(rowList) - 1);
  std::vector<float> columns = Tracks(columnList, std::max(0.f, area.Width - bordersX), zoom);
  std::vector<float> rows = Tracks(rowList, std::max(0.f, area.Height - bordersY), zoom);

  size_t cell = 0;
  float y = area.Y;
  std::vector<TBox*> children;
  for (auto& child : frameset.Children)
    if (child->Element && (child->Element->IsHtml(L"frame") || IsFrameset(*child))) children.push_back(child.get());
  for (size_t r = 0; r < rows.size(); ++r) {
    float x = area.X;
    for (size_t c = 0; c < columns.size(); ++c, ++cell) {
      // Cells beyond the last child stay empty but still take up their space.
      if (cell < children.size()) {
        TBox& child = *children[cell];
        TRect place{x, y, columns[c], rows[r]};
        if (IsFrameset(child)) {
          // A nested frameset treats its cell as its whole area and divides it by its own
          // attributes.
          LayoutFrameset(child, place);
        } else {
          ResolveEdges(child, place.Width);
          child.Frame = place;
        }
      }
      x += columns[c] + border;
    }
    y += rows[r] + border;
  }
  // Children left without a cell collapse to nothing at the area's corner instead of keeping an
  // earlier Frame.
  for (; cell < children.size(); ++cell) children[cell]->Frame = {area.X, area.Y, 0, 0};
}

}  // namespace layout
