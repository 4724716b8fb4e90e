// The painter's fonts from the system's text measure: the GDI font that each font id the
// measure handed out to layout stands for.
#pragma once
#include "runtime/layout/GdiTextMeasure.h"
#include "runtime/paint/FontHandles.h"

namespace paint {

class TGdiFontHandles : public TFontHandles {
public:
  explicit TGdiFontHandles(layout::TGdiTextMeasure& measure) : FMeasure(measure) {}
  HFONT Handle(int font) const override { return FMeasure.Handle(font); }

private:
  layout::TGdiTextMeasure& FMeasure;
};

}  // namespace paint
