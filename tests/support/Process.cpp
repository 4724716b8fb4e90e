/*
 * Runs programs from a test and looks at them from outside, through their process handle and their
 * windows. TestProcess owns the handle and ends the process when it is destroyed, while the window
 * functions work from a process id or a window handle. WaitUntil is the general way to wait for a
 * state that has no handle to wait on. The rest gives tests a folder of their own and whole-file
 * reading and writing.
 */
#include "tests/support/Process.h"

#include <shellapi.h>

#include <thread>

std::wstring BinDir() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring dir = path;
  return dir.substr(0, dir.find_last_of(L'\\'));
}

TestProcess::TestProcess(const std::wstring& program, const std::wstring& arguments) {
  std::wstring commandLine = L"\"" + program + L"\"";
  if (!arguments.empty()) commandLine += L" " + arguments;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  // CreateProcessW may write to the command line, so it gets the string's own buffer and not a
  // constant. If the start fails, FProcess stays empty and FId stays 0.
  if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &info))
    return;
  // Held only so that the thread handle is closed on return; the process handle is the one kept.
  const TKernelHandle thread(info.hThread);
  FProcess.reset(info.hProcess);
  FId = info.dwProcessId;
}

TestProcess::~TestProcess() { Kill(); }

bool TestProcess::Running() const {
  return FProcess && WaitForSingleObject(FProcess.get(), 0) == WAIT_TIMEOUT;
}

bool TestProcess::WaitForExit(DWORD milliseconds) {
  // A process that never started counts as ended, so check Running or Id to notice a failed start.
  return !FProcess || WaitForSingleObject(FProcess.get(), milliseconds) == WAIT_OBJECT_0;
}

DWORD TestProcess::ExitCode() const {
  DWORD code = STILL_ACTIVE;
  if (FProcess) GetExitCodeProcess(FProcess.get(), &code);
  return code;
}

void TestProcess::Kill() {
  if (!Running()) return;
  TerminateProcess(FProcess.get(), 99);
  // TerminateProcess only begins the end. Without this wait, files and windows of the process
  // could still be in use when Kill returns.
  WaitForSingleObject(FProcess.get(), 10000);
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Tested before the clock, so the condition is tried at least once even with a timeout of
    // zero, and once more after the last sleep.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    // Keep this thread's own windows and COM calls served while polling.
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

namespace {
struct WindowSearch {
  DWORD ProcessId;
  std::vector<HWND> Found;
};
BOOL CALLBACK CollectTopLevel(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<WindowSearch*>(parameter);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  // EnumWindows passes the top-level windows of every process, so the owner decides; returning
  // TRUE keeps the enumeration going.
  if (owner == search->ProcessId) search->Found.push_back(window);
  return TRUE;
}
BOOL CALLBACK CollectChild(HWND window, LPARAM parameter) {
  reinterpret_cast<std::vector<HWND>*>(parameter)->push_back(window);
  return TRUE;
}
}  // namespace

std::vector<HWND> TopLevelWindows(DWORD processId) {
  WindowSearch search{processId, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, CollectChild, reinterpret_cast<LPARAM>(&found));
  return found;
}

std::wstring ClassName(HWND window) {
  wchar_t name[256] = L"";
  GetClassNameW(window, name, 256);
  return name;
}

std::wstring WindowText(HWND window) {
  DWORD_PTR length = 0;
  // A plain SendMessage would block the test for as long as the other program hangs; here each
  // message gives up after 5 seconds at most.
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length))
    return L"";
  // The extra character is room for the terminator: a text of 5 gets a buffer of 6, and the resize
  // to the 5 copied cuts it off again.
  std::wstring text(length + 1, L'\0');
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data()),
                      SMTO_ABORTIFHUNG, 5000, &copied);
  text.resize(copied);
  return text;
}

HWND MainWindowOf(DWORD processId) {
  // Owned windows, such as most dialogs, are passed over even when they are visible.
  for (HWND window : TopLevelWindows(processId))
    if (IsWindowVisible(window) && GetWindow(window, GW_OWNER) == nullptr) return window;
  return nullptr;
}

TempDir::TempDir() {
  wchar_t base[MAX_PATH] = L"";
  GetTempPathW(MAX_PATH, base);
  static LONG counter = 0;
  const LONG n = InterlockedIncrement(&counter);
  FPath = std::wstring(base) + L"tamsa-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(n) + L"-" + std::to_wstring(GetTickCount());
  CreateDirectoryW(FPath.c_str(), nullptr);
}

TempDir::~TempDir() {
  // pFrom is a list of paths closed by an empty one, so it needs two nulls: this one and the one
  // that c_str adds.
  std::wstring from = FPath + L'\0';
  SHFILEOPSTRUCTW operation{};
  operation.wFunc = FO_DELETE;
  operation.pFrom = from.c_str();
  operation.fFlags = FOF_NO_UI;
  SHFileOperationW(&operation);
}

std::string ReadFileBytes(const std::wstring& path) {
  // Sharing for writing lets a test read a file that another process still has open for writing,
  // such as a progress file.
  TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return {};
  std::string bytes;
  char buffer[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) && read > 0)
    bytes.append(buffer, read);
  return bytes;
}

std::wstring ReadFileUtf8(const std::wstring& path) { return Widen(ReadFileBytes(path)); }

void WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  TFileHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  if (file) WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
}
