// The exported functions of the binary interface: each hands over to the runtime's objects
// and lets no exception out of the library.
#include <windows.h>

#include <vector>

#include "abi/RuntimeApi.h"
#include "base/Boundary.h"
#include "base/Text.h"
#include "runtime/Browser.h"
#include "runtime/Frame.h"

namespace {
// The handles are base-class pointers to the runtime's own objects, so a static downcast recovers
// them. Nothing checks the type at run time; null stays null.
TWebBrowser* Of(tbr_browser* browser) { return static_cast<TWebBrowser*>(browser); }
TWebFrame* Of(tbr_frame* frame) { return static_cast<TWebFrame*>(frame); }
}  // namespace

extern "C" {

int tbr_execute_process(const wchar_t* command_line) {
  return Guarded([&] {
    const std::vector<std::wstring> arguments = SplitCommandLine(command_line ? command_line : L"");
    // The program's own name is element 0, so the process-type switch is looked for in element 1
    // only. A start without it gets -1.
    if (arguments.size() < 2 || !arguments[1].starts_with(TBR_PROCESS_TYPE_SWITCH)) return -1;
    // Single-process: a secondary start has no work of its own.
    return 0;
  }, Answer(-1));
}

int tbr_initialize(const tbr_settings* settings) {
  return Guarded([&] {
    // A second call while a runtime exists answers 0 and leaves the running one as it is.
    if (!settings || TRuntime::Instance()) return 0;
    TRuntime::Start(*settings);
    // A runtime that came up without a session is stopped again before the answer 0.
    return TRuntime::Current().Session() ? 1 : (TRuntime::Stop(), 0);
  }, Answer(0));
}

void tbr_do_message_loop_work(void) {
  Guarded([] {
    // Does nothing without a runtime, so a host's loop may call this before initialisation.
    if (TRuntime* runtime = TRuntime::Instance()) runtime->Queue().RunPending();
    return 0;
  }, Answer(0));
}

void tbr_shutdown(void) {
  Guarded([] {
    TRuntime::Stop();
    return 0;
  }, Answer(0));
}

tbr_browser* tbr_browser_create(HWND parent, const RECT* parent_rect, const wchar_t* url,
                                const tbr_client* client, const tbr_browser_settings*) {
  return Guarded([&]() -> tbr_browser* {
    if (!TRuntime::Instance() || !client || !parent_rect) return nullptr;
    TBrowserPlace place;
    place.Parent = parent;
    place.X = parent_rect->left;
    place.Y = parent_rect->top;
    // The record wants a size, not a right edge: left 10 and right 810 give a width of 800.
    place.Width = parent_rect->right - parent_rect->left;
    place.Height = parent_rect->bottom - parent_rect->top;
    place.Style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP;
    // The false means that the host holds a handle: the object outlives its window until
    // tbr_browser_release.
    TWebBrowser* browser = TRuntime::Current().CreateBrowser(place, *client, false);
    // A null or empty address still gives a browser, only with nothing loaded.
    if (browser && url && *url) browser->MainFrame().LoadUrl(url);
    return browser;
  }, Answer(static_cast<tbr_browser*>(nullptr)));
}

HWND tbr_browser_get_window(tbr_browser* browser) { return browser ? Of(browser)->Window() : nullptr; }

tbr_frame* tbr_browser_get_main_frame(tbr_browser* browser) {
  // A closing browser answers null, so the host gets no frame whose window is going away.
  return browser && !Of(browser)->Closing() ? &Of(browser)->MainFrame() : nullptr;
}

void tbr_browser_stop_load(tbr_browser* browser) {
  if (browser) Guarded([&] { Of(browser)->StopLoad(); return 0; }, Answer(0));
}

// The second argument has no effect. The handle stays valid after the window is gone, until it is
// released.
void tbr_browser_close(tbr_browser* browser, int) {
  if (browser) Guarded([&] { Of(browser)->Close(); return 0; }, Answer(0));
}

void tbr_browser_release(tbr_browser* browser) {
  if (browser) Guarded([&] { Of(browser)->Release(); return 0; }, Answer(0));
}

int tbr_frame_is_main(tbr_frame* frame) { return frame && Of(frame)->IsMain() ? 1 : 0; }

const wchar_t* tbr_frame_get_url(tbr_frame* frame) { return frame ? Of(frame)->Url().c_str() : L""; }

void tbr_frame_load_url(tbr_frame* frame, const wchar_t* url) {
  if (frame && url) Guarded([&] {
    // Must come before LoadUrl: it ends a script's box that is up and refuses new ones until the
    // main frame commits. Other frames skip it, as their loads do not replace the main page.
    if (Of(frame)->IsMain()) Of(frame)->Browser().HostNavigating();
    Of(frame)->LoadUrl(url);
    return 0;
  }, Answer(0));
}

int tbr_menu_model_get_count(tbr_menu_model* model) {
  return model ? static_cast<int>(model->Items.size()) : 0;
}

// A host that empties the model from its before-context-menu callback suppresses the menu, since
// an empty model is not shown.
int tbr_menu_model_clear(tbr_menu_model* model) {
  if (!model) return 0;
  model->Items.clear();
  return 1;
}

// The text belongs to the drag data and is good only as long as that object lives unchanged.
const wchar_t* tbr_drag_data_get_link_url(tbr_drag_data* drag_data) {
  return drag_data ? drag_data->LinkUrl.c_str() : L"";
}

}  // extern "C"
