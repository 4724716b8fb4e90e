/*
 * Starts the runtime on the test's thread, puts one browser in a host window and records what its
 * client callbacks are told. Work moves only while Pump runs: it dispatches messages and runs the
 * task queue until a condition holds. Show and Fetch start a load and then pump until its callback
 * has left a result. The destructor takes things down in the reverse order of the constructor.
 */
#include "tests/unit/runtime/HostedRuntime.h"

#include <gtest/gtest.h>

#include <ole2.h>
#include <winhttp.h>

#include "runtime/Browser.h"
#include "runtime/Runtime.h"

namespace {

// Counts the question and returns 0, which lets the navigation go ahead.
int OnBeforeBrowse(void* context, tbr_browser*, tbr_frame*, const wchar_t*, int) {
  ++static_cast<TReports*>(context)->Browses;
  return 0;
}

void OnAddressChange(void* context, tbr_browser*, tbr_frame* frame, const wchar_t* url) {
  EXPECT_TRUE(static_cast<TWebFrame*>(frame)->IsMain());
  static_cast<TReports*>(context)->Addresses.push_back(url);
}

}  // namespace

HostedRuntime::HostedRuntime() {
  OleInitialize(nullptr);
  tbr_settings settings{};
  settings.size = sizeof(settings);
  settings.user_agent = L"";
  TRuntime::Start(settings);
  // Set on the runtime's session, so only after Start. In order: no limit on resolving a name, 5
  // seconds to connect, and 1 second each to send and to receive.
  WinHttpSetTimeouts(TRuntime::Current().Session(), 0, 5000, 1000, 1000);
  // Wine waits for the answer's headers by this one rather than by the receive time-out.
  DWORD headers = 1000;
  WinHttpSetOption(TRuntime::Current().Session(), WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers,
                   sizeof(headers));
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"HostedRuntimeTestHost";
  RegisterClassExW(&windowClass);
  FHost = CreateWindowExW(0, windowClass.lpszClassName, L"hosted runtime", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480,
                          nullptr, nullptr, windowClass.hInstance, nullptr);
  tbr_client client{};
  client.size = sizeof(client);
  client.context = &Reports;
  client.on_before_browse = OnBeforeBrowse;
  client.on_address_change = OnAddressChange;
  TBrowserPlace place;
  place.Parent = FHost;
  place.Width = 640;
  place.Height = 480;
  place.Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL;
  FBrowser = TRuntime::Current().CreateBrowser(place, client, false);
}

HostedRuntime::~HostedRuntime() {
  // The browser's window is a child of the host and goes with it, while the runtime is still there
  // to handle that.
  DestroyWindow(FHost);
  TRuntime::Stop();
  OleUninitialize();
}

TWebFrame& HostedRuntime::Main() { return FBrowser->MainFrame(); }

bool HostedRuntime::Pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    MSG message;
    // Looked at after every message: the runtime's wake-up runs its queue from one.
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      DispatchMessageW(&message);
      if (condition()) return true;
    }
    TRuntime::Current().Queue().RunPending();
    // Asked before the time limit is looked at, so even a timeout of zero gives the queue one
    // turn.
    if (condition()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    // Sleeps until a message comes, but 10 ms at most, so that a condition which changes without a
    // message is still noticed.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

std::wstring HostedRuntime::Show(const std::wstring& url) {
  // Addresses keeps growing over the fixture's life, so only a report beyond this count belongs to
  // this load: with 2 recorded, the third ends the wait.
  const size_t before = Reports.Addresses.size();
  Main().LoadUrl(url);
  if (!Pump([&] { return Reports.Addresses.size() > before; })) return L"(nothing reported)";
  return Main().Document() ? Main().Document()->Title() : L"(no document)";
}

TFetchResult HostedRuntime::Fetch(const std::wstring& url) {
  TFetchResult answer;
  bool done = false;
  auto fetch = TRuntime::Current().Fetcher().Fetch(url, TFetchPriority::Navigation, [&](TFetchResult& result) {
    answer = std::move(result);
    done = true;
  });
  // The callback sets done during this wait; if the time runs out first, answer is returned as it
  // was constructed.
  Pump([&] { return done; });
  return answer;
}
