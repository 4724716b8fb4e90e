#include "runtime/paint/ShadowPainter.h"

#include <algorithm>
#include <cmath>

namespace paint {

namespace {

// The blur is approximated by layers of the shape, each grown or shrunk a step across its
// edge, blended one over another: a soft edge in steps of alpha.
constexpr int kMostLayers = 8;

TRect Grown(const TRect& box, float by) {
  return {box.X - by, box.Y - by, std::max(0.f, box.Width + 2 * by), std::max(0.f, box.Height + 2 * by)};
}

TRadii Grown(const TRadii& radii, float by) {
  auto grow = [by](TCorner c) {
    return TCorner{c.X > 0 ? std::max(0.f, c.X + by) : 0, c.Y > 0 ? std::max(0.f, c.Y + by) : 0};
  };
  return {grow(radii.TopLeft), grow(radii.TopRight), grow(radii.BottomRight), grow(radii.BottomLeft)};
}

}  // namespace

void PaintShadow(TCanvas& canvas, const TShadowItem& item) {
  const style::TBoxShadow& shadow = item.Shadow;
  if (shadow.Color.IsTransparent()) return;
  const RECT visible = canvas.VisibleBox();
  const TRect border = canvas.ToDevice(item.Box);
  const TRadii borderRadii = Constrained(border, item.Radii);
  // Outer: shown outside the border box. Inset: inside the padding box, around a hole.
  TRect area = border;
  TRadii areaRadii = borderRadii;
  if (shadow.Inset) {
    area = Inset(border, item.Border);
    areaRadii = Inner(borderRadii, item.Border);
  }
  TRegion areaRegion = RoundedRegion(area, areaRadii, visible);
  TRegion clip = shadow.Inset ? std::move(areaRegion)
                              : Combined(RectRegion({static_cast<float>(visible.left), static_cast<float>(visible.top),
                                                     static_cast<float>(visible.right - visible.left),
                                                     static_cast<float>(visible.bottom - visible.top)})
                                             .get(),
                                         areaRegion.get(), RGN_DIFF);
  canvas.PushClip(clip.get());
  const float spread = shadow.Inset ? -shadow.Spread : shadow.Spread;
  const TRect shape{area.X + shadow.X, area.Y + shadow.Y, area.Width, area.Height};
  const int layers = shadow.Blur > 0 ? std::clamp(static_cast<int>(std::ceil(shadow.Blur / 2)), 2, kMostLayers) : 1;
  // The outermost layer first: where k layers lie over one another the shadow has k / layers
  // of its alpha.
  const double alpha = shadow.Color.A / 255.0;
  for (int i = 0; i < layers; ++i) {
    const double under = alpha * i / layers, over = alpha * (i + 1) / layers;
    style::TColor color = shadow.Color;
    color.A = static_cast<uint8_t>(std::lround(255 * (1 - (1 - over) / (1 - under))));
    // From half a blur radius out to half one in, where most of a blur's fading lies (an inset
    // shadow's hole the other way round).
    float step = shadow.Blur / 2 * (1 - (2.f * static_cast<float>(i) + 1) / static_cast<float>(layers));
    float by = spread + (shadow.Inset ? -step : step);
    TRegion grown = RoundedRegion(Grown(shape, by), Grown(areaRadii, by), visible);
    if (shadow.Inset) grown = Combined(clip.get(), grown.get(), RGN_DIFF);
    canvas.Fill(grown.get(), color);
  }
  canvas.PopClip();
}

}  // namespace paint
