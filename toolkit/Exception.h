// The toolkit's exception classes: every failure inside the program is one of these.
// EOleSysError carries the HRESULT of a failed COM call; EAbort is the silent exception.
#pragma once
#include <windows.h>
#include <exception>
#include <string>

class Exception : public std::exception {
public:
  explicit Exception(std::wstring message, int helpContext = 0);
  const char* what() const noexcept override;

  std::wstring Message;
  int HelpContext = 0;

private:
  std::string FNarrow;
};

// Raised to end an operation without an error box.
class EAbort : public Exception {
public:
  EAbort() : Exception(L"Operation aborted") {}
};

class EOleSysError : public Exception {
public:
  EOleSysError(HRESULT errorCode, int helpContext = 0);
  EOleSysError(std::wstring message, HRESULT errorCode, int helpContext = 0);

  HRESULT ErrorCode;
};

// Raises EOleSysError for a failure HRESULT; success codes pass.
void OleCheck(HRESULT hr);
