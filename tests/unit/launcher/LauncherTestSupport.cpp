/*
 * Gives the launcher tests control over a waiting program and puts files into the real system
 * folder. A test passes the program a record and a gate path, polls the record until its pid line
 * appears, and creates the gate file to let the program end. System files are copied and deleted
 * on short-lived threads, so the caller's view of the folder stays as it was.
 */
#include "tests/unit/launcher/LauncherTestSupport.h"

#include <functional>
#include <thread>

#include "tests/support/Process.h"

namespace {

// Runs work on a thread of its own with the redirection switched off through kernel32
// directly, so that setting up a probe does not depend on the code under test.
void WithRedirectionOff(const std::function<void()>& work) {
  // The redirection is a setting of the single thread, so switching it off here leaves the
  // caller's alone. Joining at once keeps the captured references valid.
  std::thread([&] {
    PVOID saved = nullptr;
    Wow64DisableWow64FsRedirection(&saved);
    work();
    Wow64RevertWow64FsRedirection(saved);
  }).join();
}

std::wstring SystemFolder() {
  wchar_t folder[MAX_PATH] = L"";
  GetSystemDirectoryW(folder, MAX_PATH);
  return folder;
}

}  // namespace

std::wstring LaunchTargetPath() { return BinDir() + L"\\launch_target.exe"; }

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

void Gate::Open() { WriteFileBytes(FPath, ""); }

std::map<std::wstring, std::wstring> ReadRecord(const std::wstring& path) {
  std::map<std::wstring, std::wstring> record;
  const std::wstring text = ReadFileUtf8(path);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    const std::wstring line = text.substr(start, end - start);
    const size_t equals = line.find(L'=');
    // Splits at the first equals sign only, so "a=b=c" gives the name "a" and the value "b=c".
    if (equals != std::wstring::npos) record[line.substr(0, equals)] = line.substr(equals + 1);
    start = end + 1;
  }
  return record;
}

bool WaitForRecord(const std::wstring& path) {
  return WaitUntil([&] { return ReadRecord(path).count(L"pid") == 1; });
}

bool FileVisible(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

RealSystemFile::RealSystemFile(const std::wstring& source, const std::wstring& name)
    : FPath(SystemFolder() + L"\\" + name) {
  WithRedirectionOff([&] { CopyFileW(source.c_str(), FPath.c_str(), FALSE); });
}

RealSystemFile::~RealSystemFile() {
  WithRedirectionOff([&] { DeleteFileW(FPath.c_str()); });
}

std::wstring UniqueName(const std::wstring& stem) {
  return stem + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
         std::to_wstring(GetTickCount());
}
