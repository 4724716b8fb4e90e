// The runtime's device-context scopes. The handle owners themselves are base's (base/Handle.h),
// included here for the runtime's files.
#pragma once
#include <windows.h>

#include "base/Handle.h"

// A window's client-area device context for measuring outside WM_PAINT.
class TWindowDC {
public:
  explicit TWindowDC(HWND window) : FWindow(window), FDC(GetDC(window)) {}
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  ~TWindowDC() {
    if (FDC) ReleaseDC(FWindow, FDC);
  }
  HDC get() const { return FDC; }

private:
  HWND FWindow;
  HDC FDC;
};

// BeginPaint..EndPaint.
class TPaintScope {
public:
  explicit TPaintScope(HWND window) : FWindow(window) { BeginPaint(window, &FPaint); }
  TPaintScope(const TPaintScope&) = delete;
  TPaintScope& operator=(const TPaintScope&) = delete;
  ~TPaintScope() { EndPaint(FWindow, &FPaint); }
  HDC dc() const { return FPaint.hdc; }
  const RECT& area() const { return FPaint.rcPaint; }

private:
  HWND FWindow;
  PAINTSTRUCT FPaint{};
};
