#include "runtime/paint/BorderPainter.h"

#include <algorithm>
#include <cmath>

namespace paint {

namespace {

using style::TBorderStyle;
using style::TColor;

enum class TSide { Top, Right, Bottom, Left };

// The shaded edges of inset, outset, groove and ridge: a darker and a lighter form of the
// colour, as browsers derive them (black lightens to a dark grey).
TColor Darker(TColor c) {
  const float value = std::max({c.R, c.G, c.B}) / 255.0f;
  const float factor = value == 0 ? 0 : std::max(0.0f, (value - 0.33f) / value);
  return {static_cast<uint8_t>(c.R * factor), static_cast<uint8_t>(c.G * factor), static_cast<uint8_t>(c.B * factor), c.A};
}

TColor Lighter(TColor c) {
  const float value = std::max({c.R, c.G, c.B}) / 255.0f;
  if (value == 0) return {0x54, 0x54, 0x54, c.A};
  const float factor = std::min(1.0f, value + 0.33f) / value;
  auto scaled = [&](uint8_t channel) { return static_cast<uint8_t>(std::min(255.0f, channel * factor)); };
  return {scaled(c.R), scaled(c.G), scaled(c.B), c.A};
}

// inset darkens the top and left sides and lightens the others; outset the other way round.
TColor Shaded(TBorderStyle style, TSide side, TColor color) {
  const bool topLeft = side == TSide::Top || side == TSide::Left;
  return topLeft == (style == TBorderStyle::Inset) ? Darker(color) : Lighter(color);
}

struct TBorderGeometry {
  RECT Visible;
  TRect Outer, Inner;
  TRadii OuterRadii;
  TEdges Widths;
};

TEdges Scaled(const TEdges& widths, float factor) {
  return {widths.Top * factor, widths.Right * factor, widths.Bottom * factor, widths.Left * factor};
}

// The ring between the border box inset by from and by to (fractions of the border widths).
TRegion Band(const TBorderGeometry& g, float from, float to) {
  TRect outer = Inset(g.Outer, Scaled(g.Widths, from)), inner = Inset(g.Outer, Scaled(g.Widths, to));
  TRegion outside = RoundedRegion(outer, Inner(g.OuterRadii, Scaled(g.Widths, from)), g.Visible);
  TRegion inside = RoundedRegion(inner, Inner(g.OuterRadii, Scaled(g.Widths, to)), g.Visible);
  return Combined(outside.get(), inside.get(), RGN_DIFF);
}

// The side's part of the box: from its outer edge inwards between the lines that join the outer
// corners to the inner ones (the mitres), carried on towards the middle so that a rounded
// corner's whole curve falls to one side or the other.
TRegion Wedge(const TBorderGeometry& g, TSide side) {
  const TRect& o = g.Outer;
  const TEdges& w = g.Widths;
  // A corner moved inwards along its mitre, as far as half the box allows.
  auto inward = [&](float x, float y, float dx, float dy) {
    const float across = std::abs(dx), down = std::abs(dy);
    const float limitX = across > 0 ? o.Width / 2 / across : 1e9f, limitY = down > 0 ? o.Height / 2 / down : 1e9f;
    const float t = across > 0 || down > 0 ? std::max(1.0f, std::min(limitX, limitY)) : 0;
    return POINT{std::lround(x + t * dx), std::lround(y + t * dy)};
  };
  const POINT outerTopLeft{std::lround(o.X), std::lround(o.Y)}, outerTopRight{std::lround(o.Right()), std::lround(o.Y)};
  const POINT outerBottomRight{std::lround(o.Right()), std::lround(o.Bottom())},
      outerBottomLeft{std::lround(o.X), std::lround(o.Bottom())};
  const POINT topLeft = inward(o.X, o.Y, w.Left, w.Top), topRight = inward(o.Right(), o.Y, -w.Right, w.Top);
  const POINT bottomRight = inward(o.Right(), o.Bottom(), -w.Right, -w.Bottom);
  const POINT bottomLeft = inward(o.X, o.Bottom(), w.Left, -w.Bottom);
  switch (side) {
    case TSide::Top: return PolygonRegion({outerTopLeft, outerTopRight, topRight, topLeft}, g.Visible);
    case TSide::Right: return PolygonRegion({outerTopRight, outerBottomRight, bottomRight, topRight}, g.Visible);
    case TSide::Bottom: return PolygonRegion({outerBottomLeft, outerBottomRight, bottomRight, bottomLeft}, g.Visible);
    case TSide::Left: return PolygonRegion({outerTopLeft, outerBottomLeft, bottomLeft, topLeft}, g.Visible);
  }
  return TRegion();
}

// Dashes (3 widths long) or dots (1 width) along the side, as many as fit with at least their
// own length between them, the first and last at the side's ends; only those that meet the
// visible box are made. Null when fewer than two fit: the side is then drawn solid.
TRegion Pattern(const TBorderGeometry& g, TSide side, float width, bool dots) {
  const RECT& visible = g.Visible;
  const bool across = side == TSide::Top || side == TSide::Bottom;
  const float length = across ? g.Outer.Width : g.Outer.Height;
  const float piece = dots ? width : 3 * width;
  const float count = std::floor((length + piece) / (2 * piece));
  if (count < 2 || width < 1) return TRegion();
  const float step = piece + (length - count * piece) / (count - 1);
  // The band across the side the pieces lie in: the whole box, cut to the side by the caller.
  const float start = across ? g.Outer.X : g.Outer.Y;
  float line = 0;
  switch (side) {
    case TSide::Top: line = g.Outer.Y; break;
    case TSide::Bottom: line = g.Outer.Bottom() - width; break;
    case TSide::Left: line = g.Outer.X; break;
    case TSide::Right: line = g.Outer.Right() - width; break;
  }
  const float visibleStart = static_cast<float>(across ? visible.left : visible.top);
  const float visibleEnd = static_cast<float>(across ? visible.right : visible.bottom);
  const float firstShown = std::max(0.0f, std::floor((visibleStart - start - piece) / step));
  const float lastShown = std::min(count - 1, std::ceil((visibleEnd - start) / step));
  TRegion pattern(CreateRectRgn(0, 0, 0, 0));
  for (int n = static_cast<int>(firstShown); n <= static_cast<int>(lastShown); ++n) {
    const float from = start + n * step;
    TRect pieceBox = across ? TRect{from, line, piece, width} : TRect{line, from, width, piece};
    if (!dots || width < 3) {
      // Dashes reach across the whole box so that rounded corners cut them, not the band.
      if (across) pieceBox = {from, g.Outer.Y, piece, g.Outer.Height};
      else pieceBox = {g.Outer.X, from, g.Outer.Width, piece};
      TRegion dash = RectRegion(pieceBox);
      CombineRgn(pattern.get(), pattern.get(), dash.get(), RGN_OR);
    } else {
      TRegion dot(CreateEllipticRgn(std::lround(pieceBox.X), std::lround(pieceBox.Y),
                                    std::lround(pieceBox.Right()) + 1, std::lround(pieceBox.Bottom()) + 1));
      CombineRgn(pattern.get(), pattern.get(), dot.get(), RGN_OR);
    }
  }
  return pattern;
}

void PaintSide(TCanvas& canvas, const TBorderGeometry& g, HRGN ring, TSide side, const style::TBorderSide& border,
               float width) {
  if (width <= 0 || border.Color.A == 0) return;
  TRegion wedge = Wedge(g, side);
  TRegion area = Combined(ring, wedge.get(), RGN_AND);
  auto fillBand = [&](float from, float to, TColor color) {
    TRegion band = Band(g, from, to);
    TRegion shape = Combined(band.get(), wedge.get(), RGN_AND);
    canvas.Fill(shape.get(), color);
  };
  switch (border.Style) {
    case TBorderStyle::None:
    case TBorderStyle::Hidden:
      return;
    case TBorderStyle::Dotted:
    case TBorderStyle::Dashed:
      if (TRegion pattern = Pattern(g, side, width, border.Style == TBorderStyle::Dotted)) {
        TRegion shape = Combined(area.get(), pattern.get(), RGN_AND);
        canvas.Fill(shape.get(), border.Color);
        return;
      }
      break;
    case TBorderStyle::Double:
      if (width >= 3) {
        fillBand(0, 1.0f / 3, border.Color);
        fillBand(2.0f / 3, 1, border.Color);
        return;
      }
      break;
    case TBorderStyle::Groove:
    case TBorderStyle::Ridge: {
      // groove: the outer half as inset, the inner half as outset; ridge the other way round.
      const bool groove = border.Style == TBorderStyle::Groove;
      fillBand(0, 0.5f, Shaded(groove ? TBorderStyle::Inset : TBorderStyle::Outset, side, border.Color));
      fillBand(0.5f, 1, Shaded(groove ? TBorderStyle::Outset : TBorderStyle::Inset, side, border.Color));
      return;
    }
    case TBorderStyle::Inset:
    case TBorderStyle::Outset:
      canvas.Fill(area.get(), Shaded(border.Style, side, border.Color));
      return;
    case TBorderStyle::Solid:
      break;
  }
  canvas.Fill(area.get(), border.Color);
}

float Visible(const style::TBorderSide& side) {
  return side.Style == TBorderStyle::None || side.Style == TBorderStyle::Hidden ? 0 : std::round(side.Width);
}

}  // namespace

void PaintBorder(TCanvas& canvas, const TBorderItem& item) {
  TBorderGeometry g;
  g.Visible = canvas.VisibleBox();
  g.Outer = canvas.ToDevice(item.Box);
  g.Widths = {Visible(item.Top), Visible(item.Right), Visible(item.Bottom), Visible(item.Left)};
  g.OuterRadii = Constrained(g.Outer, item.Radii);
  g.Inner = Inset(g.Outer, g.Widths);
  TRegion ring = Band(g, 0, 1);
  PaintSide(canvas, g, ring.get(), TSide::Top, item.Top, g.Widths.Top);
  PaintSide(canvas, g, ring.get(), TSide::Right, item.Right, g.Widths.Right);
  PaintSide(canvas, g, ring.get(), TSide::Bottom, item.Bottom, g.Widths.Bottom);
  PaintSide(canvas, g, ring.get(), TSide::Left, item.Left, g.Widths.Left);
}

}  // namespace paint
