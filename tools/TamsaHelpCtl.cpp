// TamsaHelpCtl: the controlling application's side of the viewer as a console command, for
// integrators and scripts. Finds viewers in the Running Object Table and calls them late-bound
// through IDispatch by name, as the controlling application does; starts a viewer and waits
// for its registration.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "base/Handle.h"
#include "base/Text.h"
#include "toolkit/SysUtils.h"
#include "tools/RemoteControl.h"
#include "tools/ViewerCommandLine.h"

namespace {

// The last line of Usage prints the same numbers, so both change together.
enum ExitCode : int { Done = 0, CallFailed = 1, NoSuchViewer = 2, UsageError = 64 };

const wchar_t Usage[] =
    L"usage: TamsaHelpCtl list                       uids of the running viewers, one a line\n"
    L"       TamsaHelpCtl start UID BASE [MONITOR]   start TamsaHelpViewer.exe from this folder,\n"
    L"                                               wait up to 30 s for its registration and\n"
    L"                                               print its process id\n"
    L"       TamsaHelpCtl wait UID [SECONDS]         wait for a viewer with UID (default 30 s)\n"
    L"       TamsaHelpCtl open-page UID PAGE         show BASE + \"index.html?\" + PAGE + \".htm\"\n"
    L"       TamsaHelpCtl open-help UID ID           call OpenHelp with the number ID\n"
    L"       TamsaHelpCtl close UID                  close the viewer\n"
    L"       TamsaHelpCtl status PID                 print the status line of the viewer in\n"
    L"                                               process PID (the address it shows)\n"
    L"UID, BASE and MONITOR reach the viewer unchanged; they cannot hold a double quote, and an\n"
    L"empty one can only come last.\n"
    L"exit codes: 0 done, 1 the call failed, 2 no such viewer, 64 usage error\n";

// Usage states this figure for start and wait, so its text must follow a change here.
constexpr int DefaultWaitSeconds = 30;

// Standard output or error: UTF-16 to a console, UTF-8 to a file or pipe.
void Write(DWORD stream, const std::wstring& text) {
  HANDLE handle = GetStdHandle(stream);
  // GetConsoleMode succeeds only for a console, which is how a redirected stream is told apart.
  DWORD mode = 0;
  DWORD written = 0;
  if (GetConsoleMode(handle, &mode)) {
    WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    return;
  }
  const std::string bytes = WideToUtf8(text);
  WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
void Out(const std::wstring& line) { Write(STD_OUTPUT_HANDLE, line + L"\n"); }
int Fail(int code, const std::wstring& line) {
  Write(STD_ERROR_HANDLE, L"TamsaHelpCtl: " + line + L"\n");
  return code;
}
int UsageFailure(const std::wstring& why) {
  Write(STD_ERROR_HANDLE, L"TamsaHelpCtl: " + why + L"\n" + Usage);
  return UsageError;
}
int NoViewer(const std::wstring& uid) { return Fail(NoSuchViewer, L"no viewer with uid " + uid); }

std::wstring Hex(HRESULT code) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08X", static_cast<unsigned>(code));
  return text;
}

// COM for this thread, a single-threaded apartment as the controlling application has.
class TComApartment {
public:
  TComApartment() : FResult(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;
  ~TComApartment() {
    // S_FALSE, meaning COM was already initialized on this thread, also counts as success and
    // needs its CoUninitialize; a failed call must not get one.
    if (SUCCEEDED(FResult)) CoUninitialize();
  }

private:
  HRESULT FResult;
};

// Takes the hexadecimal forms of TryStrToInt too: "0x10" is 16. For "-5" it returns false, though
// value has become -5.
bool ReadCount(const std::wstring& text, int& value) { return TryStrToInt(text, value) && value >= 0; }

// Polls until the condition holds or the time is up.
template <typename TCondition>
bool PollFor(std::chrono::milliseconds limit, TCondition condition) {
  // The condition runs at least once, even with a limit of 0. Time spent inside it counts, but a
  // slow call is not cut short, so the wait can exceed the limit.
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

int List() {
  for (const std::wstring& uid : HelpViewerUids()) Out(uid);
  return Done;
}

int Call(const std::wstring& uid, const wchar_t* method, const TCallArgument& argument) {
  Microsoft::WRL::ComPtr<IDispatch> viewer = FindHelpViewer(uid);
  if (!viewer) return NoViewer(uid);
  const TCallResult result = CallMethod(viewer.Get(), method, argument);
  if (SUCCEEDED(result.Result)) return Done;
  // A failing method arrives as DISP_E_EXCEPTION; its own code is the one that tells.
  const HRESULT code =
      result.Result == DISP_E_EXCEPTION && FAILED(result.Code) ? result.Code : result.Result;
  // The server's own description wins over the system's text for the code chosen above. With scode
  // 0x80070057 behind DISP_E_EXCEPTION that code is shown; if the server left scode at 0,
  // DISP_E_EXCEPTION itself is.
  const std::wstring description =
      result.Description.empty() ? SystemMessage(static_cast<DWORD>(code)) : result.Description;
  return Fail(CallFailed, std::wstring(method) + L" failed: " + Hex(code) + L" " + description);
}

size_t Registrations(const std::wstring& uid) {
  size_t count = 0;
  for (const std::wstring& registered : HelpViewerUids()) count += registered == uid ? 1 : 0;
  return count;
}

std::wstring OwnFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    // When the buffer is too short the return value equals its size, so only a smaller one means
    // the path is whole. Otherwise the buffer doubles, from 260 to 520 and so on, and the call is
    // repeated.
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  return path.substr(0, path.find_last_of(L'\\'));
}

// Starts the viewer and watches for two things at once: a rise in registrations under the uid and
// the end of the process. viewerArguments must hold at least the uid; Run passes two or three
// items.
int Start(const std::vector<std::wstring>& viewerArguments) {
  const std::optional<std::wstring> tail = ViewerArguments(viewerArguments);
  if (!tail) return UsageFailure(L"this argument list cannot reach the viewer unchanged");
  const std::wstring& uid = viewerArguments[0];
  const std::wstring program = OwnFolder() + L"\\TamsaHelpViewer.exe";
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!tail->empty()) commandLine += L" " + *tail;

  // Counted, so that a viewer already registered under this uid does not answer for the new one.
  const size_t before = Registrations(uid);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write into the command line, so it gets the string's own buffer, not a
  // constant.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info))
    return Fail(CallFailed, L"cannot start " + program + L": " + SystemMessage(GetLastError()));
  const TKernelHandle process(info.hProcess);
  const TKernelHandle thread(info.hThread);

  bool ended = false;
  const bool registered = PollFor(std::chrono::seconds(DefaultWaitSeconds), [&] {
    // With one viewer already registered, before is 1 and a count of 2 ends the wait. An early
    // exit of the process ends it too, instead of using up the 30 seconds.
    if (Registrations(uid) > before) return true;
    ended = WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
    return ended;
  });
  // PollFor also returns true when the process has ended, so ended must be ruled out.
  if (registered && !ended) {
    Out(std::to_wstring(info.dwProcessId));
    return Done;
  }
  if (ended) {
    DWORD exitCode = 0;
    GetExitCodeProcess(process.get(), &exitCode);
    return Fail(CallFailed, L"the viewer ended with exit code " + std::to_wstring(exitCode) +
                                L" before it registered uid " + uid);
  }
  // The process is left running on a timeout; its id is in the message so that the caller can find
  // it.
  return Fail(NoSuchViewer, L"no viewer with uid " + uid + L" registered within " +
                                std::to_wstring(DefaultWaitSeconds) + L" s (process id " +
                                std::to_wstring(info.dwProcessId) + L" still runs)");
}

int Wait(const std::wstring& uid, int seconds) {
  // Asks for the object itself, not just the table entry, so success means the viewer has
  // answered. A busy viewer can hold one try beyond the limit.
  if (PollFor(std::chrono::seconds(seconds), [&] { return FindHelpViewer(uid) != nullptr; }))
    return Done;
  return NoViewer(uid);
}

// The viewer's status line: the edit in the panel of its main window.
int Status(DWORD processId) {
  HWND main = nullptr;
  // Each search resumes after the window found last, so viewers of other processes are passed
  // over; main ends up null when none matches.
  while ((main = FindWindowExW(nullptr, main, L"TfMain", nullptr)) != nullptr) {
    DWORD owner = 0;
    GetWindowThreadProcessId(main, &owner);
    if (owner == processId) break;
  }
  // The null checks matter: FindWindowExW with a null parent searches the top-level windows and
  // could find one of another program.
  HWND panel = main != nullptr ? FindWindowExW(main, nullptr, L"TPanel", nullptr) : nullptr;
  HWND edit = panel != nullptr ? FindWindowExW(panel, nullptr, L"TEdit", nullptr) : nullptr;
  if (edit == nullptr)
    return Fail(NoSuchViewer, L"no viewer window in process " + std::to_wstring(processId));
  DWORD_PTR length = 0;
  // A plain SendMessageW would wait without end on a hung viewer; this call gives up when the
  // viewer is hung or after 5000 ms.
  if (!SendMessageTimeoutW(edit, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return Fail(CallFailed, L"the viewer in process " + std::to_wstring(processId) +
                                L" does not answer");
  // One place more for the terminating zero: a length of 5 asks for 6 characters, and copied then
  // comes back as 5, without the zero.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(edit, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  Out(text);
  return Done;
}

int Run(const std::vector<std::wstring>& arguments) {
  if (arguments.empty()) return UsageFailure(L"no command");
  const std::wstring& verb = arguments[0];
  // Counts what follows the verb, so arguments[1] exists as soon as count is at least 1.
  const size_t count = arguments.size() - 1;
  auto wrongCount = [&] { return UsageFailure(L"wrong number of arguments for " + verb); };
  int number = 0;
  if (verb == L"list") return count == 0 ? List() : wrongCount();
  if (verb == L"start") {
    if (count < 2 || count > 3) return wrongCount();
    return Start(std::vector<std::wstring>(arguments.begin() + 1, arguments.end()));
  }
  if (verb == L"wait") {
    if (count < 1 || count > 2) return wrongCount();
    number = DefaultWaitSeconds;
    if (count == 2 && !ReadCount(arguments[2], number))
      return UsageFailure(L"SECONDS is not a whole number of seconds: " + arguments[2]);
    return Wait(arguments[1], number);
  }
  if (verb == L"open-page")
    return count == 2 ? Call(arguments[1], L"OpenHelpPage", arguments[2]) : wrongCount();
  if (verb == L"open-help") {
    if (count != 2) return wrongCount();
    // Negative IDs are allowed here, unlike seconds and process ids, which go through ReadCount.
    if (!TryStrToInt(arguments[2], number))
      return UsageFailure(L"ID is not a 32-bit integer: " + arguments[2]);
    return Call(arguments[1], L"OpenHelp", number);
  }
  // The empty braces select std::monostate, so CloseHelp is called without an argument.
  if (verb == L"close") return count == 1 ? Call(arguments[1], L"CloseHelp", {}) : wrongCount();
  if (verb == L"status") {
    if (count != 1) return wrongCount();
    if (!ReadCount(arguments[1], number))
      return UsageFailure(L"PID is not a process id: " + arguments[1]);
    return Status(static_cast<DWORD>(number));
  }
  return UsageFailure(L"unknown command " + verb);
}

}  // namespace

int main() {
  // Must outlive the COM pointers: they live inside the calls made by Run and are released before
  // this is destroyed, so CoUninitialize comes last.
  const TComApartment apartment;
  // Its own arguments follow the usual Windows rules, unlike the viewer's, so that a page
  // name may hold anything.
  return Run(SystemCommandLineArguments());
}
