#include "runtime/paint/Painter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "runtime/paint/BackgroundTiles.h"
#include "runtime/paint/BorderPainter.h"
#include "runtime/paint/Canvas.h"
#include "runtime/paint/ControlDrawing.h"
#include "runtime/paint/ShadowPainter.h"

namespace paint {

namespace {

// Where a font's decoration lines go, from its own metrics: offsets from the baseline (down
// is positive) and thicknesses, in pixels.
struct TDecorationMetrics {
  int Ascent = 0;
  int UnderlineOffset = 0, UnderlineSize = 1;
  int StrikeOffset = 0, StrikeSize = 1;
};

TDecorationMetrics MeasureDecorations(HDC dc) {
  TDecorationMetrics metrics;
  OUTLINETEXTMETRICW outline{};
  outline.otmSize = sizeof(outline);
  if (GetOutlineTextMetricsW(dc, sizeof(outline), &outline) != 0) {
    metrics.Ascent = outline.otmTextMetrics.tmAscent;
    metrics.UnderlineOffset = -outline.otmsUnderscorePosition;
    metrics.UnderlineSize = std::max(1, static_cast<int>(outline.otmsUnderscoreSize));
    metrics.StrikeOffset = -outline.otmsStrikeoutPosition;
    metrics.StrikeSize = std::max(1, static_cast<int>(outline.otmsStrikeoutSize));
    return metrics;
  }
  TEXTMETRICW text{};  // a bitmap font: where such fonts put their lines
  GetTextMetricsW(dc, &text);
  metrics.Ascent = text.tmAscent;
  metrics.UnderlineOffset = std::max(1, static_cast<int>(text.tmDescent / 2));
  metrics.UnderlineSize = std::max(1, static_cast<int>(text.tmHeight / 14));
  metrics.StrikeOffset = -text.tmAscent / 3;
  metrics.StrikeSize = metrics.UnderlineSize;
  return metrics;
}

// Collapsible white space at the end of a run carries no decoration.
size_t DecoratedLength(const std::wstring& text) {
  size_t length = text.size();
  while (length > 0 && (text[length - 1] == L' ' || text[length - 1] == L'\t' || text[length - 1] == L'\n')) --length;
  return length;
}

// How many tiles of length, repeating by step, go into one block: several when they are small,
// whole pixels long and touch each other.
int EdgeToEdgeCopies(float length, float step) {
  constexpr int kBlockLength = 64;
  const long pixels = std::lround(length);
  if (step <= 0 || pixels <= 0 || pixels >= kBlockLength || std::abs(step - static_cast<float>(pixels)) > 0.001f) return 1;
  return static_cast<int>((kBlockLength + pixels - 1) / pixels);
}

class TPainter {
public:
  TPainter(const TFontHandles& fonts, const TPaintTarget& target)
      : FFonts(fonts), FCanvas(target.DC, target.Clip, target.Scroll), FScroll(target.Scroll),
        FViewport{static_cast<float>(target.Scroll.x), static_cast<float>(target.Scroll.y),
                  static_cast<float>(target.Viewport.cx), static_cast<float>(target.Viewport.cy)},
        FZoom(target.Zoom) {}

  void operator()(const TFillItem& item) {
    if (Outside(item.Rect)) return;
    TRect box = FCanvas.ToDevice(item.Rect);
    TRegion shape = RoundedRegion(box, item.Radii, FCanvas.VisibleBox());
    FCanvas.Fill(shape.get(), item.Color);
  }

  void operator()(const TBorderItem& item) {
    if (!Outside(item.Box)) PaintBorder(FCanvas, item);
  }

  void operator()(const TShadowItem& item) {
    const style::TBoxShadow& s = item.Shadow;
    const float reach = s.Blur + std::abs(s.Spread);
    if (!Outside({item.Box.X + s.X - reach, item.Box.Y + s.Y - reach, item.Box.Width + 2 * reach, item.Box.Height + 2 * reach}))
      PaintShadow(FCanvas, item);
  }

  void operator()(const TImageItem& item) {
    if (!item.Image || Outside(item.Box)) return;
    TRect box = FCanvas.ToDevice(item.Box);
    FCanvas.DrawImage(*item.Image, Rect(box));
  }

  void operator()(const TControlItem& item) {
    if (!Outside(item.Box)) FControls.Draw(FCanvas.DC(), Rect(FCanvas.ToDevice(item.Box)), item.Part, item.States);
  }

  void operator()(const TBackgroundImageItem& item);
  void operator()(const TTextItem& item);

  void operator()(const TPushClipItem& item) {
    TRegion shape = RoundedRegion(FCanvas.ToDevice(item.Rect), item.Radii, FCanvas.VisibleBox());
    FCanvas.PushClip(shape.get());
  }
  void operator()(const TPopClipItem&) { FCanvas.PopClip(); }
  void operator()(const TPushOpacityItem& item) { FCanvas.PushGroup(FCanvas.ToDevice(item.Bounds), item.Opacity); }
  void operator()(const TPopOpacityItem&) { FCanvas.PopGroup(); }
  // Nested fixed parts are fixed once: the outermost sets the page unscrolled.
  void operator()(const TPushFixedItem&) {
    if (FFixed++ == 0) Scroll({0, 0});
  }
  void operator()(const TPopFixedItem&) {
    if (FFixed > 0 && --FFixed == 0) Scroll(FScroll);
  }

private:
  // A long page's list is walked whole on every paint: what lies wholly outside the part
  // being painted is passed over before anything is made for it.
  bool Outside(const TRect& page) const {
    const TRect box = FCanvas.ToDevice(page);
    const RECT visible = FCanvas.VisibleBox();
    return box.Right() < visible.left || box.X > visible.right || box.Bottom() < visible.top || box.Y > visible.bottom;
  }

  void Scroll(POINT scroll) {
    FCanvas.SetScroll(scroll);
    FViewport.X = static_cast<float>(scroll.x);
    FViewport.Y = static_cast<float>(scroll.y);
  }

  static RECT Rect(const TRect& device) {
    return {std::lround(Clamped(device.X)), std::lround(Clamped(device.Y)), std::lround(Clamped(device.Right())),
            std::lround(Clamped(device.Bottom()))};
  }

  const TDecorationMetrics& Decorations(HFONT font) {
    auto found = FMetrics.find(font);
    if (found == FMetrics.end()) {
      image::TSelection selected(FCanvas.DC(), font);
      found = FMetrics.emplace(font, MeasureDecorations(FCanvas.DC())).first;
    }
    return found->second;
  }

  const TFontHandles& FFonts;
  TCanvas FCanvas;
  const POINT FScroll;
  TRect FViewport;  // in page coordinates
  const float FZoom;
  int FFixed = 0;   // how many fixed parts are open
  std::map<HFONT, TDecorationMetrics> FMetrics;
  TControlDrawer FControls;
};

// The tiles that meet the visible part of the painting area, each drawn whole and clipped to
// the area (rounded with the box where the layer is clipped to it).
void TPainter::operator()(const TBackgroundImageItem& item) {
  if (!item.Image || Outside(item.Area ? *item.Area : item.BorderBox)) return;
  const TTiling tiling = Tiling(item, static_cast<float>(item.Image->Width()) * FZoom,
                                static_cast<float>(item.Image->Height()) * FZoom, FViewport);
  if (!(tiling.Tile.Width >= 1 && tiling.Tile.Height >= 1)) return;  // tiles under a pixel: nothing to see
  const TRect area = FCanvas.ToDevice(tiling.Area);
  TRadii radii = Constrained(item.BorderBox, item.Radii);
  if (item.Layer.Clip != style::TBackgroundBox::BorderBox) radii = Inner(radii, item.Border);
  if (item.Layer.Clip == style::TBackgroundBox::ContentBox) radii = Inner(radii, item.Padding);
  TRegion clip = RoundedRegion(area, radii, FCanvas.VisibleBox());
  FCanvas.PushClip(clip.get());
  const RECT visible = FCanvas.VisibleBox();
  TRect tile = {Clamped(FCanvas.DeviceX(tiling.Tile.X)), Clamped(FCanvas.DeviceY(tiling.Tile.Y)),
                Clamped(tiling.Tile.Width), Clamped(tiling.Tile.Height)};
  float stepX = tiling.StepX, stepY = tiling.StepY;
  // Small tiles that repeat edge to edge are drawn as blocks of many, a few hundred draws a
  // screen at most whatever their size.
  const image::TImage* drawn = item.Image.get();
  std::unique_ptr<image::TImage> block;
  const int across = EdgeToEdgeCopies(tile.Width, stepX), down = EdgeToEdgeCopies(tile.Height, stepY);
  if (across * down > 1) {
    const image::TImage* scaled = item.Image->ScaledTo(std::lround(tile.Width), std::lround(tile.Height));
    block = scaled != nullptr ? image::Tiled(*scaled, across, down) : nullptr;
    if (block) {
      drawn = block.get();
      tile.Width = static_cast<float>(block->Width());
      tile.Height = static_cast<float>(block->Height());
      stepX *= across;
      stepY *= down;
    }
  }
  // The columns and rows from the last at or before the visible box's start to the first past
  // its end; steps are a pixel or more, so there are no more of them than visible pixels.
  auto span = [](float start, float step, LONG visibleStart, LONG visibleEnd) {
    if (step <= 0) return std::pair<float, int>{start, 1};
    const float first = start + std::floor((static_cast<float>(visibleStart) - start) / step) * step;
    const float count = std::ceil((static_cast<float>(visibleEnd) - first) / step);
    return std::pair<float, int>{first, count > 0 ? static_cast<int>(std::min(count, 1.0f + (visibleEnd - visibleStart))) : 0};
  };
  const auto [x0, columns] = span(tile.X, stepX, visible.left, visible.right);
  const auto [y0, rows] = span(tile.Y, stepY, visible.top, visible.bottom);
  for (int row = 0; row < rows; ++row)
    for (int column = 0; column < columns; ++column)
      FCanvas.DrawImage(*drawn, Rect({x0 + column * stepX, y0 + row * stepY, tile.Width, tile.Height}));
  FCanvas.PopClip();
}

// Underline and overline go under the glyphs, line-through over them, as browsers paint them.
// GDI draws text opaque only: translucent text is drawn opaque into a group of its opacity.
void TPainter::operator()(const TTextItem& item) {
  if (item.Text.empty() || item.Color.A == 0) return;
  HFONT font = FFonts.Handle(item.Font);
  {
    // Rows twice the ascent above and below the baseline hold any glyph and decoration.
    const float reach = 2.0f * static_cast<float>(Decorations(font).Ascent);
    const float row = FCanvas.DeviceY(item.Baseline);
    const RECT visible = FCanvas.VisibleBox();
    if (row + reach < static_cast<float>(visible.top) || row - reach > static_cast<float>(visible.bottom)) return;
  }
  const bool spaced = item.Advances.size() == item.Text.size();
  const size_t decorated = item.Decorations.empty() ? 0 : DecoratedLength(item.Text);
  TDecorationMetrics metrics;
  int width = 0, decoratedWidth = 0;
  {
    image::TSelection selected(FCanvas.DC(), font);
    metrics = Decorations(font);
    auto measure = [&](size_t length) {
      int measured = 0;
      if (spaced) {
        for (size_t i = 0; i < length; ++i) measured += item.Advances[i];
      } else if (length > 0) {
        SIZE extent{};
        GetTextExtentPoint32W(FCanvas.DC(), item.Text.c_str(), static_cast<int>(length), &extent);
        measured = extent.cx;
      }
      return measured;
    };
    width = measure(item.Text.size());
    decoratedWidth = measure(decorated);
  }
  const float x = std::round(Clamped(FCanvas.DeviceX(item.X)));
  const float baseline = std::round(Clamped(FCanvas.DeviceY(item.Baseline)));
  auto line = [&](unsigned char kind, float top, int thickness) {
    if (decoratedWidth <= 0) return;
    for (const TTextDecoration& decoration : item.Decorations)
      if ((decoration.Lines & kind) != 0)
        FCanvas.Fill(TRect{x, top, static_cast<float>(decoratedWidth), static_cast<float>(thickness)}, decoration.Color);
  };
  line(style::Underline, baseline + metrics.UnderlineOffset, metrics.UnderlineSize);
  line(style::Overline, baseline - metrics.Ascent, metrics.UnderlineSize);
  const bool translucent = item.Color.A < 255;
  if (translucent) {
    // Room for italic overhang and glyphs that reach past the font's ascent and descent.
    const float margin = static_cast<float>(metrics.Ascent);
    FCanvas.PushGroup({x - margin, baseline - 2 * margin, width + 2 * margin, 4 * margin}, item.Color.A / 255.0f);
  }
  HDC dc = FCanvas.DC();
  image::TSelection selected(dc, font);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
  SetTextColor(dc, RGB(item.Color.R, item.Color.G, item.Color.B));
  ExtTextOutW(dc, std::lround(Clamped(FCanvas.DeviceX(item.X))), std::lround(Clamped(FCanvas.DeviceY(item.Baseline))), 0,
              nullptr, item.Text.c_str(), static_cast<UINT>(item.Text.size()), spaced ? item.Advances.data() : nullptr);
  if (translucent) FCanvas.PopGroup();
  line(style::LineThrough, baseline + metrics.StrikeOffset, metrics.StrikeSize);
}

}  // namespace

void PaintDisplayList(const TDisplayList& list, const TFontHandles& fonts, const TPaintTarget& target) {
  TPainter painter(fonts, target);
  for (const TDisplayItem& item : list.Items) std::visit(painter, item);
}

}  // namespace paint
