/*
 * Loads the runtime library, hosts a browser in a plain window and turns the runtime's callbacks
 * into a list that tests can query. The first call to Runtime() binds and initialises the library,
 * and the rest of the harness reaches it through that table. A RecordingClient hands out its own
 * address as callback context, so each static callback finds its way back to the object, records
 * an event and returns the answer the test chose. TestBrowser ties a window, a browser and such a
 * client together. Waiting goes through Pump, which runs the runtime's work between checks, and
 * the event list is guarded by a mutex.
 */
#include "tests/unit/runtime/RuntimeHarness.h"

#include <ole2.h>

#include <thread>

#include "tests/support/Process.h"

const wchar_t TestUserAgent[] = L"TamsaRuntimeTest/1.0";

namespace {
// Each failure throws instead of returning a half-filled table, so a caller that gets a result has
// a bound and initialised library. OLE has to be initialised on this thread before the runtime
// starts.
RuntimeFunctions Load() {
  HMODULE library = LoadLibraryW((BinDir() + L"\\libcef.dll").c_str());
  if (!library) throw std::runtime_error("libcef.dll cannot be loaded");
  RuntimeFunctions f{};
  if (!BindRuntimeEntryPoints(library, f)) throw std::runtime_error("libcef.dll lacks an entry point");
  OleInitialize(nullptr);
  tbr_settings settings{};
  settings.size = sizeof(settings);
  settings.single_process = 1;
  settings.browser_subprocess_path = L"";
  settings.cache_path = L"";
  settings.user_agent = TestUserAgent;
  settings.product_version = L"";
  settings.locale = L"";
  settings.log_file = L"";
  settings.log_severity = 99;
  settings.javascript_flags = L"";
  settings.resources_dir_path = L"";
  settings.locales_dir_path = L"";
  if (!f.initialize(&settings)) throw std::runtime_error("tbr_initialize failed");
  return f;
}

LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// Both strings are copied into the event, so it stays valid after the callback's pointers are
// gone; neither may be null. The thread noted is the one the callback runs on, so this must be
// called from the callback itself.
RecordedEvent Event(const char* kind, const wchar_t* url, bool main, bool redirect, tbr_browser* browser) {
  RecordedEvent event;
  event.Kind = kind;
  event.Url = url;
  event.Main = main;
  event.Redirect = redirect;
  event.Thread = GetCurrentThreadId();
  event.Browser = browser;
  return event;
}

// EnumWindows visits the windows of other processes too, hence the process check. The LPARAM
// carries the address of the caller's vector, and returning TRUE keeps the enumeration going after
// a match.
BOOL CALLBACK CollectRuntimeWindow(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassName(window) == L"TamsaBrowserView")
    reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}
}  // namespace

const RuntimeFunctions& Runtime() {
  // Built on the first call. If Load throws, the static stays unbuilt and the next call runs the
  // whole load again.
  static const RuntimeFunctions functions = Load();
  return functions;
}

bool Pump(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const RuntimeFunctions& runtime = Runtime();
  return WaitUntil([&] {
    // Work comes before the check, so the condition sees the events that this round's callbacks
    // recorded.
    runtime.do_message_loop_work();
    return condition();
  }, timeout);
}

TestHttpServer::Response Html(const std::string& body) {
  TestHttpServer::Response response;
  response.Body = "<html><head><title>t</title></head><body>" + body + "</body></html>";
  return response;
}

void PumpFor(std::chrono::milliseconds duration) {
  // The condition never holds, so the wait lasts until the timeout; its false result means nothing
  // here and is dropped.
  Pump([] { return false; }, duration);
}

tbr_client RecordingClient::Client() {
  tbr_client client{};
  client.size = sizeof(client);
  // A raw pointer to this object: the client must stay at the same address and outlive the
  // browser, including the pumping in TestBrowser's destructor. Declare it before the TestBrowser.
  client.context = this;
  client.on_before_browse = OnBeforeBrowse;
  client.on_before_popup = OnBeforePopup;
  client.on_before_context_menu = OnBeforeContextMenu;
  client.on_address_change = OnAddressChange;
  client.on_drag_enter = OnDragEnter;
  return client;
}

std::vector<RecordedEvent> RecordingClient::Events() const {
  std::lock_guard<std::mutex> lock(FLock);
  return FEvents;
}

std::vector<RecordedEvent> RecordingClient::Events(const std::string& kind) const {
  std::vector<RecordedEvent> found;
  // Works on the copy from Events(), which takes the lock itself. Holding FLock here as well would
  // deadlock, as the mutex is not recursive.
  for (const RecordedEvent& event : Events())
    if (event.Kind == kind) found.push_back(event);
  return found;
}

bool RecordingClient::Has(const std::string& kind, const std::wstring& url) const {
  for (const RecordedEvent& event : Events())
    if (event.Kind == kind && event.Url == url) return true;
  return false;
}

void RecordingClient::Clear() {
  std::lock_guard<std::mutex> lock(FLock);
  FEvents.clear();
}

void RecordingClient::Record(const RecordedEvent& event) {
  std::lock_guard<std::mutex> lock(FLock);
  FEvents.push_back(event);
}

int RecordingClient::OnBeforeBrowse(void* context, tbr_browser* browser, tbr_frame* frame,
                                    const wchar_t* url, int isRedirect) {
  auto* self = static_cast<RecordingClient*>(context);
  const RecordedEvent event = Event("browse", url, Runtime().frame_is_main(frame) == 1, isRedirect == 1, browser);
  self->Record(event);
  // The event is recorded first, so a cancelled navigation is listed too. CancelBrowse runs with
  // the lock released and may therefore query the client's events.
  return self->CancelBrowse && self->CancelBrowse(event) ? 1 : 0;
}

int RecordingClient::OnBeforePopup(void* context, tbr_browser* browser, tbr_frame*, const wchar_t* url,
                                   const wchar_t* name, tbr_popup_features*, tbr_window_info*,
                                   tbr_browser_settings*, int*) {
  auto* self = static_cast<RecordingClient*>(context);
  RecordedEvent event = Event("popup", url, false, false, browser);
  event.Name = name;
  self->Record(event);
  return self->CancelPopup ? 1 : 0;
}

void RecordingClient::OnBeforeContextMenu(void* context, tbr_browser* browser, tbr_frame* frame,
                                          const tbr_context_menu_params* params, tbr_menu_model* model) {
  auto* self = static_cast<RecordingClient*>(context);
  RecordedEvent event = Event("menu", params->link_url, Runtime().frame_is_main(frame) == 1, false, browser);
  // Counted before the menu may be cleared: with ClearMenu set, a menu of five items is still
  // recorded as 5. Other kinds of event keep -1.
  event.MenuItems = Runtime().menu_model_get_count(model);
  self->Record(event);
  if (self->ClearMenu) Runtime().menu_model_clear(model);
}

void RecordingClient::OnAddressChange(void* context, tbr_browser* browser, tbr_frame* frame,
                                      const wchar_t* url) {
  auto* self = static_cast<RecordingClient*>(context);
  self->Record(Event("address", url, Runtime().frame_is_main(frame) == 1, false, browser));
}

int RecordingClient::OnDragEnter(void* context, tbr_browser* browser, tbr_drag_data* data, DWORD) {
  auto* self = static_cast<RecordingClient*>(context);
  self->Record(Event("drag", Runtime().drag_data_get_link_url(data), false, false, browser));
  return self->DragAnswer;
}

TestBrowser::TestBrowser(RecordingClient& client) : FClient(client) {
  const RuntimeFunctions& runtime = Runtime();
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = ParentProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"RuntimeTestParent";
  // For a second TestBrowser in the same process this fails because the class already exists; the
  // result is ignored and the window uses the class registered earlier.
  RegisterClassExW(&windowClass);
  FParent = CreateWindowExW(0, L"RuntimeTestParent", L"runtime test", WS_OVERLAPPEDWINDOW | WS_VISIBLE |
                            WS_CLIPCHILDREN, 0, 0, 800, 600, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  RECT client_area{};
  // The 800 by 600 above includes the caption and borders, so the browser gets the smaller client
  // area.
  GetClientRect(FParent, &client_area);
  const tbr_client callbacks = client.Client();
  tbr_browser_settings settings{};
  settings.size = sizeof(settings);
  FBrowser = runtime.browser_create(FParent, &client_area, L"", &callbacks, &settings);
}

TestBrowser::~TestBrowser() {
  const RuntimeFunctions& runtime = Runtime();
  if (FBrowser) {
    runtime.browser_stop_load(FBrowser);
    runtime.browser_close(FBrowser, 0);
    runtime.browser_release(FBrowser);
  }
  // Takes down every visible pop-up of the process, not just this browser's, so two TestBrowsers
  // alive at once would lose each other's pop-ups.
  for (HWND popup : RuntimeTopLevelWindows()) DestroyWindow(popup);
  DestroyWindow(FParent);
  // Gives the runtime a moment to finish the work that closing leaves behind before the next test
  // begins.
  PumpFor(std::chrono::milliseconds(50));
}

HWND TestBrowser::Window() const { return Runtime().browser_get_window(FBrowser); }

void TestBrowser::Load(const std::wstring& url) {
  Runtime().frame_load_url(Runtime().browser_get_main_frame(FBrowser), url.c_str());
}

// Counts matching address events instead of looking for one, so loading the same page again waits
// for a new event: with one already recorded, the count must reach 2. The address must match
// exactly; a page that ends up elsewhere gives false after Pump's default timeout.
bool TestBrowser::LoadAndWait(const std::wstring& url) {
  const auto commits = [&] {
    size_t count = 0;
    for (const RecordedEvent& event : FClient.Events("address"))
      if (event.Main && event.Browser == FBrowser && event.Url == url) ++count;
    return count;
  };
  const size_t before = commits();
  Load(url);
  return Pump([&] { return commits() > before; });
}

int TestBrowser::PaintCount() const {
  // The number is stored directly as the property's handle value, not behind a pointer. A missing
  // property reads as null and gives 0.
  return static_cast<int>(reinterpret_cast<INT_PTR>(GetPropW(Window(), L"TamsaPaintCount")));
}

size_t FramesShowing(HWND browserWindow, const std::wstring& url) {
  size_t count = 0;
  for (HWND frame : ChildWindows(browserWindow)) count += WindowText(frame) == url ? 1 : 0;
  return count;
}

std::vector<HWND> RuntimeTopLevelWindows() {
  std::vector<HWND> found;
  EnumWindows(CollectRuntimeWindow, reinterpret_cast<LPARAM>(&found));
  return found;
}
