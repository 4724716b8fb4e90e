/*
 * Turns boxes and polygons in float device pixels into GDI regions of whole pixels. Edges pass
 * through Pixel, so a corner's square and its box round alike. RoundedRegion starts from
 * RectRegion, fits the radii with Constrained and reshapes the corners in view through Combined;
 * PolygonRegion clips in doubles before GDI sees the points. Inset and Inner are the float
 * counterparts for the box and radii inside a border.
 */
#include "runtime/paint/Shapes.h"

#include <algorithm>
#include <cmath>

namespace paint {

namespace {

// Clamping comes first so that the rounded value fits an int; halves round away from zero.
int Pixel(float value) { return static_cast<int>(std::lround(Clamped(value))); }

// A border as thick as the radius or thicker leaves 0, a square corner: radius 10 less 4 gives 6,
// less 12 gives 0.
TCorner Shrunk(TCorner corner, float x, float y) {
  return {std::max(0.0f, corner.X - x), std::max(0.0f, corner.Y - y)};
}

}  // namespace

float Clamped(float device) {
  constexpr float kLimit = 1 << 24;
  return device < kLimit ? (device > -kLimit ? device : -kLimit) : kLimit;
}

TRadii Constrained(const TRect& box, const TRadii& r) {
  float factor = 1;
  auto limit = [&](float side, float a, float b) {
    // The smallest ratio of the four sides wins: radii 80 and 120 on a side of 100 give 0.5, so 40
    // and 60. The test for a sum above 0 keeps the division from a zero divisor.
    if (a + b > side && a + b > 0) factor = std::min(factor, side / (a + b));
  };
  limit(box.Width, r.TopLeft.X, r.TopRight.X);
  limit(box.Width, r.BottomLeft.X, r.BottomRight.X);
  limit(box.Height, r.TopLeft.Y, r.BottomLeft.Y);
  limit(box.Height, r.TopRight.Y, r.BottomRight.Y);
  if (factor >= 1) return r;
  auto scaled = [&](TCorner c) { return TCorner{c.X * factor, c.Y * factor}; };
  return {scaled(r.TopLeft), scaled(r.TopRight), scaled(r.BottomRight), scaled(r.BottomLeft)};
}

TRect Inset(const TRect& box, const TEdges& by) {
  // Borders wider than the box leave a size of 0, never a negative one, though the origin still
  // moves by the full left and top widths.
  return {box.X + by.Left, box.Y + by.Top, std::max(0.0f, box.Width - by.Left - by.Right),
          std::max(0.0f, box.Height - by.Top - by.Bottom)};
}

TRadii Inner(const TRadii& r, const TEdges& w) {
  return {Shrunk(r.TopLeft, w.Left, w.Top), Shrunk(r.TopRight, w.Right, w.Top),
          Shrunk(r.BottomRight, w.Right, w.Bottom), Shrunk(r.BottomLeft, w.Left, w.Bottom)};
}

TRegion RectRegion(const TRect& box) {
  // Both edges are rounded, not the width, so boxes sharing an edge meet without a gap.
  return TRegion(CreateRectRgn(Pixel(box.X), Pixel(box.Y), Pixel(box.Right()), Pixel(box.Bottom())));
}

// The box less each rounded corner's square, plus the quarter of that corner's ellipse.
TRegion RoundedRegion(const TRect& box, const TRadii& given, const RECT& visible) {
  TRegion region = RectRegion(box);
  if (given.IsZero()) return region;
  const TRadii radii = Constrained(box, given);
  const int left = Pixel(box.X), top = Pixel(box.Y), right = Pixel(box.Right()), bottom = Pixel(box.Bottom());
  struct TCornerBox {
    TCorner Radius;
    bool Right, Bottom;
  };
  for (const TCornerBox& corner : {TCornerBox{radii.TopLeft, false, false}, TCornerBox{radii.TopRight, true, false},
                                   TCornerBox{radii.BottomRight, true, true}, TCornerBox{radii.BottomLeft, false, true}}) {
    const int rx = Pixel(corner.Radius.X), ry = Pixel(corner.Radius.Y);
    // A corner with either radius at 0 is square, as the region already has it.
    if (rx <= 0 || ry <= 0) continue;
    const int x0 = corner.Right ? right - rx : left, y0 = corner.Bottom ? bottom - ry : top;
    // The whole ellipse's origin: with right 100 and rx 10 the square spans 90 to 100, the ellipse
    // starts at 80.
    const int ex = corner.Right ? right - 2 * rx : left, ey = corner.Bottom ? bottom - 2 * ry : top;
    const RECT cornerSquare{x0, y0, x0 + rx, y0 + ry};
    RECT shown{};
    if (!IntersectRect(&shown, &cornerSquare, &visible)) continue;
    TRegion square(CreateRectRgnIndirect(&cornerSquare));
    // GDI's ellipse region leaves out its right and bottom edge: one pixel more there.
    TRegion ellipse(CreateEllipticRgn(ex, ey, ex + 2 * rx + 1, ey + 2 * ry + 1));
    TRegion quarter = Combined(ellipse.get(), square.get(), RGN_AND);
    // The square must go before the quarter is added, or it would take the quarter with it.
    region = Combined(region.get(), square.get(), RGN_DIFF);
    region = Combined(region.get(), quarter.get(), RGN_OR);
  }
  return region;
}

// Sutherland and Hodgman's clipping: the polygon cut by each edge of the box in turn.
TRegion PolygonRegion(const std::vector<POINT>& points, const RECT& visible) {
  struct TPoint {
    double X, Y;
  };
  std::vector<TPoint> polygon;
  for (POINT p : points) polygon.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  // One pixel of margin keeps the edges made by the cut out of view.
  const RECT box{visible.left - 1, visible.top - 1, visible.right + 1, visible.bottom + 1};
  // Each edge: which side of it a point is on (>= 0 inside), for x or y against a limit.
  struct TEdge {
    bool Vertical;
    double Limit, Sign;
  };
  for (TEdge edge : {TEdge{true, static_cast<double>(box.left), 1}, TEdge{true, static_cast<double>(box.right), -1},
                     TEdge{false, static_cast<double>(box.top), 1}, TEdge{false, static_cast<double>(box.bottom), -1}}) {
    auto side = [&](const TPoint& p) { return ((edge.Vertical ? p.X : p.Y) - edge.Limit) * edge.Sign; };
    std::vector<TPoint> cut;
    for (size_t i = 0; i < polygon.size(); ++i) {
      const TPoint& a = polygon[i];
      const TPoint& b = polygon[(i + 1) % polygon.size()];
      const double sa = side(a), sb = side(b);
      if (sa >= 0) cut.push_back(a);
      if ((sa >= 0) != (sb >= 0)) {
        // The signs differ here, so the divisor is not zero: sa 3 and sb -1 put the crossing at
        // 0.75 of the way from a to b.
        const double t = sa / (sa - sb);
        cut.push_back({a.X + t * (b.X - a.X), a.Y + t * (b.Y - a.Y)});
      }
    }
    polygon = std::move(cut);
  }
  if (polygon.size() < 3) return TRegion(CreateRectRgn(0, 0, 0, 0));
  std::vector<POINT> clipped;
  for (const TPoint& p : polygon) clipped.push_back({std::lround(p.X), std::lround(p.Y)});
  return TRegion(CreatePolygonRgn(clipped.data(), static_cast<int>(clipped.size()), WINDING));
}

TRegion Combined(HRGN a, HRGN b, int op) {
  // CombineRgn needs an existing region as its destination; a and b stay the caller's.
  TRegion result(CreateRectRgn(0, 0, 0, 0));
  CombineRgn(result.get(), a, b, op);
  return result;
}

}  // namespace paint
