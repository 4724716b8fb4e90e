// The runtime calls back through plain C functions with a context pointer. That pointer is a
// small record shared by the control's browser and its pop-ups; the control clears it when
// it lets its browser go, and the record itself lives until the runtime is shut down, so a
// late callback finds it cleared instead of reaching a destroyed control. No exception may
// cross back into the runtime: every callback is guarded. The two questions about where the
// browser may go fail closed: when the answer cannot be had (the handler raised, the control
// or its client is gone), the navigation or pop-up is cancelled.
#include "browser/Chromium.h"

#include <atomic>
#include <exception>

#include "base/Boundary.h"
#include "toolkit/Application.h"
#include "toolkit/Thread.h"

struct TChromiumContext {
  std::atomic<TChromium*> Control{nullptr};
};

namespace {

TChromium* ControlOf(void* context) {
  return context != nullptr ? static_cast<TChromiumContext*>(context)->Control.load() : nullptr;
}

std::wstring Text(const wchar_t* text) { return text != nullptr ? text : L""; }

// Inside a catch block: the error goes to the standard error box on the main thread. A
// callback on one of the runtime's threads hands it over without waiting, as the main thread
// may itself be waiting for the runtime.
void ReportFailure() noexcept {
  try {
    TThread::Queue([error = std::current_exception()] {
      try {
        std::rethrow_exception(error);
      } catch (...) {
        HandleException();
      }
    });
  } catch (...) {
    // Not even the hand-over could be made (no memory): the failure stays unseen.
  }
}

constexpr int Cancel = 1;
constexpr int GoOn = 0;

int CancelAfterFailure() noexcept {
  ReportFailure();
  return Cancel;
}

tbr_client MakeClient(TChromiumContext* context);

int OnBeforeBrowse(void* context, tbr_browser* browser, tbr_frame* frame, const wchar_t* url,
                   int isRedirect) {
  return Guarded([&] {
    TChromium* control = ControlOf(context);
    if (control == nullptr) return Cancel;
    TBrowser browserObject(browser);
    TFrame frameObject(frame);
    const TRequest request(Text(url));
    bool result = false;
    control->OnBeforeBrowse(control, &browserObject, &frameObject, &request, isRedirect != 0,
                            result);
    return result ? Cancel : GoOn;
  }, CancelAfterFailure);
}

int OnBeforePopup(void* context, tbr_browser* browser, tbr_frame* frame, const wchar_t* targetUrl,
                  const wchar_t* targetFrameName, tbr_popup_features* features,
                  tbr_window_info* windowInfo, tbr_browser_settings* settings,
                  int* noJavascriptAccess) {
  return Guarded([&] {
    TChromium* control = ControlOf(context);
    if (control == nullptr) return Cancel;
    TBrowser browserObject(browser);
    TFrame frameObject(frame);
    TPopupFeatures featuresCopy = features != nullptr ? *features : TPopupFeatures{};
    TWindowInfo windowInfoCopy = windowInfo != nullptr ? *windowInfo : TWindowInfo{};
    TBrowserSettings settingsCopy = settings != nullptr ? *settings : TBrowserSettings{};
    TBrowserClient client = MakeClient(static_cast<TChromiumContext*>(context));
    bool noJavascript = noJavascriptAccess != nullptr && *noJavascriptAccess != 0;
    bool result = false;
    control->OnBeforePopup(control, &browserObject, &frameObject, Text(targetUrl),
                           Text(targetFrameName), featuresCopy, windowInfoCopy, client,
                           settingsCopy, noJavascript, result);
    if (features != nullptr) *features = featuresCopy;
    if (windowInfo != nullptr) *windowInfo = windowInfoCopy;
    if (settings != nullptr) *settings = settingsCopy;
    if (noJavascriptAccess != nullptr) *noJavascriptAccess = noJavascript ? 1 : 0;
    return result ? Cancel : GoOn;
  }, CancelAfterFailure);
}

void OnBeforeContextMenu(void* context, tbr_browser* browser, tbr_frame* frame,
                         const tbr_context_menu_params* params, tbr_menu_model* model) {
  Guarded([&] {
    TChromium* control = ControlOf(context);
    if (control == nullptr) return;
    TBrowser browserObject(browser);
    TFrame frameObject(frame);
    std::optional<TContextMenuParams> paramsObject;
    if (params != nullptr)
      paramsObject = TContextMenuParams{params->x,
                                        params->y,
                                        Text(params->link_url),
                                        Text(params->page_url),
                                        Text(params->frame_url),
                                        Text(params->selection_text)};
    std::optional<TMenuModel> modelObject;
    if (model != nullptr) modelObject.emplace(model);
    control->OnBeforeContextMenu(control, &browserObject, &frameObject,
                                 paramsObject ? &*paramsObject : nullptr,
                                 modelObject ? &*modelObject : nullptr);
  }, ReportFailure);
}

void OnAddressChange(void* context, tbr_browser* browser, tbr_frame* frame, const wchar_t* url) {
  Guarded([&] {
    TChromium* control = ControlOf(context);
    if (control == nullptr) return;
    TBrowser browserObject(browser);
    TFrame frameObject(frame);
    control->OnAddressChange(control, &browserObject, &frameObject, Text(url));
  }, ReportFailure);
}

int OnDragEnter(void* context, tbr_browser* browser, tbr_drag_data* dragData,
                DWORD allowedOperations) {
  return Guarded([&] {
    TChromium* control = ControlOf(context);
    if (control == nullptr) return GoOn;
    TBrowser browserObject(browser);
    TDragData dragObject(dragData);
    bool result = false;
    control->OnDragEnter(control, &browserObject, &dragObject, allowedOperations, result);
    return result ? Cancel : GoOn;
  }, [] {
    // A drop's navigation is judged by before-browse all the same.
    ReportFailure();
    return GoOn;
  });
}

tbr_client MakeClient(TChromiumContext* context) {
  tbr_client client{};
  client.size = sizeof(client);
  client.context = context;
  client.on_before_browse = OnBeforeBrowse;
  client.on_before_popup = OnBeforePopup;
  client.on_before_context_menu = OnBeforeContextMenu;
  client.on_address_change = OnAddressChange;
  client.on_drag_enter = OnDragEnter;
  return client;
}

}  // namespace

std::wstring TFrame::Url() const { return Text(Runtime().frame_get_url(FHandle)); }

bool TFrame::IsMain() const { return Runtime().frame_is_main(FHandle) != 0; }

void TFrame::LoadUrl(const std::wstring& url) const {
  Runtime().frame_load_url(FHandle, url.c_str());
}

HWND TBrowser::WindowHandle() const { return Runtime().browser_get_window(FHandle); }

std::optional<TFrame> TBrowser::MainFrame() const {
  tbr_frame* frame = Runtime().browser_get_main_frame(FHandle);
  if (frame == nullptr) return std::nullopt;
  return TFrame(frame);
}

void TBrowser::StopLoad() const { Runtime().browser_stop_load(FHandle); }

void TBrowser::CloseBrowser(bool forceClose) const {
  Runtime().browser_close(FHandle, forceClose ? 1 : 0);
}

int TMenuModel::Count() const { return Runtime().menu_model_get_count(FHandle); }

bool TMenuModel::Clear() { return Runtime().menu_model_clear(FHandle) != 0; }

std::wstring TDragData::LinkUrl() const {
  return Text(Runtime().drag_data_get_link_url(FHandle));
}

TChromium::TChromium(TWinControl* owner) : TWinControl(owner) {}

TChromium::~TChromium() { CloseOwnBrowser(); }

void TChromium::Load(const std::wstring& url) {
  HandleNeeded();
  if (!FBrowser) return;
  if (const std::optional<TFrame> frame = FBrowser->MainFrame()) frame->LoadUrl(url);
}

TWindow::TCreateParams TChromium::CreateParams() {
  TCreateParams params = TWinControl::CreateParams();
  params.ClassName = L"TChromium";
  return params;
}

void TChromium::CreateWnd() {
  const TRuntimeApi& api = RuntimeNeeded();
  auto context = std::make_shared<TChromiumContext>();
  context->Control = this;
  KeepUntilRuntimeShutdown(context);
  const tbr_client client = MakeClient(context.get());
  tbr_browser_settings settings{};
  settings.size = sizeof(settings);
  const RECT clientRect = ClientRect();
  tbr_browser* browser = api.browser_create(Handle(), &clientRect, L"", &client, &settings);
  if (browser == nullptr) {
    context->Control = nullptr;
    return;
  }
  FContext = std::move(context);
  FBrowser.emplace(browser);
}

void TChromium::Resize() {
  if (!FBrowser) return;
  const RECT client = ClientRect();
  SetWindowPos(FBrowser->WindowHandle(), nullptr, 0, 0, client.right - client.left,
               client.bottom - client.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
}

LRESULT TChromium::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SETFOCUS:
      if (FBrowser) {
        SetFocus(FBrowser->WindowHandle());
        return 0;
      }
      break;
    case WM_DESTROY:
      // The window can go before the control does (its parent's window destroyed).
      CloseOwnBrowser();
      break;
    default:
      break;
  }
  return TWinControl::WndProc(message, wParam, lParam);
}

void TChromium::CloseOwnBrowser() {
  if (!FBrowser) return;
  FBrowser->StopLoad();
  FBrowser->CloseBrowser(false);
  FContext->Control = nullptr;
  Runtime().browser_release(FBrowser->Handle());
  FBrowser.reset();
  FContext.reset();
}
