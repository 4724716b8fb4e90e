// The runtime's own objects hosted in the test's process, for what its interface does not
// show: one browser in a visible window of its own, its frames and documents read directly, and a
// loop that does the runtime's work, a task queue's turn at a time, while a test waits.
#pragma once
#include <windows.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "runtime/Fetch.h"
#include "runtime/Frame.h"

// What the client is told: the addresses reported (by the main frame only) and the questions
// before browsing.
struct TReports {
  std::vector<std::wstring> Addresses;
  int Browses = 0;
};

// Started with OLE on this thread, as the host application starts it; its fetches give up on
// an answer after a second.
class HostedRuntime {
public:
  HostedRuntime();
  ~HostedRuntime();
  HostedRuntime(const HostedRuntime&) = delete;
  HostedRuntime& operator=(const HostedRuntime&) = delete;

  TWebFrame& Main();
  // Until the condition holds, asked after each turn of the runtime's queue; the window's
  // messages are dispatched before each turn, as the host's loop does.
  bool Pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout = std::chrono::seconds(20));
  // Loads url and waits for the browser to report an address; the title then shown.
  std::wstring Show(const std::wstring& url);
  // What the fetcher gives for url, as a navigation gets it.
  TFetchResult Fetch(const std::wstring& url);

  TReports Reports;

private:
  HWND FHost = nullptr;
  TWebBrowser* FBrowser = nullptr;
};
