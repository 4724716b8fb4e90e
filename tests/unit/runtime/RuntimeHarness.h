// Drives the real libcef.dll through its binary interface, as the browser control does: the
// library bound by name, a client that records every event, a parent window, and a loop that
// does the runtime's work while a test waits.
#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "abi/RuntimeApi.h"
#include "tests/support/HttpServer.h"

// A small HTML page around body.
TestHttpServer::Response Html(const std::string& body);

// The entry points, one field a name of the interface's list.
using RuntimeFunctions = TRuntimeEntryPoints;

// The user agent the test process initialises the runtime with.
extern const wchar_t TestUserAgent[];

// libcef.dll beside the test, loaded and initialised once per process (OLE initialised on
// this thread first, as the host application does).
const RuntimeFunctions& Runtime();

// Waits until the condition holds, doing the runtime's work as the host's timer does.
bool Pump(const std::function<bool()>& condition,
          std::chrono::milliseconds timeout = std::chrono::seconds(20));
void PumpFor(std::chrono::milliseconds duration);

struct RecordedEvent {
  std::string Kind;  // "browse", "popup", "menu", "address", "drag"
  std::wstring Url;
  bool Main = false;
  bool Redirect = false;
  DWORD Thread = 0;
  tbr_browser* Browser = nullptr;
  std::wstring Name;  // pop-up target name
  int MenuItems = -1;
};

// Records every callback; the answers are set by the test before it acts.
class RecordingClient {
public:
  tbr_client Client();
  std::vector<RecordedEvent> Events() const;
  std::vector<RecordedEvent> Events(const std::string& kind) const;
  bool Has(const std::string& kind, const std::wstring& url) const;
  void Clear();

  std::function<bool(const RecordedEvent&)> CancelBrowse;  // true cancels; empty: go on
  bool CancelPopup = false;
  bool ClearMenu = false;
  int DragAnswer = 0;

private:
  void Record(const RecordedEvent& event);
  static int OnBeforeBrowse(void*, tbr_browser*, tbr_frame*, const wchar_t*, int);
  static int OnBeforePopup(void*, tbr_browser*, tbr_frame*, const wchar_t*, const wchar_t*,
                           tbr_popup_features*, tbr_window_info*, tbr_browser_settings*, int*);
  static void OnBeforeContextMenu(void*, tbr_browser*, tbr_frame*, const tbr_context_menu_params*,
                                  tbr_menu_model*);
  static void OnAddressChange(void*, tbr_browser*, tbr_frame*, const wchar_t*);
  static int OnDragEnter(void*, tbr_browser*, tbr_drag_data*, DWORD);

  mutable std::mutex FLock;
  std::vector<RecordedEvent> FEvents;
};

// A visible top-level parent window with one browser filling it; closed at the end.
class TestBrowser {
public:
  explicit TestBrowser(RecordingClient& client);
  ~TestBrowser();
  TestBrowser(const TestBrowser&) = delete;
  TestBrowser& operator=(const TestBrowser&) = delete;

  tbr_browser* Get() const { return FBrowser; }
  HWND Window() const;
  HWND Parent() const { return FParent; }
  void Load(const std::wstring& url);
  // Loads and waits for the main frame's address change to url.
  bool LoadAndWait(const std::wstring& url);
  int PaintCount() const;

private:
  RecordingClient& FClient;
  HWND FParent = nullptr;
  tbr_browser* FBrowser = nullptr;
};

// How many inner frames of a browser window, at any depth, show url (each frame's window
// carries its address as its text; the client hears of the main frame's address only).
size_t FramesShowing(HWND browserWindow, const std::wstring& url);

// The top-level windows of this process that the runtime made (pop-ups), visible ones only.
std::vector<HWND> RuntimeTopLevelWindows();
