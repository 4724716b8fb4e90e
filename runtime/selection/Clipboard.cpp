#include "runtime/selection/Clipboard.h"

#include <cstring>

#include "base/Handle.h"

namespace selection {

namespace {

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

// Hands bytes to the clipboard under format; the clipboard owns the memory once it took it.
bool Put(UINT format, const void* bytes, size_t size) {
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

}  // namespace

bool WriteClipboard(HWND owner, std::wstring_view text, std::string_view html) {
  std::wstring lines;
  lines.reserve(text.size() + text.size() / 16);
  for (wchar_t c : text) {
    if (c == L'\n') lines += L'\r';
    lines += c;
  }
  const UINT htmlFormat = RegisterClipboardFormatW(L"HTML Format");
  TOpenClipboard clipboard(owner);
  if (!clipboard || !EmptyClipboard()) return false;
  const bool plain = Put(CF_UNICODETEXT, lines.c_str(), (lines.size() + 1) * sizeof(wchar_t));
  const std::string data(html);
  const bool marked = htmlFormat && Put(htmlFormat, data.c_str(), data.size() + 1);
  return plain && marked;
}

}  // namespace selection
