#include "runtime/Runtime.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "runtime/Browser.h"
#include "runtime/Frame.h"

namespace {
std::unique_ptr<TRuntime> TheRuntime;
const wchar_t* const WakeClass = L"TamsaRuntimeWake";

void RegisterWindowClass(const wchar_t* name, WNDPROC procedure, UINT style = 0) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.style = style;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = TRuntime::Module();
  windowClass.lpszClassName = name;
  RegisterClassExW(&windowClass);
}
}

const wchar_t* const TRuntime::ViewClass = L"TamsaBrowserView";

TRuntime::TRuntime(const tbr_settings& settings) {
  // Only the user agent changes what the runtime does: there is no cache, cookie store or
  // log to configure, as nothing is kept beyond the process.
  std::wstring userAgent = settings.user_agent ? settings.user_agent : L"";
  if (userAgent.empty()) userAgent = L"Mozilla/5.0 (Windows NT 10.0) TamsaBrowserRuntime/1.0";
  FUserAgent = userAgent;
  FSession = std::make_unique<THttpSession>(userAgent);
  FFetcher = std::make_unique<TFetcher>(*FSession, FQueue);

  RegisterWindowClass(ViewClass, TWebFrame::WindowProc, CS_HREDRAW | CS_VREDRAW);
  RegisterWindowClass(WakeClass, WakeProc);
  FWakeWindow.reset(CreateWindowExW(0, WakeClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Module(), nullptr));
  // Without the window the host's tick still runs the queue, only later.
  if (HWND wake = FWakeWindow.get()) FQueue.SetWake([wake] { PostMessageW(wake, WM_APP, 0, 0); });
}

TRuntime::~TRuntime() {
  // Late reports from WinHTTP's threads wait for no wake-up: the window goes below.
  FQueue.SetWake(nullptr);
  for (auto& browser : FBrowsers) browser->Close();
  FBrowsers.clear();
  FFetcher.reset();
  FQueue.Clear();
  FSession.reset();
  for (int i = 0; i < 50 && LiveHttpFetchCount() > 0; ++i) {
    FQueue.Clear();  // late reports hold their fetch
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FQueue.Clear();
  // A server that never answers can keep WinHTTP in this module's callbacks past the wait:
  // then the module stays loaded until the process ends rather than vanish under them.
  if (LiveHttpFetchCount() > 0) {
    HMODULE pinned = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                       reinterpret_cast<LPCWSTR>(&TRuntime::Module), &pinned);
  }
  UnregisterClassW(ViewClass, Module());
  FWakeWindow.reset();
  UnregisterClassW(WakeClass, Module());
}

LRESULT CALLBACK TRuntime::WakeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_APP) return DefWindowProcW(window, message, wParam, lParam);
  if (TRuntime* runtime = Instance()) runtime->Woken();
  return 0;
}

void TRuntime::Woken() {
  FQueue.WakeArrived();
  if (LOWORD(GetQueueStatus(QS_INPUT)) != 0) return;
  // Work for after the host's turn (a long page's next slice) waits for what the host would
  // paint first. Other work runs at once, as the paint would come only once the wake-ups stop:
  // a stream of them holds it back for a turn's budget at most.
  const auto now = std::chrono::steady_clock::now();
  if (!FUnpaintedSince) FUnpaintedSince = now;
  if (FQueue.WaitsForTurn() || now - *FUnpaintedSince >= TTaskQueue::Budget) {
    for (const auto& browser : FBrowsers)
      if (HWND window = browser->Window()) RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    FUnpaintedSince.reset();
  }
  FQueue.RunPending();
}

TRuntime& TRuntime::Current() { return *TheRuntime; }
TRuntime* TRuntime::Instance() { return TheRuntime.get(); }
void TRuntime::Start(const tbr_settings& settings) { TheRuntime = std::make_unique<TRuntime>(settings); }
void TRuntime::Stop() { TheRuntime.reset(); }

HINSTANCE TRuntime::Module() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&TRuntime::Module), &module);
  return module;
}

TWebBrowser* TRuntime::CreateBrowser(const TBrowserPlace& place, const tbr_client& client, bool released) {
  auto browser = std::make_unique<TWebBrowser>(client, released);
  if (!browser->CreateWindows(place)) return nullptr;
  FBrowsers.push_back(std::move(browser));
  return FBrowsers.back().get();
}

void TRuntime::DeleteLater(TWebBrowser* browser) {
  FQueue.Post([this, browser] {
    auto found = std::find_if(FBrowsers.begin(), FBrowsers.end(),
                              [&](const std::unique_ptr<TWebBrowser>& item) { return item.get() == browser; });
    if (found != FBrowsers.end()) FBrowsers.erase(found);
  });
}
