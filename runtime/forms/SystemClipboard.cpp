/*
 * Each call opens the clipboard through a scoped object and works on the Unicode text it holds.
 */
#include "runtime/forms/SystemClipboard.h"

#include "base/Clipboard.h"

namespace forms {

std::wstring TSystemClipboard::Text() {
  TOpenClipboard open(FOwner);
  if (!open) return {};
  HANDLE data = GetClipboardData(CF_UNICODETEXT);
  const auto* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
  if (!text) return {};
  // The length is bounded by the block's own size, so text without a terminator is not read past
  // its end.
  std::wstring copy(text, wcsnlen(text, GlobalSize(data) / sizeof(wchar_t)));
  GlobalUnlock(data);
  return copy;
}

void TSystemClipboard::SetText(const std::wstring& text) {
  TOpenClipboard open(FOwner);
  if (open && EmptyClipboard()) PutClipboardData(CF_UNICODETEXT, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
}

}  // namespace forms
