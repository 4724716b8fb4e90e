// Small owners for the system handles the runtime holds: each closes what it holds, once,
// with the function that kind of handle needs.
#pragma once
#include <windows.h>

#include <utility>

template <typename T, auto Close>
class TOwner {
public:
  TOwner() = default;
  explicit TOwner(T value) : FValue(value) {}
  TOwner(const TOwner&) = delete;
  TOwner& operator=(const TOwner&) = delete;
  TOwner(TOwner&& other) noexcept : FValue(other.release()) {}
  TOwner& operator=(TOwner&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~TOwner() { reset(); }

  T get() const { return FValue; }
  explicit operator bool() const { return FValue != T{}; }
  T* put() {
    reset();
    return &FValue;
  }
  T release() { return std::exchange(FValue, T{}); }
  void reset(T value = T{}) {
    T old = std::exchange(FValue, value);
    if (old != T{}) Close(old);
  }

private:
  T FValue{};
};

using TKernelHandle = TOwner<HANDLE, CloseHandle>;
using TMenuHandle = TOwner<HMENU, DestroyMenu>;
using TGlobalMemory = TOwner<HGLOBAL, GlobalFree>;
using TBstr = TOwner<BSTR, SysFreeString>;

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
