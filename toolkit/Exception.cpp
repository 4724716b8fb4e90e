#include "toolkit/Exception.h"

#include <cwchar>

#include "toolkit/SysUtils.h"

namespace {

std::wstring OleErrorMessage(HRESULT code) {
  std::wstring message = SystemMessage(static_cast<DWORD>(code));
  if (!message.empty()) return message;
  wchar_t buffer[32];
  swprintf(buffer, 32, L"OLE error %.8X", static_cast<unsigned>(code));
  return buffer;
}

}  // namespace

Exception::Exception(std::wstring message, int helpContext)
    : Message(std::move(message)), HelpContext(helpContext), FNarrow(WideToUtf8(Message)) {}

const char* Exception::what() const noexcept { return FNarrow.c_str(); }

EOleSysError::EOleSysError(HRESULT errorCode, int helpContext)
    : EOleSysError(OleErrorMessage(errorCode), errorCode, helpContext) {}

EOleSysError::EOleSysError(std::wstring message, HRESULT errorCode, int helpContext)
    : Exception(std::move(message), helpContext), ErrorCode(errorCode) {}

std::wstring SystemMessage(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text;
  if (length != 0 && buffer != nullptr) text.assign(buffer, length);
  LocalFree(buffer);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

void OleCheck(HRESULT hr) {
  if (FAILED(hr)) throw EOleSysError(hr);
}
