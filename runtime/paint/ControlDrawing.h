// Draws form controls the way the system draws its own: with the parts of the visual style
// (uxtheme) where a theme is active, else with the classic frame controls and sunken edges.
// Themes are opened once per drawer, on the thread that paints.
#pragma once
#include <windows.h>
#include <uxtheme.h>

#include "base/Handle.h"
#include "runtime/paint/DisplayList.h"

namespace paint {

class TControlDrawer {
public:
  // box in device pixels of dc.
  void Draw(HDC dc, const RECT& box, TControlPart part, unsigned states);

private:
  using TTheme = TOwner<HTHEME, CloseThemeData>;
  struct TThemeSlot {
    TTheme Theme;
    bool Opened = false;
  };
  HTHEME Theme(TThemeSlot& slot, const wchar_t* classes);
  bool Themed(HDC dc, const RECT& box, TControlPart part, unsigned states);
  static void Classic(HDC dc, const RECT& box, TControlPart part, unsigned states);

  TThemeSlot FButton, FEdit, FComboBox, FListBox;
};

}  // namespace paint
