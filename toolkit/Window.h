// The base of every window the toolkit creates. One static window procedure per class finds
// the object through GWLP_USERDATA (stored at WM_NCCREATE, cleared at WM_NCDESTROY) and
// calls its virtual WndProc; each message is then handled in a small method of its own.
// Must be used on the thread that created the window.
#pragma once
#include <windows.h>
#include <string>

#include "toolkit/Object.h"

class TWindow : public TObject {
public:
  ~TWindow() override;
  HWND Handle() const { return FHandle; }
  bool HandleAllocated() const { return FHandle != nullptr; }

protected:
  struct TCreateParams {
    const wchar_t* ClassName = L"";
    UINT ClassStyle = 0;
    HBRUSH Background = nullptr;
    HCURSOR Cursor = nullptr;
    HICON Icon = nullptr;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    RECT Bounds{};
    HWND Parent = nullptr;
    const wchar_t* Caption = L"";
    // A system class to build on (e.g. L"EDIT"): its procedure handles what ours does not.
    const wchar_t* BaseClassName = nullptr;
  };

  // Registers the class on first use and creates the window.
  void CreateWindowHandle(const TCreateParams& params);
  void DestroyWindowHandle();
  // Called for every message; the default hands it to DefWindowProc.
  virtual LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
  static LRESULT CALLBACK StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  HWND FHandle = nullptr;
  WNDPROC FDefaultProc = nullptr;
};
