#include "runtime/FrameScripts.h"

#include <algorithm>

#include "base/Text.h"
#include "runtime/Frame.h"
#include "runtime/Url.h"

namespace {
// A script that runs this long is stopped, so that the viewer's remote calls, which wait for
// the UI thread, are answered soon after even while a page loops.
constexpr unsigned ScriptTimeLimit = 400;
// The documents of a window that share its heap, at most.
constexpr size_t MaxSharedRealms = 32;
}  // namespace

script::TScriptSettings TFrameScripts::Settings() {
  script::TScriptSettings settings;
  settings.Url = FFrame.FPending.Url.empty() ? FFrame.FUrl : FFrame.FPending.Url;
  settings.UserAgent = TRuntime::Current().UserAgent();
  settings.WindowName = FFrame.FName;
  settings.TimeLimit = ScriptTimeLimit;
  // An empty frame's document is of the origin of the document around it, as in browsers.
  if (FFrame.FParent && LowerCase(settings.Url.substr(0, settings.Url.find_first_of(L"?#"))) == L"about:blank")
    if (const script::TScriptContext* outer = FFrame.FParent->FDocument ? FFrame.FParent->FDocument->Scripts() : nullptr)
      settings.Origin = outer->Settings().Origin;
  // The documents of one browser window share one heap, which the main frame's host knows while
  // any of them lives; a new document of the main frame starts a new one, as all the others go
  // with the last. A page of very many frames gives those past the first few heaps of their
  // own, which reach no other frame's document: one heap's collector would otherwise walk them
  // all again and again.
  TFrameScripts& top = *FFrame.FBrowser.MainFrame().FScripts;
  settings.Heap = FFrame.FParent ? top.FWindowHeap.lock() : nullptr;
  if (!settings.Heap) top.FWindowHeap = settings.Heap = std::make_shared<script::TScriptHeap>(settings.HeapLimit);
  else if (settings.Heap->Realms() >= MaxSharedRealms) settings.Heap.reset();
  return settings;
}

script::TWebStorage& TFrameScripts::Storage() {
  static script::TWebStorage storage;
  return storage;
}

void TFrameScripts::Navigate(const std::wstring& url, bool) { FFrame.Navigate(url); }

void TFrameScripts::Reload() { FFrame.Navigate(FFrame.FUrl, TNavigationKind::Reload); }

void TFrameScripts::GoHistory(int delta) {
  // The browser keeps the main frame's history, one step at a time.
  if (delta < 0) FFrame.FBrowser.GoBack();
  else if (delta > 0) FFrame.FBrowser.GoForward();
}

void TFrameScripts::SubmitForm(dom::TElement& form) {
  const std::wstring* method = form.Attribute(L"method");
  if (method && LowerCase(*method) == L"post") {
    DebugOutput(L"form: a POST submission is not sent");
    return;
  }
  std::wstring query;
  for (dom::TNode* node = form.FirstChild(); node; node = node->NextInTree(&form)) {
    auto* control = dom::As<dom::TElement>(node);
    const std::wstring* name = control ? control->Attribute(L"name") : nullptr;
    if (!name || name->empty() || !(control->IsHtml(L"input") || control->IsHtml(L"textarea") || control->IsHtml(L"select")))
      continue;
    const std::wstring* type = control->Attribute(L"type");
    const std::wstring kind = type ? LowerCase(*type) : L"";
    if ((kind == L"checkbox" || kind == L"radio") && !control->HasAttribute(L"checked")) continue;
    if (kind == L"submit" || kind == L"button" || kind == L"reset" || kind == L"file" || kind == L"image") continue;
    const std::wstring* value = control->Attribute(L"value");
    query += (query.empty() ? L"" : L"&") + *name + L"=" + (value ? *value : control->TextContent());
  }
  const std::wstring* action = form.Attribute(L"action");
  std::wstring url;
  if (!ResolveUrl(FFrame.BaseUrl(), action ? *action : L"", url)) return;
  url = url.substr(0, url.find_first_of(L"?#")) + L"?" + query;
  const std::wstring* target = form.Attribute(L"target");
  FFrame.Open(url, target ? *target : L"");
}

void TFrameScripts::FollowLink(dom::TElement& link) {
  const std::wstring* href = link.Attribute(L"href");
  std::wstring url;
  if (!href || !ResolveUrl(FFrame.BaseUrl(), *href, url)) return;
  const std::wstring* target = link.Attribute(L"target");
  FFrame.Open(url, target ? *target : L"");
}

bool TFrameScripts::OpenWindow(const std::wstring& url, const std::wstring& target) {
  // A named frame of the tree is navigated; anything else asks for a pop-up, whose window
  // comes later, if at all, so the script gets none.
  FFrame.Open(url, target.empty() ? L"_blank" : target);
  return false;
}

TWebFrame* TFrameScripts::Window(script::TWindowId window) { return FFrame.FBrowser.MainFrame().FindById(window); }

script::TWindowId TFrameScripts::OwnWindow() { return FFrame.Id(); }

script::TWindowId TFrameScripts::ParentWindow(script::TWindowId window) {
  TWebFrame* frame = Window(window);
  return frame && frame->FParent ? frame->FParent->Id() : 0;
}

std::vector<std::pair<script::TWindowId, std::wstring>> TFrameScripts::ChildWindows(script::TWindowId window) {
  std::vector<std::pair<script::TWindowId, std::wstring>> children;
  if (TWebFrame* frame = Window(window))
    for (const auto& child : frame->FChildren)
      if (child) children.emplace_back(child->Id(), child->Name());
  return children;
}

void TFrameScripts::NavigateWindow(script::TWindowId window, const std::wstring& url, bool) {
  if (TWebFrame* frame = Window(window)) frame->Navigate(url);
}

void TFrameScripts::TouchedByAnotherDocument() { FFrame.AfterScripts(); }

void TFrameScripts::PostMessage(script::TWindowId window, const std::wstring& message, const std::wstring& origin) {
  std::weak_ptr<TWebFrame> target;
  if (TWebFrame* frame = Window(window)) target = frame->weak_from_this();
  TRuntime::Current().Queue().Post([target, message, origin] {
    auto frame = target.lock();
    script::TScriptContext* scripts = frame && frame->FDocument ? frame->FDocument->Scripts() : nullptr;
    if (!scripts) return;
    scripts->ReceiveMessage(message, origin);
    frame->AfterScripts();
  });
}

void TFrameScripts::Alert(const std::wstring& message) { DebugOutput(L"alert (not shown): " + message); }

bool TFrameScripts::Confirm(const std::wstring& message) {
  DebugOutput(L"confirm (not shown, answered no): " + message);
  return false;
}

std::optional<std::wstring> TFrameScripts::Prompt(const std::wstring& message, const std::wstring&) {
  DebugOutput(L"prompt (not shown, cancelled): " + message);
  return std::nullopt;
}

script::TRect TFrameScripts::BorderBox(dom::TElement& element) {
  if (!FFrame.FDocument) return {};
  FFrame.Relayout();
  const RECT box = FFrame.FDocument->BorderBox(element);
  return {double(box.left), double(box.top - FFrame.FScrollY), double(box.right - box.left),
          double(box.bottom - box.top)};
}

script::TViewportState TFrameScripts::Viewport() {
  RECT client{};
  GetClientRect(FFrame.FWindow, &client);
  script::TViewportState view;
  view.Width = client.right;
  view.Height = client.bottom;
  view.ScrollY = FFrame.FScrollY;
  view.ContentWidth = client.right;
  view.ContentHeight = std::max<double>(FFrame.FDocumentHeight, client.bottom);
  return view;
}

void TFrameScripts::ScrollTo(double, double y) { FFrame.ScrollTo(static_cast<int>(y)); }

std::wstring TFrameScripts::ComputedValue(dom::TElement&, const std::wstring&) {
  // The style engine does not write computed values back as text yet.
  return L"";
}

void TFrameScripts::Fetch(const script::THttpRequest& request, bool synchronous,
                          std::function<void(script::THttpResponse)> done) {
  // Asynchronous GET through the runtime's fetcher; a synchronous request would need a nested
  // message loop under the running script, and other methods need a request body: both fail.
  if (synchronous || LowerCase(request.Method) != L"get") {
    DebugOutput(L"XMLHttpRequest: only asynchronous GET is sent");
    if (synchronous) done({});
    else TRuntime::Current().Queue().Post([done] { done({}); });
    return;
  }
  auto fetch = TRuntime::Current().Fetcher().Fetch(request.Url, TFetchPriority::Subresource,
                                                   [done](TFetchResult& result) {
    script::THttpResponse response;
    if (!result.Failed) {
      response.Status = static_cast<int>(result.Status);
      response.StatusText = result.Status == 200 ? L"OK" : L"";
      if (!result.ContentType.empty()) response.Headers.emplace_back(L"Content-Type", result.ContentType);
      response.Body = std::move(result.Body);
    }
    done(std::move(response));
  });
  if (!fetch) TRuntime::Current().Queue().Post([done] { done({}); });
}

uint64_t TFrameScripts::Now() { return GetTickCount64(); }

void TFrameScripts::DebugOutput(const std::wstring& line) { OutputDebugStringW((L"script: " + line + L"\n").c_str()); }
