/*
 * Draws fills, images and opacity groups on a GDI device context through a stack of layers. The
 * bottom layer is the caller's context; each group adds a memory context with its own origin and
 * clip stack. Drawing goes to the top layer in that layer's coordinates, so pushes and pops must
 * nest. The clip selected in the context follows the top of the clip stack, and SelectClip sets it
 * again after each change.
 */
#include "runtime/paint/Canvas.h"

#include <algorithm>
#include <cmath>

namespace paint {

namespace {

float Snapped(float value) { return std::round(Clamped(value)); }

uint32_t Premultiplied(style::TColor c) {
  // AlphaBlend with AC_SRC_ALPHA expects channels already multiplied by alpha. Adding 127 rounds
  // to nearest: 150 at alpha 100 gives 59, not 58.
  auto scale = [&](uint8_t channel) { return static_cast<uint32_t>((channel * c.A + 127) / 255); };
  return static_cast<uint32_t>(c.A) << 24 | scale(c.R) << 16 | scale(c.G) << 8 | scale(c.B);
}

}  // namespace

TCanvas::TCanvas(HDC dc, const RECT& clip, POINT scroll) : FScroll(scroll), FSource(CreateCompatibleDC(dc)) {
  TLayer& target = FLayers.emplace_back();
  target.DC = dc;
  target.Clips.emplace_back(CreateRectRgnIndirect(&clip));
  // Saved before the first clip is selected, so that RestoreDC in the destructor gives the caller
  // its own clip back.
  SaveDC(dc);
  SelectClip();
  FDot = image::TImage::Create(1, 1);
}

// Groups still open are blended down first, while the target still has this canvas's clip.
TCanvas::~TCanvas() {
  while (FLayers.size() > 1) PopGroup();
  RestoreDC(FLayers.front().DC, -1);
}

TRect TCanvas::ToDevice(const TRect& page) const {
  const float left = Snapped(DeviceX(page.X)), top = Snapped(DeviceY(page.Y));
  // Edges are rounded rather than sizes, so boxes sharing an edge leave no gap: edges at 10.4 and
  // 20.6 give 10 and a width of 11.
  return {left, top, Snapped(DeviceX(page.Right())) - left, Snapped(DeviceY(page.Bottom())) - top};
}

RECT TCanvas::VisibleBox() const {
  RECT box{};
  GetRgnBox(FLayers.back().Clips.back().get(), &box);
  return box;
}

void TCanvas::SelectClip() { SelectClipRgn(DC(), FLayers.back().Clips.back().get()); }

void TCanvas::Blend(HDC source, const RECT& to, int sourceWidth, int sourceHeight, BLENDFUNCTION blend) {
  AlphaBlend(DC(), to.left, to.top, to.right - to.left, to.bottom - to.top, source, 0, 0, sourceWidth, sourceHeight,
             blend);
}

void TCanvas::Fill(HRGN shape, style::TColor color) {
  if (color.A == 0) return;
  if (color.A == 255) {
    image::TGdiObject<HBRUSH> brush(CreateSolidBrush(RGB(color.R, color.G, color.B)));
    FillRgn(DC(), shape, brush.get());
    return;
  }
  if (!FDot) return;
  GdiFlush();  // the last blend from the pixel may still be queued
  FDot->Pixels()[0] = Premultiplied(color);
  RECT box{};
  GetRgnBox(shape, &box);
  // The single pixel is stretched over the shape's bounding box, so the clip is narrowed to the
  // shape until SelectClip below restores it.
  ExtSelectClipRgn(DC(), shape, RGN_AND);
  image::TSelection selected(FSource.get(), FDot->Bitmap());
  Blend(FSource.get(), box, 1, 1, {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
  SelectClip();
}

void TCanvas::Fill(const TRect& device, style::TColor color) {
  TRegion shape = RectRegion(device);
  Fill(shape.get(), color);
}

void TCanvas::DrawImage(const image::TImage& source, const RECT& dest) {
  const int width = dest.right - dest.left, height = dest.bottom - dest.top;
  if (width <= 0 || height <= 0) return;
  RECT visible{}, box = VisibleBox();
  if (!IntersectRect(&visible, &dest, &box)) return;
  // Past the bounds of a scaled copy, GDI stretches the image itself.
  const image::TImage* scaled = source.ScaledTo(width, height);
  const image::TImage& drawn = scaled != nullptr ? *scaled : source;
  image::TSelection selected(FSource.get(), drawn.Bitmap());
  Blend(FSource.get(), dest, drawn.Width(), drawn.Height(), {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
}

void TCanvas::PushClip(HRGN shape) {
  TLayer& layer = FLayers.back();
  layer.Clips.push_back(Combined(layer.Clips.back().get(), shape, RGN_AND));
  // The layer's first clip is not counted, so PopClip cannot remove it.
  ++layer.ClipsOfList;
  SelectClip();
}

void TCanvas::PopClip() {
  TLayer& layer = FLayers.back();
  if (layer.ClipsOfList == 0) return;  // a pop without its push: nothing to undo
  layer.Clips.pop_back();
  --layer.ClipsOfList;
  SelectClip();
}

// The group starts as a copy of what is under it: blending that copy back with the group's
// opacity gives backdrop * (1 - a) + (backdrop + group) * a, the group's own compositing.
void TCanvas::PushGroup(const TRect& bounds, float opacity) {
  const TLayer& parent = FLayers.back();
  RECT wanted{static_cast<LONG>(std::floor(bounds.X)), static_cast<LONG>(std::floor(bounds.Y)),
              static_cast<LONG>(std::ceil(bounds.Right())), static_cast<LONG>(std::ceil(bounds.Bottom()))};
  RECT area{}, visible = VisibleBox();
  TLayer layer;
  layer.Alpha = static_cast<BYTE>(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
  if (layer.Alpha > 0 && IntersectRect(&area, &wanted, &visible))
    layer.Pixels = image::TImage::Create(area.right - area.left, area.bottom - area.top);
  layer.Memory.reset(CreateCompatibleDC(parent.DC));
  layer.DC = layer.Memory.get();
  TRegion clip(CreateRectRgn(0, 0, 0, 0));
  if (layer.Pixels) {
    layer.Previous = SelectObject(layer.DC, layer.Pixels->Bitmap());
    // Measured from the bottom layer: a parent at (100, 50) and an area at (20, 30) give (120,
    // 80). PopGroup subtracts the parent's origin to get (20, 30) back.
    layer.Origin = {parent.Origin.x + area.left, parent.Origin.y + area.top};
    CombineRgn(clip.get(), parent.Clips.back().get(), nullptr, RGN_COPY);
    OffsetRgn(clip.get(), -area.left, -area.top);
    BitBlt(layer.DC, 0, 0, area.right - area.left, area.bottom - area.top, parent.DC, area.left, area.top, SRCCOPY);
  }
  // Without pixels nothing of the group can show: it paints into a DC clipped to nothing.
  layer.Clips.push_back(std::move(clip));
  // Pushed even without pixels, so that the matching PopGroup takes off this layer and not its
  // parent.
  FLayers.push_back(std::move(layer));
  SelectClip();
}

void TCanvas::PopGroup() {
  if (FLayers.size() < 2) return;  // a pop without its push
  TLayer layer = std::move(FLayers.back());
  // The group leaves the stack before the blend, which draws to whichever layer is on top.
  FLayers.pop_back();
  SelectClip();
  if (!layer.Pixels) return;
  const int width = layer.Pixels->Width(), height = layer.Pixels->Height();
  const LONG left = layer.Origin.x - FLayers.back().Origin.x, top = layer.Origin.y - FLayers.back().Origin.y;
  // AC_SRC_ALPHA is left out because the pixels already contain the backdrop; only the group's
  // opacity weighs them.
  Blend(layer.DC, {left, top, left + width, top + height}, width, height, {AC_SRC_OVER, 0, layer.Alpha, 0});
  // GDI does not delete a bitmap that is still selected, so the previous one goes back before
  // layer is destroyed.
  SelectObject(layer.DC, layer.Previous);
}

}  // namespace paint
