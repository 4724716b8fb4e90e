// What painting needs of the fonts that layout measured text with: the GDI font behind each
// font id of the layout's text interface. That interface's GDI implementation provides it.
#pragma once
#include <windows.h>

namespace paint {

class TFontHandles {
public:
  virtual ~TFontHandles() = default;
  // The font for an id the text interface handed out; it stays valid while the page is shown.
  virtual HFONT Handle(int font) const = 0;
};

}  // namespace paint
