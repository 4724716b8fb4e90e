// A page with form controls taken from HTML through parsing, style, layout and the display
// list (as the paint tests build theirs), with its form state, input handler and painter, the
// system clipboard through a window of the test's own, and addresses resolved against the
// page's as the runtime resolves them.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

#include "../paint/PaintPage.h"
#include "runtime/forms/FormInput.h"
#include "runtime/forms/FormPainter.h"
#include "runtime/forms/FormState.h"
#include "runtime/forms/SystemClipboard.h"

// The page's own address, against which the forms' actions resolve.
inline constexpr wchar_t kPageUrl[] = L"http://help.test/dir/page.htm?old=1#top";

class TClipboardWindow {
public:
  TClipboardWindow();
  ~TClipboardWindow();
  HWND Handle() const { return FWindow; }

private:
  HWND FWindow = nullptr;
};

class TFormPage : public TPaintPage {
public:
  explicit TFormPage(std::wstring_view html, std::wstring_view css = L"");

  // A click in the middle of the element's first box (or at x, y from its top left).
  forms::TInputResult Click(std::wstring_view selector, forms::TModifiers modifiers = {});
  forms::TInputResult ClickAt(std::wstring_view selector, float x, float y, forms::TModifiers modifiers = {});
  // A key pressed and let go.
  forms::TInputResult Key(unsigned key, forms::TModifiers modifiers = {});
  void Type(std::wstring_view text);
  // Focuses the element as the page would.
  void Focus(std::wstring_view selector);
  std::wstring Value(std::wstring_view selector);
  bool Checked(std::wstring_view selector);
  // The display list with the controls' looks.
  const paint::TDisplayList& Paint();

  forms::TFormState State;
  TClipboardWindow Window;
  forms::TSystemClipboard Clipboard{Window.Handle()};
  forms::TFormInput Input;
  forms::TFormPainter Painter{State, Tree, Measure};
};

inline constexpr forms::TModifiers kShift{true, false, false};
inline constexpr forms::TModifiers kControl{false, true, false};
inline constexpr forms::TModifiers kAlt{false, false, true};
