/*
 * Paints one form control into a device context, picking uxtheme parts or classic GDI frames anew
 * for each call. Draw drops empty boxes, tries Themed, and falls back to Classic when that reports
 * false. Themed gets its handles through Theme, which fills a slot per theme class on first use,
 * so parts that share a class share a handle. Both paths place the combo box arrow with ArrowBox.
 */
#include "runtime/paint/ControlDrawing.h"

#include <vssym32.h>

namespace paint {

namespace {

bool Has(unsigned states, unsigned bit) { return (states & bit) != 0; }

// The drop-down arrow's room at the right of a combo box, inside its frame.
RECT ArrowBox(const RECT& box, int inset) {
  // With a 17 pixel scroll bar, a box from 0 to 100 and inset 1 give an arrow from 82 to 99. In a
  // box only 10 wide the left edge would be -8, so it is held at 1, inside the frame.
  const int width = GetSystemMetrics(SM_CXVSCROLL);
  RECT arrow{box.right - inset - width, box.top + inset, box.right - inset, box.bottom - inset};
  if (arrow.left < box.left + inset) arrow.left = box.left + inset;
  return arrow;
}

// The system owns the brush GetSysColorBrush returns, so it must not be deleted here.
void FillSystem(HDC dc, const RECT& box, int color) { FillRect(dc, &box, GetSysColorBrush(color)); }

}  // namespace

HTHEME TControlDrawer::Theme(TThemeSlot& slot, const wchar_t* classes) {
  if (!slot.Opened) {
    slot.Theme.reset(IsThemeActive() ? OpenThemeData(nullptr, classes) : nullptr);
    // Set even when no theme was opened: a null result is kept too, and later calls neither retry
    // nor notice a change of theme.
    slot.Opened = true;
  }
  return slot.Theme.get();
}

void TControlDrawer::Draw(HDC dc, const RECT& box, TControlPart part, unsigned states) {
  if (box.right <= box.left || box.bottom <= box.top) return;
  if (!Themed(dc, box, part, states)) Classic(dc, box, part, states);
}

// False means nothing has been drawn yet, so Classic can paint the whole control. Where several
// states are set, disabled wins over pressed, and pressed over focused.
bool TControlDrawer::Themed(HDC dc, const RECT& box, TControlPart part, unsigned states) {
  const bool disabled = Has(states, ControlDisabled), pressed = Has(states, ControlPressed);
  const bool checked = Has(states, ControlChecked), focused = Has(states, ControlFocused);
  switch (part) {
    case TControlPart::PushButton: {
      HTHEME theme = Theme(FButton, L"BUTTON");
      if (!theme) return false;
      const int state = disabled ? PBS_DISABLED : pressed ? PBS_PRESSED : focused ? PBS_DEFAULTED : PBS_NORMAL;
      DrawThemeBackground(theme, dc, BP_PUSHBUTTON, state, &box, nullptr);
      return true;
    }
    case TControlPart::CheckBox:
    case TControlPart::RadioButton: {
      HTHEME theme = Theme(FButton, L"BUTTON");
      if (!theme) return false;
      // Checked states follow the unchecked ones in the same order: normal, hot, pressed, disabled.
      const int state = (checked ? 5 : 1) + (disabled ? 3 : pressed ? 2 : 0);
      // A checked, disabled box gets 5 + 3 = 8, an unchecked, pressed one 1 + 2 = 3; the same
      // numbers serve check boxes and radio buttons.
      DrawThemeBackground(theme, dc, part == TControlPart::CheckBox ? BP_CHECKBOX : BP_RADIOBUTTON, state, &box, nullptr);
      return true;
    }
    case TControlPart::TextField: {
      HTHEME theme = Theme(FEdit, L"EDIT");
      if (!theme) return false;
      DrawThemeBackground(theme, dc, EP_EDITTEXT, disabled ? ETS_DISABLED : focused ? ETS_FOCUSED : ETS_NORMAL, &box, nullptr);
      return true;
    }
    case TControlPart::ListBox: {
      HTHEME list = Theme(FListBox, L"LISTBOX");
      // A theme may lack this part; the edit field's frame then stands in for the list's.
      if (list && IsThemePartDefined(list, LBCP_BORDER_NOSCROLL, 0)) {
        DrawThemeBackground(list, dc, LBCP_BORDER_NOSCROLL, disabled ? LBPSN_DISABLED : focused ? LBPSN_FOCUSED : LBPSN_NORMAL,
                            &box, nullptr);
        return true;
      }
      HTHEME edit = Theme(FEdit, L"EDIT");
      if (!edit) return false;
      DrawThemeBackground(edit, dc, EP_EDITTEXT, disabled ? ETS_DISABLED : ETS_NORMAL, &box, nullptr);
      return true;
    }
    case TControlPart::DropDown: {
      HTHEME theme = Theme(FComboBox, L"COMBOBOX");
      if (!theme) return false;
      const bool open = Has(states, ControlOpen);
      if (IsThemePartDefined(theme, CP_READONLY, 0)) {
        DrawThemeBackground(theme, dc, CP_READONLY, disabled ? CBRO_DISABLED : open ? CBRO_PRESSED : CBRO_NORMAL, &box, nullptr);
      } else if (HTHEME edit = Theme(FEdit, L"EDIT")) {
        DrawThemeBackground(edit, dc, EP_EDITTEXT, disabled ? ETS_DISABLED : ETS_NORMAL, &box, nullptr);
      }
      // Drawn after the field, since the field's background covers the whole box and would hide
      // the arrow.
      const RECT arrow = ArrowBox(box, 1);
      const int state = disabled ? CBXS_DISABLED : open ? CBXS_PRESSED : CBXS_NORMAL;
      DrawThemeBackground(theme, dc, IsThemePartDefined(theme, CP_DROPDOWNBUTTONRIGHT, 0) ? CP_DROPDOWNBUTTONRIGHT : CP_DROPDOWNBUTTON,
                          state, &arrow, nullptr);
      return true;
    }
  }
  return false;
}

void TControlDrawer::Classic(HDC dc, const RECT& box, TControlPart part, unsigned states) {
  const bool disabled = Has(states, ControlDisabled), pressed = Has(states, ControlPressed);
  const UINT inactive = disabled ? DFCS_INACTIVE : 0;
  // A copy, because the GDI calls below take a non-const rectangle.
  RECT r = box;
  switch (part) {
    case TControlPart::PushButton:
      DrawFrameControl(dc, &r, DFC_BUTTON, DFCS_BUTTONPUSH | inactive | (pressed ? DFCS_PUSHED : 0));
      if (Has(states, ControlFocused)) {
        RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
        // DrawFocusRect inverts pixels, so a second call on the same rectangle would erase it.
        DrawFocusRect(dc, &focus);
      }
      return;
    case TControlPart::CheckBox:
    case TControlPart::RadioButton:
      DrawFrameControl(dc, &r, DFC_BUTTON,
                       (part == TControlPart::CheckBox ? DFCS_BUTTONCHECK : DFCS_BUTTONRADIO) | inactive |
                           (Has(states, ControlChecked) ? DFCS_CHECKED : 0) | (pressed ? DFCS_PUSHED : 0));
      return;
    case TControlPart::TextField:
    case TControlPart::ListBox:
    case TControlPart::DropDown: {
      // The fill comes first: the edge paints just the border and leaves the middle alone.
      FillSystem(dc, r, disabled ? COLOR_BTNFACE : COLOR_WINDOW);
      DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
      if (part != TControlPart::DropDown) return;
      // Inset 2 clears the sunken edge, which is two pixels thick.
      RECT arrow = ArrowBox(box, 2);
      DrawFrameControl(dc, &arrow, DFC_SCROLL,
                       DFCS_SCROLLCOMBOBOX | inactive | (Has(states, ControlOpen) ? DFCS_PUSHED | DFCS_FLAT : 0));
      return;
    }
  }
}

}  // namespace paint
