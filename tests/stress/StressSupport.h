// What the robustness tests add to the shared viewer helper: a viewer that knows its uid,
// is read for its memory and threads and is always ended (by CloseHelp, or by its handle when it hangs),
// a small help site, page requests with any BSTR, and the text of an error box.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/ViewerProcess.h"

inline constexpr DISPID OpenHelpId = 201;
inline constexpr DISPID OpenHelpPageId = 202;
inline constexpr DISPID CloseHelpId = 203;

// A uid no other test process uses: name, this process and a counter.
std::wstring UniqueUid(const std::wstring& name);
std::wstring ViewerProgram();
// The tail the controlling application passes: uid, base, no monitor, each quoted.
std::wstring ViewerArguments(const std::wstring& uid, const std::wstring& base);

// A small help site on the server: the start page and every topic page; returns the base.
std::wstring ServeHelpSite(TestHttpServer& server);

// OpenHelpPage with the page exactly as given, a null BSTR included.
HRESULT OpenHelpPageRaw(IDispatch* viewer, BSTR page);

std::wstring DialogText(HWND dialog);

// True when the exit code is an exception code: the process crashed.
bool Crashed(DWORD exitCode);

class TViewer : public TestViewer {
public:
  // Starts the program with this command-line tail; uid is the one it names.
  TViewer(const std::wstring& uid, const std::wstring& arguments,
          const std::wstring& program = ViewerProgram());

  const std::wstring& Uid() const { return FUid; }
  // The remote object once the viewer has registered (waits for it); null when it never did.
  IDispatch* Object();
  SIZE_T WorkingSet();
  SIZE_T PeakWorkingSet();
  int ThreadCount();
  // CloseHelp, then the wait for the end; false when it did not end within the time (it is
  // then ended by its handle).
  bool Close(DWORD milliseconds = 20000);

private:
  std::wstring FUid;
  Microsoft::WRL::ComPtr<IDispatch> FObject;
};
