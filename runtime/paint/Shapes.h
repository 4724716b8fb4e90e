// Rounded boxes in device pixels: radii scaled down as CSS says when they overlap, boxes inset by
// border widths with their inner radii, and the GDI regions painting fills and clips with.
#pragma once
#include <windows.h>

#include <vector>

#include "runtime/image/GdiObject.h"
#include "runtime/paint/DisplayList.h"

namespace paint {

using TRegion = image::TGdiObject<HRGN>;

// Device coordinates are kept within 2^24 pixels of the origin, where GDI and float pixels
// are still exact: a box that reaches further is cut there (not-a-number goes to the far left).
float Clamped(float device);

// radii scaled by one factor so that no two on a side add up to more than the side.
TRadii Constrained(const TRect& box, const TRadii& radii);
TRect Inset(const TRect& box, const TEdges& by);
// The radii of the box inset by widths: each shrunk by the widths of its two sides.
TRadii Inner(const TRadii& radii, const TEdges& widths);

// Regions are made only as far as the visible box needs them: GDI builds curved and slanted
// regions row by row, and a page's boxes can be hundreds of thousands of rows tall. A corner
// outside the visible box stays square; a polygon is cut to that box first.
TRegion RectRegion(const TRect& box);
TRegion RoundedRegion(const TRect& box, const TRadii& radii, const RECT& visible);
TRegion PolygonRegion(const std::vector<POINT>& points, const RECT& visible);
// a op b as a new region (RGN_AND, RGN_DIFF, RGN_OR).
TRegion Combined(HRGN a, HRGN b, int op);

}  // namespace paint
