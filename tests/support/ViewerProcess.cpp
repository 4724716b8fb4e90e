/*
 * Watches a started viewer from outside, finding its windows by process id and window class and
 * its object by uid. Waiting for the object or the main window also ends when the process exits,
 * so a viewer that dies early yields null without using up the time-out. The status wait has no
 * such exit and runs until the text matches or time is up.
 */
#include "tests/support/ViewerProcess.h"

#include <chrono>

#include "tests/support/RotClient.h"

TestViewer::TestViewer(const std::wstring& arguments, const std::wstring& program)
    : FProcess(program, arguments) {}

Microsoft::WRL::ComPtr<IDispatch> TestViewer::WaitForObject(const std::wstring& uid) {
  Microsoft::WRL::ComPtr<IDispatch> object;
  WaitUntil([&] {
    object = FindHelpViewer(uid);
    return object != nullptr || !FProcess.Running();
  });
  return object;
}

HWND TestViewer::WaitForMainWindow() {
  HWND found = nullptr;
  WaitUntil([&] {
    for (HWND window : TopLevelWindows(FProcess.Id()))
      if (ClassName(window) == L"TfMain" && IsWindowVisible(window)) found = window;
    return found != nullptr || !FProcess.Running();
  });
  return found;
}

std::wstring TestViewer::StatusText() {
  for (HWND window : TopLevelWindows(FProcess.Id())) {
    if (ClassName(window) != L"TfMain") continue;
    for (HWND child : ChildWindows(window))
      if (ClassName(child) == L"TEdit") return WindowText(child);
  }
  // A missing window or edit child gives this fallback, not an error, so WaitForStatus can start
  // polling before the window exists.
  return L"";
}

bool TestViewer::WaitForStatus(const std::wstring& text) {
  return WaitUntil([&] { return StatusText() == text; });
}

HWND TestViewer::ErrorBox() {
  for (HWND window : TopLevelWindows(FProcess.Id()))
    if (ClassName(window) == L"#32770" && IsWindowVisible(window)) return window;
  return nullptr;
}

std::wstring Quoted(const std::wstring& argument) { return L"\"" + argument + L"\""; }

// The condition never holds, so the wait lasts its full 300 ms.
void LetTheViewerAct() { WaitUntil([] { return false; }, std::chrono::milliseconds(300)); }
