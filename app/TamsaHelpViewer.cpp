// The viewer's main routine: a secondary start of the browser runtime does only the
// runtime's work; otherwise the main window is created, runs until it is closed, and the
// process-wide state and the runtime are taken down after it.
#include <windows.h>

#include "browser/Runtime.h"
#include "shell/unMain.h"
#include "toolkit/Application.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  try {
    const int secondaryExitCode = RunSecondaryBrowserProcess();
    if (secondaryExitCode >= 0) return secondaryExitCode;
  } catch (...) {
    return 1;
  }

  int exitCode = 0;
  {
    TApplication application;
    Application->Initialize();
    Application->MainFormOnTaskBar = true;
    try {
      Application->CreateForm(fMain);
      // Without the browser or the remote control nothing could work: the error has been
      // shown, end.
      if (fMain->Created()) {
        Application->Run();
      } else {
        exitCode = 1;
      }
    } catch (...) {
      HandleException();
      exitCode = 1;
    }
    FreeForm(fMain);
    SetHelpBaseUrl(L"");
    ShutdownBrowserRuntime();
  }
  return exitCode;
}
