// One small owner for kernel handles: closes what it holds, hands out its slot with put()
// after closing the old value.
#pragma once
#include <windows.h>
#include <utility>

class UniqueHandle {
public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : FHandle(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  UniqueHandle(UniqueHandle&& other) noexcept : FHandle(other.release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueHandle() { reset(); }

  HANDLE get() const { return FHandle; }
  explicit operator bool() const { return FHandle != nullptr && FHandle != INVALID_HANDLE_VALUE; }
  HANDLE* put() {
    reset();
    return &FHandle;
  }
  HANDLE release() { return std::exchange(FHandle, nullptr); }
  void reset(HANDLE handle = nullptr) {
    HANDLE old = std::exchange(FHandle, handle);
    if (old != nullptr && old != INVALID_HANDLE_VALUE) CloseHandle(old);
  }

private:
  HANDLE FHandle = nullptr;
};
