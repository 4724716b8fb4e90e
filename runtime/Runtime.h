// The runtime between tbr_initialize and tbr_shutdown: what it took from the settings, the
// HTTP session and the fetcher that rations it, the task queue, the browser window class
// and every browser still alive.
// UI thread only, except Queue() and Session(), which the runtime's own threads use too.
#pragma once
#include <windows.h>
#include <winhttp.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abi/RuntimeApi.h"
#include "base/Handle.h"
#include "runtime/Fetch.h"
#include "runtime/TaskQueue.h"

class TWebBrowser;

// Where a new browser window goes and how it looks.
struct TBrowserPlace {
  HWND Parent = nullptr;  // null: a top-level window
  int X = 0, Y = 0, Width = 0, Height = 0;
  DWORD Style = 0;
  DWORD ExStyle = 0;
  std::wstring Name;
};

class TRuntime {
public:
  explicit TRuntime(const tbr_settings& settings);
  ~TRuntime();  // closes every browser and waits (bounded) until WinHTTP lets go
  TRuntime(const TRuntime&) = delete;
  TRuntime& operator=(const TRuntime&) = delete;

  // Valid between tbr_initialize and the end of tbr_shutdown.
  static TRuntime& Current();
  static TRuntime* Instance();
  static void Start(const tbr_settings& settings);
  static void Stop();

  TTaskQueue& Queue() { return FQueue; }
  HINTERNET Session() const { return FSession->get(); }
  TFetcher& Fetcher() { return *FFetcher; }
  const std::wstring& UserAgent() const { return FUserAgent; }
  static HINSTANCE Module();
  static const wchar_t* const ViewClass;

  // A new browser owned by the runtime (the client copied); null when its window fails.
  TWebBrowser* CreateBrowser(const TBrowserPlace& place, const tbr_client& client, bool released);
  // Frees the browser later, from the queue, never inside one of its own calls.
  void DeleteLater(TWebBrowser* browser);
  // A frame painted: the wake-ups hold no paint back now.
  void Painted() { FUnpaintedSince.reset(); }

private:
  static LRESULT CALLBACK WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // The queue's wake-up: the queue run, the browsers' windows painted first where the work
  // waits for that, unless the reader's input waits (it comes first; the host's tick runs the
  // queue after it).
  void Woken();

  // A message-only window: its message brings the runtime's work to the UI thread.
  TOwner<HWND, DestroyWindow> FWakeWindow;
  // The first wake-up since a frame last painted.
  std::optional<std::chrono::steady_clock::time_point> FUnpaintedSince;
  TTaskQueue FQueue;
  std::wstring FUserAgent;
  std::unique_ptr<THttpSession> FSession;
  std::unique_ptr<TFetcher> FFetcher;
  std::vector<std::unique_ptr<TWebBrowser>> FBrowsers;
};
