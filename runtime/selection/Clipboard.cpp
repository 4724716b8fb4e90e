/*
 * Turns line feeds into CR LF, then replaces the clipboard's content with the text and the
 * finished HTML data, and succeeds only when both were stored.
 */
#include "runtime/selection/Clipboard.h"

#include "base/Clipboard.h"

namespace selection {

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
  // Sizes are in bytes and include the terminating null.
  const bool plain = PutClipboardData(CF_UNICODETEXT, lines.c_str(), (lines.size() + 1) * sizeof(wchar_t));
  const std::string data(html);
  const bool marked = htmlFormat && PutClipboardData(htmlFormat, data.c_str(), data.size() + 1);
  return plain && marked;
}

}  // namespace selection
