// Writes a copied selection to the system clipboard in both forms readers paste: plain text
// (CF_UNICODETEXT, lines ended by CR LF) and the registered "HTML Format".
#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace selection {

// owner: the window that holds the clipboard while it is written. False when the clipboard
// could not be opened (another program holds it) or memory ran out.
[[nodiscard]] bool WriteClipboard(HWND owner, std::wstring_view text, std::string_view html);

}  // namespace selection
