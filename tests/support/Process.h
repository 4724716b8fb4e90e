// What end-to-end tests need of processes and windows: start a program, find its windows,
// read their text, and always end it by its own handle.
#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "base/Handle.h"
#include "toolkit/SysUtils.h"

// The folder of the running test program: built programs and DLLs lie beside it.
std::wstring BinDir();

class TestProcess {
public:
  TestProcess() = default;
  // Starts the program with the given command line tail; the program path is quoted.
  TestProcess(const std::wstring& program, const std::wstring& arguments);
  TestProcess(TestProcess&&) = default;
  TestProcess& operator=(TestProcess&&) = default;
  // Ends the process if it still runs, and waits for it.
  ~TestProcess();

  DWORD Id() const { return FId; }
  HANDLE Handle() const { return FProcess.get(); }
  bool Running() const;
  // Waits for the end; false when it did not end in time.
  bool WaitForExit(DWORD milliseconds);
  DWORD ExitCode() const;
  void Kill();

private:
  TKernelHandle FProcess;
  DWORD FId = 0;
};

// Polls until the condition holds; false when the time ran out.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

std::vector<HWND> TopLevelWindows(DWORD processId);
std::vector<HWND> ChildWindows(HWND parent);
std::wstring ClassName(HWND window);
// The text as another process reads it (WM_GETTEXT with a time-out).
std::wstring WindowText(HWND window);
// The first visible top-level window of the process, or null.
HWND MainWindowOf(DWORD processId);

// A file in a fresh temporary folder that the test owns; removed by the destructor.
class TempDir {
public:
  TempDir();
  ~TempDir();
  const std::wstring& Path() const { return FPath; }
  std::wstring File(const std::wstring& name) const { return FPath + L"\\" + name; }

private:
  std::wstring FPath;
};

std::string ReadFileBytes(const std::wstring& path);
std::wstring ReadFileUtf8(const std::wstring& path);
void WriteFileBytes(const std::wstring& path, const std::string& bytes);
inline std::wstring Widen(const std::string& utf8) { return Utf8ToWide(utf8); }
inline std::string Narrow(const std::wstring& text) { return WideToUtf8(text); }
