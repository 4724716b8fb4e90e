// Borders and outlines: each side in its style and colour, the sides meeting at mitred corners,
// outer and inner edges rounded by border-radius.
#pragma once
#include "runtime/paint/Canvas.h"

namespace paint {

void PaintBorder(TCanvas& canvas, const TBorderItem& item);

}  // namespace paint
