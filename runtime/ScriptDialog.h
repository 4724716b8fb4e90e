// The boxes a page's script opens (alert, confirm, prompt): a small modal dialog owned by the
// browser's top-level window, in the system's dialog look, captioned with the page's origin so
// that a page cannot pose as the program around it. While one is up the runtime's task queue is
// held: the page's world stands still under the script that waits for the reader. UI thread only.
#pragma once
#include <windows.h>

#include <string>
#include <utility>

enum class TDialogKind { Alert, Confirm, Prompt };

struct TDialogRequest {
  TDialogKind Kind = TDialogKind::Alert;
  std::wstring Caption;
  std::wstring Message;
  std::wstring Value;          // what prompt's field starts with
  bool OfferSuppress = false;  // a check box by which the reader stops the page's further boxes
};

// A box cancelled (Cancel, Escape, its close box, or ended from outside) is not accepted.
struct TDialogAnswer {
  bool Accepted = false;
  std::wstring Value;     // prompt's field as the reader left it
  bool Suppress = false;  // the check box was ticked
};

class TScriptDialog {
public:
  explicit TScriptDialog(TDialogRequest request) : FRequest(std::move(request)) {}
  TScriptDialog(const TScriptDialog&) = delete;
  TScriptDialog& operator=(const TScriptDialog&) = delete;

  // Shows the box over owner, which is disabled meanwhile, and serves the thread's messages (the
  // host's remote calls among them) until the reader answers, End is called, the box's window
  // goes or the thread is told to quit (the quit is passed on). The focus goes back where it was.
  // Cancelled at once while another box is up or after a quit.
  TDialogAnswer Run(HWND owner);
  // Ends the box as cancelled: from a call that its loop dispatched.
  void End() { FEnded = true; }

  // The thread's message loop was told to quit under a box: the program is ending, no box
  // shows any more.
  static bool Quitting();

private:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void OnCommand(int id);
  // Sizes the controls to the message and the box to them, over the owner within its monitor.
  void Place(HWND owner);

  TDialogRequest FRequest;
  TDialogAnswer FAnswer;
  HWND FWindow = nullptr;
  bool FEnded = false;
};
