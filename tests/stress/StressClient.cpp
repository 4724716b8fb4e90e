// A controlling application that dies in the middle of its calls: finds the viewer by uid
// and sends it page requests in a row, adding one byte to the progress file per call, until
// it is killed (or, so that it never lingers, after 20,000 calls or a minute).
//   stress_client.exe <uid> <progress file>
#include <windows.h>
#include <shellapi.h>

#include <string>

#include "tools/RemoteControl.h"
#include "base/Handle.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 3) return 1;
  const std::wstring uid = arguments[1];
  const std::wstring progressPath = arguments[2];
  LocalFree(arguments);
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
  int exitCode = 2;
  {
    Microsoft::WRL::ComPtr<IDispatch> viewer;
    for (int i = 0; i < 600 && !(viewer = FindHelpViewer(uid)); ++i) Sleep(100);
    TFileHandle progress(CreateFileW(progressPath.c_str(), FILE_APPEND_DATA,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                      0, nullptr));
    const DWORD end = GetTickCount() + 60000;
    for (int i = 0; viewer && progress && i < 20000 && GetTickCount() < end; ++i) {
      CallMethod(viewer.Get(), 202, L"client-" + std::to_wstring(i));
      DWORD written = 0;
      WriteFile(progress.get(), ".", 1, &written, nullptr);
      exitCode = 0;
    }
  }
  CoUninitialize();
  return exitCode;
}
