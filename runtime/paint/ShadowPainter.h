// Box shadows: the box's rounded shape moved, grown by the spread and softened by the blur,
// outside the border box (outer) or inside the padding box (inset).
#pragma once
#include "runtime/paint/Canvas.h"

namespace paint {

void PaintShadow(TCanvas& canvas, const TShadowItem& item);

}  // namespace paint
