// A program that ends while its launchers still wait, as the viewer may: starts 64 launchers
// at once, 48 on a program that ends with code 7 and 16 on one that waits for the release
// file. Once the 48 have reported back on the main thread it writes "<window> <ok> <failed>"
// to the ready file and runs its message loop until its window is closed; then it ends the
// way the viewer ends, with 16 launchers still waiting.
//   launcher_host.exe <target program> <release file> <ready file>
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>

#include "launcher/unShellExecute.h"
#include "toolkit/Application.h"
#include "base/Handle.h"

namespace {

constexpr int Quick = 48;
constexpr int Waiting = 16;
int Succeeded = 0;
int Failed = 0;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_CLOSE) {
    Application->Terminate();
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void WriteReady(const std::wstring& path, HWND window) {
  const std::string text = std::to_string(reinterpret_cast<UINT_PTR>(window)) + " " +
                           std::to_string(Succeeded) + " " + std::to_string(Failed);
  const std::wstring partial = path + L".partial";
  {
    const TFileHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
  MoveFileExW(partial.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr || count < 4) return 1;
  const std::wstring target = arguments[1];
  const std::wstring release = arguments[2];
  const std::wstring ready = arguments[3];
  LocalFree(arguments);

  TApplication application;
  application.Initialize();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = L"TamsaLauncherHost";
  RegisterClassExW(&windowClass);
  HWND window = CreateWindowExW(0, L"TamsaLauncherHost", L"", WS_OVERLAPPEDWINDOW, 0, 0, 100,
                                100, nullptr, nullptr, instance, nullptr);

  for (int i = 0; i < Quick + Waiting; ++i) {
    auto* launcher = TThread::Create<TShellExecuteThread>(true);
    launcher->FreeOnTerminate = true;
    launcher->SetExecutePath(target);
    launcher->sei.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    if (i >= Quick) {
      launcher->SetParameters(L"--wait-for \"" + release + L"\"");
      launcher->Start();  // like the viewer's: nobody hears back from it
      continue;
    }
    launcher->SetParameters(L"--exit 7");
    launcher->StartWithTermProc(std::make_shared<std::function<void()>>([=] {
      ++(launcher->dwExitCode == 7 && launcher->ErrorMessage().empty() ? Succeeded : Failed);
      if (Succeeded + Failed == Quick) WriteReady(ready, window);
    }));
  }
  application.Run();
  DestroyWindow(window);
  return 0;
}
