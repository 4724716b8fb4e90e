// The one owner for system handles and memory blocks: it closes what it holds, once, with the
// function that kind needs. The value meaning "nothing held" is part of the type, so a kind
// whose failure value is INVALID_HANDLE_VALUE (a file) is never closed by mistake.
#pragma once
#include <windows.h>
#include <oleauto.h>

#include <cstdint>
#include <type_traits>
#include <utility>

template <typename T, auto Close, std::intptr_t Invalid = 0>
class TOwner {
public:
  static T InvalidValue() noexcept {
    if constexpr (std::is_pointer_v<T>) {
      return reinterpret_cast<T>(Invalid);
    } else {
      return static_cast<T>(Invalid);
    }
  }

  TOwner() = default;
  explicit TOwner(T value) noexcept : FValue(value) {}
  TOwner(const TOwner&) = delete;
  TOwner& operator=(const TOwner&) = delete;
  TOwner(TOwner&& other) noexcept : FValue(other.release()) {}
  TOwner& operator=(TOwner&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~TOwner() { reset(); }

  T get() const noexcept { return FValue; }
  explicit operator bool() const noexcept { return FValue != InvalidValue(); }
  // Closes what is held and hands out the empty slot for a function that fills it.
  T* put() noexcept {
    reset();
    return &FValue;
  }
  T release() noexcept { return std::exchange(FValue, InvalidValue()); }
  void reset(T value = InvalidValue()) noexcept {
    const T old = std::exchange(FValue, value);
    if (old != InvalidValue()) Close(old);
  }

private:
  T FValue = InvalidValue();
};

// Events, threads, processes: null when there is none.
using TKernelHandle = TOwner<HANDLE, CloseHandle>;
// What CreateFileW opens: INVALID_HANDLE_VALUE when there is none.
using TFileHandle = TOwner<HANDLE, CloseHandle, -1>;
using TModuleHandle = TOwner<HMODULE, FreeLibrary>;
using TMenuHandle = TOwner<HMENU, DestroyMenu>;
using TGlobalMemory = TOwner<HGLOBAL, GlobalFree>;
// A font, bitmap, pen or brush the program made.
template <typename T>
using TGdiObject = TOwner<T, DeleteObject>;
using TBstr = TOwner<BSTR, SysFreeString>;
// Text the system hands out with CoTaskMemAlloc.
using TTaskMemory = TOwner<LPWSTR, CoTaskMemFree>;
// The argument block of CommandLineToArgvW and other LocalAlloc blocks.
template <typename T>
using TLocalMemory = TOwner<T, LocalFree>;
