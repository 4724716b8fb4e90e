// A browser: the window of its main frame, its frame tree, the client it reports to, its
// history, its context menu, its scripts' modal boxes and pop-ups. The opaque handles of the
// binary interface are these objects. UI thread only (the pop-up question alone runs on a
// thread of its own).
#pragma once
#include <windows.h>
#include <ole2.h>
#include <wrl/client.h>

#include <memory>
#include <string>
#include <vector>

#include "abi/RuntimeApi.h"
#include "runtime/Runtime.h"
#include "runtime/ScriptDialog.h"
#include "runtime/Zoom.h"

class TWebFrame;
class TDropTarget;

struct tbr_browser {};

struct TMenuItem {
  int Command;
  std::wstring Text;
  bool Enabled;
};
struct tbr_menu_model {
  std::vector<TMenuItem> Items;
};

struct tbr_drag_data {
  std::wstring LinkUrl;
};

enum class TNavigationKind { Normal, Reload, History };

class TWebBrowser : public tbr_browser {
public:
  // released: nobody holds a handle (a pop-up): freed as soon as its window goes.
  TWebBrowser(const tbr_client& client, bool released);
  ~TWebBrowser();
  TWebBrowser(const TWebBrowser&) = delete;
  TWebBrowser& operator=(const TWebBrowser&) = delete;
  bool CreateWindows(const TBrowserPlace& place);

  HWND Window() const;
  TWebFrame& MainFrame() { return *FMainFrame; }
  bool Closing() const { return FClosing; }
  void StopLoad();
  void Close();
  void Release();
  // The main frame's window is gone (closed, or destroyed with its parent).
  void OnWindowDestroyed();

  TWebFrame* FindFrame(const std::wstring& name);
  // Frames alive in this browser's tree, the main frame's included; kept by TWebFrame.
  int FrameCount() const { return FFrameCount; }
  void CountFrame(int change) { FFrameCount += change; }
  void GoBack() { GoHistory(-1); }
  void GoForward() { GoHistory(1); }
  // delta entries back (negative) or forward through the main frame's history; nothing when
  // there is no such entry.
  void GoHistory(int delta);
  int HistoryLength() const { return static_cast<int>(FHistory.size()); }
  void Reload();
  // A committed navigation of the main frame, for the history.
  void Committed(const std::wstring& url, TNavigationKind kind, int historyIndex);
  // The page zoom of this window, in percent, for all its frames and every page they show
  // from now on; kept in memory only, as long as the window lives.
  int ZoomPercent() const { return FZoomPercent; }
  float ZoomFactor() const { return static_cast<float>(FZoomPercent) / 100; }  // device pixels per CSS pixel
  void SetZoom(int percent);

  // The client's events. Each answers false once the browser began closing inside it, so
  // that callers stop there.
  bool AskBeforeBrowse(TWebFrame& frame, const std::wstring& url, bool redirect);
  // The main frame's address changed: a committed navigation or a move within its document.
  bool ReportAddress(const std::wstring& url);
  int AskDragEnter(tbr_drag_data& data, DWORD allowed);
  void ShowContextMenu(TWebFrame& frame, POINT client, const std::wstring& linkUrl);
  // A box of the page's scripts, owned by the browser's top-level window. Cancelled at once
  // while the browser is closing or the host is taking it to another page.
  TDialogAnswer ShowDialog(const TDialogRequest& request);
  // The host loads a page into the main frame: a box up is ended as cancelled, and the pages
  // on show open no more until the main frame shows another.
  void HostNavigating();
  // A link for a new window: asks before-popup on a thread of its own, then opens it.
  void OpenPopup(TWebFrame& from, const std::wstring& url, const std::wstring& targetName,
                 const TFetchRequest& request = {});

private:
  void RunCommand(int command, const std::wstring& linkUrl);

  tbr_client FClient{};
  int FFrameCount = 0;  // before the frames: they count down as they go
  std::shared_ptr<TWebFrame> FMainFrame;
  Microsoft::WRL::ComPtr<TDropTarget> FDropTarget;
  std::vector<std::wstring> FHistory;
  int FHistoryIndex = -1;
  bool FReleased;
  bool FClosing = false;
  bool FLeaving = false;  // the host's navigation is under way
  TScriptDialog* FDialog = nullptr;  // the box up now
  int FZoomPercent = zoom::DefaultPercent;
};
