/*
 * Registers window classes, creates windows and routes their messages to C++ objects.
 * CreateWindowHandle passes the object through CreateWindowExW; StaticWndProc links it to the
 * window at WM_NCCREATE, sends messages to the virtual WndProc and unlinks it at WM_NCDESTROY.
 * What reaches TWindow::WndProc goes on to the base class's procedure, or to DefWindowProcW
 * without one.
 */
#include "toolkit/Window.h"

#include "base/Boundary.h"

#include "toolkit/Application.h"
#include "toolkit/Exception.h"

// By now the derived parts are gone, so messages sent during this destruction reach
// TWindow::WndProc and no override. A class that must handle them has to destroy its window in its
// own destructor.
TWindow::~TWindow() { DestroyWindowHandle(); }

void TWindow::CreateWindowHandle(const TCreateParams& params) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW base{};
  base.cbSize = sizeof(base);
  if (params.BaseClassName != nullptr) {
    if (!GetClassInfoExW(nullptr, params.BaseClassName, &base))
      throw EOleSysError(HRESULT_FROM_WIN32(GetLastError()));
    // Kept per object and set before creation, because messages arrive while CreateWindowExW is
    // still running.
    FDefaultProc = base.lpfnWndProc;
  }
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof(existing);
  // The first window of a class name fixes its cursor, icon, background and style; later ones
  // reuse the registration.
  if (!GetClassInfoExW(instance, params.ClassName, &existing)) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = params.ClassStyle | base.style;
    // The base procedure may keep its state in these extra window bytes, so this class must
    // reserve as many.
    windowClass.cbWndExtra = base.cbWndExtra;
    windowClass.lpfnWndProc = StaticWndProc;
    windowClass.hInstance = instance;
    windowClass.hCursor = params.Cursor   ? params.Cursor
                          : base.hCursor ? base.hCursor
                                         : LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = params.Background;
    windowClass.hIcon = params.Icon;
    windowClass.lpszClassName = params.ClassName;
    if (!RegisterClassExW(&windowClass)) throw EOleSysError(HRESULT_FROM_WIN32(GetLastError()));
  }
  const RECT& r = params.Bounds;
  HWND window = CreateWindowExW(params.ExStyle, params.ClassName, params.Caption, params.Style,
                                r.left, r.top, r.right - r.left, r.bottom - r.top, params.Parent,
                                nullptr, instance, this);
  if (window == nullptr) throw EOleSysError(HRESULT_FROM_WIN32(GetLastError()));
}

void TWindow::DestroyWindowHandle() {
  if (FHandle != nullptr) DestroyWindow(FHandle);
}

LRESULT TWindow::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  if (FDefaultProc != nullptr) return CallWindowProcW(FDefaultProc, FHandle, message, wParam, lParam);
  return DefWindowProcW(FHandle, message, wParam, lParam);
}

LRESULT CALLBACK TWindow::StaticWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<TWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    self->FHandle = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<TWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(window, message, wParam, lParam);
  // No exception may cross the system's frames: an error in a handler goes to the
  // standard error box and the program goes on.
  const LRESULT result = Guarded([&] { return self->WndProc(message, wParam, lParam); }, [] {
    // For WM_NCCREATE the 0 returned below refuses the window, so CreateWindowExW fails.
    HandleException();
    return LRESULT{0};
  });
  // Unlinked only after WndProc has seen the message, so the object must not be deleted while
  // handling it.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    self->FHandle = nullptr;
  }
  return result;
}
