// The real viewer started by a test: its process, its object in the Running Object Table,
// its main window and status line, and any error box it shows.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <string>

#include "tests/support/Process.h"

class TestViewer {
public:
  // Starts bin\TamsaHelpViewer.exe (or program) with the command-line tail as given.
  explicit TestViewer(const std::wstring& arguments,
                      const std::wstring& program = BinDir() + L"\\TamsaHelpViewer.exe");

  TestProcess& Process() { return FProcess; }
  // The viewer's object once "Tamsa.TamsaHelpViewer" + uid is registered; null on time-out.
  Microsoft::WRL::ComPtr<IDispatch> WaitForObject(const std::wstring& uid);
  // The top-level window of class TfMain, once it is visible; null on time-out.
  HWND WaitForMainWindow();
  std::wstring StatusText();
  // Polls the status line until it reads text.
  bool WaitForStatus(const std::wstring& text);
  // A message box of the viewer's, or null.
  HWND ErrorBox();

private:
  TestProcess FProcess;
};

// To see that something did not happen: the viewer acts on a call, a page, a hop or a click
// within a few ticks of its 10 ms loop, so a missing action would show within this time.
void LetTheViewerAct();

// Quotes an argument for the viewer's command line (no escape character exists).
std::wstring Quoted(const std::wstring& argument);
