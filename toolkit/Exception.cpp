/*
 * Gives the toolkit's exceptions their wide message with a UTF-8 copy for what(), and turns failed
 * HRESULTs into EOleSysError.
 */
#include "toolkit/Exception.h"

#include <cwchar>

#include "base/Text.h"

namespace {

std::wstring OleErrorMessage(HRESULT code) {
  std::wstring message = SystemMessage(static_cast<DWORD>(code));
  if (!message.empty()) return message;
  // For a code without a system text: 0x80041234 would read "OLE error 80041234".
  wchar_t buffer[32];
  swprintf(buffer, 32, L"OLE error %.8X", static_cast<unsigned>(code));
  return buffer;
}

}  // namespace

// FNarrow is made from the member Message, as the parameter has already been moved from.
Exception::Exception(std::wstring message, int helpContext)
    : Message(std::move(message)), HelpContext(helpContext), FNarrow(WideToUtf8(Message)) {}

const char* Exception::what() const noexcept { return FNarrow.c_str(); }

EOleSysError::EOleSysError(HRESULT errorCode, int helpContext)
    : EOleSysError(OleErrorMessage(errorCode), errorCode, helpContext) {}

EOleSysError::EOleSysError(std::wstring message, HRESULT errorCode, int helpContext)
    : Exception(std::move(message), helpContext), ErrorCode(errorCode) {}

void OleCheck(HRESULT hr) {
  if (FAILED(hr)) throw EOleSysError(hr);
}
