#include "runtime/FrameScripts.h"

#include <algorithm>
#include <cmath>

#include "base/Text.h"
#include "runtime/Frame.h"
#include "runtime/Url.h"
#include "runtime/forms/Submission.h"
#include "runtime/net/FollowRedirects.h"

namespace {
// A script that runs this long is stopped, so that the viewer's remote calls, which wait for
// the UI thread, are answered soon after even while a page loops.
constexpr unsigned ScriptTimeLimit = 400;
// The documents of a window that share its heap, at most.
constexpr size_t MaxSharedRealms = 32;
// A box that comes this soon after the document's last one closed offers the reader to stop
// them: a page that opens boxes in a loop cannot hold the reader.
constexpr uint64_t DialogRepeatTime = 1000;

// An origin as the reader knows the site: its host, and its port where not the scheme's own.
std::wstring Site(const std::wstring& origin) {
  const size_t scheme = origin.find(L"://");
  std::wstring site = scheme == std::wstring::npos ? origin : origin.substr(scheme + 3);
  const std::wstring name = scheme == std::wstring::npos ? L"" : origin.substr(0, scheme);
  const size_t port = site.rfind(L':');
  if (port != std::wstring::npos) {
    const std::wstring number = site.substr(port + 1);
    if ((name == L"http" && number == L"80") || (name == L"https" && number == L"443") || (name == L"ftp" && number == L"21"))
      site.erase(port);
  }
  return site;
}
}  // namespace

script::TScriptSettings TFrameScripts::Settings(const std::wstring& url) {
  script::TScriptSettings settings;
  settings.Url = url;
  settings.UserAgent = TRuntime::Current().UserAgent();
  settings.WindowName = FFrame.FName;
  settings.TimeLimit = ScriptTimeLimit;
  // The documents of one browser window share one heap, which the main frame's host knows while
  // any of them lives; once the last has gone, the next context starts a new one. A page of
  // very many frames gives those past the first few heaps of their own, which reach no other
  // frame's document: one heap's collector would otherwise walk them all again and again.
  TFrameScripts& top = *FFrame.FBrowser.MainFrame().FScripts;
  settings.Heap = top.FWindowHeap.lock();
  if (!settings.Heap) {
    top.FWindowHeap = settings.Heap = std::make_shared<script::TScriptHeap>(settings.HeapLimit);
    MakeScripts(FFrame.FBrowser.MainFrame());
  } else if (settings.Heap->Realms() >= MaxSharedRealms) {
    settings.Heap.reset();
  }
  // An empty frame's document is of the origin of the document around it, as in browsers.
  if (FFrame.FParent && LowerCase(url.substr(0, url.find_first_of(L"?#"))) == L"about:blank")
    if (const script::TScriptContext* outer = FFrame.FParent->FDocument ? FFrame.FParent->FDocument->Scripts() : nullptr)
      settings.Origin = outer->Settings().Origin;
  return settings;
}

bool TFrameScripts::WindowScripted() const { return !FFrame.FBrowser.MainFrame().FScripts->FWindowHeap.expired(); }

void TFrameScripts::MakeScripts(TWebFrame& frame) {
  // This frame's own context is the one being made.
  if (&frame != &FFrame && frame.FDocument) frame.FDocument->MakeScripts(frame.FLoaded);
  for (const auto& child : frame.FChildren)
    if (child) MakeScripts(*child);
}

script::TWebStorage& TFrameScripts::Storage() {
  static script::TWebStorage storage;
  return storage;
}

void TFrameScripts::Navigate(const std::wstring& url, bool) { FFrame.Navigate(url); }

void TFrameScripts::Reload() { FFrame.Navigate(FFrame.FUrl, TNavigationKind::Reload); }

// The browser keeps the main frame's history.
void TFrameScripts::GoHistory(int delta) { FFrame.FBrowser.GoHistory(delta); }

int TFrameScripts::HistoryLength() { return std::max(FFrame.FBrowser.HistoryLength(), 1); }

forms::TFormState& TFrameScripts::Forms() { return *FFrame.FDocument->Forms(); }

void TFrameScripts::ControlsChanged() {
  if (FFrame.FDocument) FFrame.FDocument->ControlsChanged();
}

void TFrameScripts::SubmitForm(dom::TElement& form) {
  // The same request the reader's submit makes, from the controls as they are now, with no
  // submitter.
  if (!FFrame.FDocument) return;
  const auto request = forms::Submission(Forms(), form, nullptr, [this](const std::wstring& address) {
    std::wstring url;
    return ResolveUrl(FFrame.BaseUrl(), address, url) ? std::optional<std::wstring>(url) : std::nullopt;
  });
  if (request) FFrame.Submit(*request);
}

bool TFrameScripts::FormEvent(dom::TElement& target, const wchar_t* type, bool cancelable) {
  script::TScriptContext* scripts = FFrame.FDocument ? FFrame.FDocument->Scripts() : nullptr;
  if (!scripts) return true;
  const bool go = scripts->DispatchEvent(&target, type, true, cancelable);
  LayOutAfterInput();
  return go;
}

bool TFrameScripts::Mouse(dom::TElement& target, const wchar_t* type, POINT point) {
  script::TScriptContext* scripts = FFrame.FDocument ? FFrame.FDocument->Scripts() : nullptr;
  if (!scripts) return true;
  const double zoom = Zoom();
  const bool go = scripts->DispatchMouse(target, type, point.x / zoom, point.y / zoom);
  LayOutAfterInput();
  return go;
}

void TFrameScripts::PointerMoved(dom::TElement* from, dom::TElement* to, POINT point) {
  script::TScriptContext* scripts = FFrame.FDocument ? FFrame.FDocument->Scripts() : nullptr;
  if (!scripts || (!from && !to)) return;
  const unsigned long changes = FFrame.FDocument->Document().Changes();
  const std::optional<uint64_t> timer = scripts->NextTimer();
  const bool frames = scripts->WantsAnimationFrame();
  const double zoom = Zoom();
  scripts->PointerMoved(from, to, point.x / zoom, point.y / zoom);
  // Most moves change nothing: laid out and painted again only after those that did.
  if (FFrame.FDocument->Document().Changes() != changes || scripts->NextTimer() != timer ||
      scripts->WantsAnimationFrame() != frames)
    LayOutAfterInput();
}

bool TFrameScripts::Key(const wchar_t* type, const script::TScriptContext::TKeyEvent& key) {
  script::TScriptContext* scripts = FFrame.FDocument ? FFrame.FDocument->Scripts() : nullptr;
  if (!scripts) return true;
  const bool go = scripts->DispatchKey(type, key);
  LayOutAfterInput();
  return go;
}

void TFrameScripts::LayOutAfterInput() {
  // Laid out after the reader's input is done with the tree as it is now.
  TRuntime::Current().Queue().Post([frame = FFrame.weak_from_this()] {
    if (auto shown = frame.lock()) shown->AfterScripts();
  });
}

void TFrameScripts::FocusMoved(dom::TElement* left, dom::TElement* taken) {
  script::TScriptContext* scripts = FFrame.FDocument ? FFrame.FDocument->Scripts() : nullptr;
  if (!scripts) return;
  scripts->FocusMoved(left, taken);
  LayOutAfterInput();
}

bool TFrameScripts::Click(dom::TElement& control) { return FormEvent(control, L"click", true); }
void TFrameScripts::Input(dom::TElement& control) { FormEvent(control, L"input", false); }
void TFrameScripts::Change(dom::TElement& control) { FormEvent(control, L"change", false); }
bool TFrameScripts::Submit(dom::TElement& form, dom::TElement*) { return FormEvent(form, L"submit", true); }
bool TFrameScripts::Reset(dom::TElement& form) { return FormEvent(form, L"reset", true); }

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
  TRuntime::Current().Queue().Post([target, message, origin, source = OwnWindow()] {
    auto frame = target.lock();
    script::TScriptContext* scripts = frame && frame->FDocument ? frame->FDocument->Scripts() : nullptr;
    if (!scripts) return;
    scripts->ReceiveMessage(message, origin, source);
    frame->AfterScripts();
  });
}

TDialogAnswer TFrameScripts::AskReader(TDialogKind kind, const std::wstring& message, const std::wstring& value) {
  if (FDialogs.Document != FFrame.FCommits) FDialogs = {FFrame.FCommits, std::nullopt, false};
  if (FDialogs.Refused) return {};
  const bool again = FDialogs.LastClosed && Now() - *FDialogs.LastClosed < DialogRepeatTime;
  const TDialogAnswer answer = FFrame.FBrowser.ShowDialog({kind, DialogCaption(), message, value, again});
  // The program or the browser is ending: the script that asked goes no further, nor any later.
  if (TScriptDialog::Quitting() || FFrame.FBrowser.Closing())
    if (script::TScriptContext* scripts = FFrame.FDocument ? FFrame.FDocument->Scripts() : nullptr) scripts->Stop();
  FDialogs.LastClosed = Now();
  FDialogs.Refused = answer.Suppress;
  return answer;
}

std::wstring TFrameScripts::DialogCaption() const {
  const script::TScriptContext* scripts = FFrame.FDocument ? FFrame.FDocument->Scripts() : nullptr;
  const std::wstring origin = scripts ? scripts->Settings().Origin : L"";
  return origin.empty() ? L"This page says" : Site(origin) + L" says";
}

void TFrameScripts::Alert(const std::wstring& message) { AskReader(TDialogKind::Alert, message, L""); }

bool TFrameScripts::Confirm(const std::wstring& message) { return AskReader(TDialogKind::Confirm, message, L"").Accepted; }

std::optional<std::wstring> TFrameScripts::Prompt(const std::wstring& message, const std::wstring& value) {
  TDialogAnswer answer = AskReader(TDialogKind::Prompt, message, value);
  if (!answer.Accepted) return std::nullopt;
  return std::move(answer.Value);
}

// Scripts measure in CSS pixels: a zoomed page's device pixels divided by its zoom.
double TFrameScripts::Zoom() const { return FFrame.FDocument ? FFrame.FDocument->Zoom() : 1; }

dom::TElement* TFrameScripts::ElementAt(double x, double y) {
  if (!FFrame.FDocument || x < 0 || y < 0) return nullptr;
  FFrame.Relayout();
  const double zoom = Zoom();
  return FFrame.FDocument->ElementAt({static_cast<LONG>(x * zoom), static_cast<LONG>(y * zoom) + FFrame.FScrollY});
}

script::TRect TFrameScripts::BorderBox(dom::TElement& element) {
  if (!FFrame.FDocument) return {};
  FFrame.Relayout();
  const RECT box = FFrame.FDocument->BorderBox(element);
  const double zoom = Zoom();
  return {box.left / zoom, (box.top - FFrame.FScrollY) / zoom, (box.right - box.left) / zoom,
          (box.bottom - box.top) / zoom};
}

script::TViewportState TFrameScripts::Viewport() {
  RECT client{};
  GetClientRect(FFrame.FWindow, &client);
  const double zoom = Zoom();
  script::TViewportState view;
  // Whole CSS pixels, as browsers answer innerWidth and innerHeight.
  view.Width = std::floor(client.right / zoom);
  view.Height = std::floor(client.bottom / zoom);
  view.ScrollY = FFrame.FScrollY / zoom;
  view.ContentWidth = view.Width;
  view.ContentHeight = std::max<double>(FFrame.FDocumentHeight, client.bottom) / zoom;
  view.Zoom = zoom;
  return view;
}

void TFrameScripts::ScrollTo(double, double y) { FFrame.ScrollTo(static_cast<int>(std::lround(y * Zoom()))); }

std::wstring TFrameScripts::ComputedValue(dom::TElement& element, const std::wstring& property) {
  if (!FFrame.FDocument) return L"";
  FFrame.Relayout();
  return FFrame.FDocument->ComputedValue(element, property);
}

void TFrameScripts::LoadImage(dom::TElement& image) {
  if (FFrame.FDocument) FFrame.FDocument->WantImage(image);
}

void TFrameScripts::Fetch(const script::THttpRequest& request, bool synchronous,
                          std::function<void(script::THttpResponse)> done) {
  auto answer = [](TFetchResult& result, const std::wstring& url) {
    script::THttpResponse response;
    response.Url = url;
    if (!result.Failed) {
      response.Status = static_cast<int>(result.Status);
      response.StatusText = std::move(result.StatusText);
      response.Headers = std::move(result.Headers);
      response.Body = std::move(result.Body);
    }
    return response;
  };
  const TFetchRequest sent{request.Method, request.Headers, request.Body};
  const bool sameOrigin = request.SameOriginRedirects;
  const TMayFollow mayFollow = [sameOrigin](const std::wstring& from, const std::wstring& to) {
    return !sameOrigin || script::TScriptContext::Origin(from) == script::TScriptContext::Origin(to);
  };
  TFetcher& fetcher = TRuntime::Current().Fetcher();
  // What the answer's handlers changed is laid out and the timers they set are armed, as after
  // any other run of the page's scripts.
  if (!synchronous)
    return FetchFollowing(fetcher, request.Url, sent, mayFollow,
                          [done, answer, frame = FFrame.weak_from_this()](TFetchResult& result, const std::wstring& url) {
                            done(answer(result, url));
                            if (auto shown = frame.lock()) shown->AfterScripts();
                          });
  // The UI thread waits here, bounded by the run's time limit, which keeps the viewer's remote
  // calls answered.
  std::wstring url;
  TFetchResult result = FetchFollowingNow(fetcher, request.Url, sent, mayFollow, request.Deadline, url);
  if (result.Failed) DebugOutput(L"XMLHttpRequest: " + request.Url + L" failed: " + result.Error);
  done(answer(result, url));
}

uint64_t TFrameScripts::Now() { return GetTickCount64(); }

void TFrameScripts::DebugOutput(const std::wstring& line) { OutputDebugStringW((L"script: " + line + L"\n").c_str()); }
