#include "launcher/unShellExecute.h"

#include <objbase.h>

#include "base/Handle.h"
#include "launcher/unWow64FsRedirection.h"
#include "toolkit/Application.h"

namespace {

constexpr DWORD kWaitSliceMs = 1000;

bool Assigned(const TShellExecuteThread::TTermProc& TermProc) {
  return TermProc != nullptr && static_cast<bool>(*TermProc);
}

// Undoes, on every way out, what the body set up around the shell call: the redirection
// first, then COM.
class TShellCallScope {
public:
  explicit TShellCallScope(bool disableWow64FsRedirection)
      : FRedirectionDisabled(disableWow64FsRedirection) {
    if (FRedirectionDisabled) Wow64FsRedirectionDisable(FSavedRedirection);
    FComInitialized =
        SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  }
  TShellCallScope(const TShellCallScope&) = delete;
  TShellCallScope& operator=(const TShellCallScope&) = delete;
  ~TShellCallScope() {
    // Reverted also when the switch-off failed: the value is then what it left, or null.
    if (FRedirectionDisabled) Wow64FsRedirectionRevert(FSavedRedirection);
    // A failed initialization (a thread already in another apartment) must not be undone,
    // or the apartment that someone else set up would be torn down.
    if (FComInitialized) CoUninitialize();
  }

private:
  bool FRedirectionDisabled;
  PVOID FSavedRedirection = nullptr;
  bool FComInitialized = false;
};

}  // namespace

void TShellExecuteThread::StartWithTermProc(TTermProc TermProc) {
  FTermProc = std::move(TermProc);
  if (Assigned(FTermProc)) OnTerminate = TNotifyEvent(this, &TShellExecuteThread::CallTermProc);
  Start();
}

void TShellExecuteThread::CallTermProc(TObject* /*Sender*/) {
  if (Assigned(FTermProc)) (*FTermProc)();
}

void TShellExecuteThread::Execute() {
  ShellExecuteAndWait(FExecutePath, FVerb, FParameters, FDisableWow64FsRedirection, sei,
                      FErrorMessage, dwExitCode);
}

void TShellExecuteThread::ShellExecuteAndWait(std::wstring ExecutePath, std::wstring Verb,
                                              std::wstring Parameters,
                                              bool DisableWow64FsRedirection,
                                              SHELLEXECUTEINFOW& sei, std::wstring& ErrorMessage,
                                              DWORD& ExitCode) {
  const TShellCallScope scope(DisableWow64FsRedirection);

  // Empty strings go as L"", never as null: c_str() of an empty string is exactly that.
  sei.cbSize = sizeof(sei);
  sei.lpFile = ExecutePath.c_str();
  sei.lpParameters = Parameters.c_str();
  sei.lpVerb = Verb.c_str();

  if (!ShellExecuteExW(&sei)) {
    const DWORD error = GetLastError();
    ErrorMessage = L"Unable to execute '" + ExecutePath + L"'.  error=" + std::to_wstring(error);
    return;
  }

  // Without SEE_MASK_NOCLOSEPROCESS there is no handle: the first wait fails at once. The
  // owner holds a copy, so the record keeps the handle's value for the caller to see.
  const TKernelHandle process(sei.hProcess);
  DWORD waitResult;
  do {
    waitResult = WaitForSingleObject(sei.hProcess, kWaitSliceMs);
  } while (waitResult == WAIT_TIMEOUT && !TApplication::Terminated());

  GetExitCodeProcess(sei.hProcess, &ExitCode);

  if (waitResult != WAIT_OBJECT_0 && !TApplication::Terminated()) {
    const DWORD error = GetLastError();
    ErrorMessage = L"Unable to wait '" + ExecutePath +
                   L"'. result=" + std::to_wstring(static_cast<int>(waitResult)) +
                   L";error=" + std::to_wstring(static_cast<int>(error));
  }
}
