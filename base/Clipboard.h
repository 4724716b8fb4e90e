// The system clipboard for one scope, and handing it bytes under a format: the two steps every
// copy takes, whoever copies.
#pragma once
#include <windows.h>

#include <cstring>

#include "base/Handle.h"

// The clipboard opened for this thread until the scope ends.
class TOpenClipboard {
public:
  explicit TOpenClipboard(HWND owner) : FOpen(OpenClipboard(owner) != FALSE) {}
  ~TOpenClipboard() {
    if (FOpen) CloseClipboard();
  }
  TOpenClipboard(const TOpenClipboard&) = delete;
  TOpenClipboard& operator=(const TOpenClipboard&) = delete;
  explicit operator bool() const { return FOpen; }

private:
  bool FOpen;
};

// Hands bytes to the opened clipboard under format; the clipboard owns the memory once it took it.
inline bool PutClipboardData(UINT format, const void* bytes, size_t size) {
  TGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, size));
  if (!memory) return false;
  void* target = GlobalLock(memory.get());
  if (!target) return false;
  std::memcpy(target, bytes, size);
  GlobalUnlock(memory.get());
  if (!SetClipboardData(format, memory.get())) return false;
  memory.release();
  return true;
}
