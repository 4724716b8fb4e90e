#include "runtime/forms/SystemClipboard.h"

#include <cstring>

#include "base/Handle.h"

namespace forms {

namespace {

// Opens the clipboard for as long as it lives.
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

}  // namespace

std::wstring TSystemClipboard::Text() {
  TOpenClipboard open(FOwner);
  if (!open) return {};
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (!text) return {};
  std::wstring copy(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t)));
  GlobalUnlock(data);
  return copy;
}

void TSystemClipboard::SetText(const std::wstring& text) {
  TGlobalMemory memory(GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t)));
  void* bytes = memory ? GlobalLock(memory.get()) : nullptr;
  if (!bytes) return;
  std::memcpy(bytes, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  GlobalUnlock(memory.get());
  TOpenClipboard open(FOwner);
  if (!open || !EmptyClipboard()) return;
  if (SetClipboardData(CF_UNICODETEXT, memory.get())) memory.release();  // the system owns it now
}

}  // namespace forms
