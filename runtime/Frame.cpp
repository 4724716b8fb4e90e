#include "runtime/Frame.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "base/Text.h"
#include "runtime/ErrorPage.h"
#include "runtime/FrameScripts.h"
#include "runtime/Handles.h"
#include "runtime/KeyNames.h"
#include "runtime/Url.h"
#include "runtime/access/Provider.h"
#include "runtime/forms/FormInput.h"
#include "runtime/forms/Submission.h"
#include "runtime/forms/TabOrder.h"
#include "runtime/selection/Selection.h"

namespace {
// One page's frame tree is bounded as browsers bound it, so that a page cannot make the
// runtime create windows and fetches without end: frames over the bounds stay empty boxes.
constexpr int MaxFramesInTree = 1000;  // the main frame among them
constexpr int MaxFrameDepth = 16;      // inner frames nested below the main frame
constexpr UINT_PTR RefreshTimer = 1;
constexpr UINT_PTR ScriptTimer = 2;  // the document's script timers and animation frames
constexpr UINT AnimationFrameMs = 16;
// After a run of script was stopped past its time, the page's timers wait this long: what
// waited for the UI thread meanwhile (the application's calls, the reader's input) gets
// through before a timer can hold the thread again.
constexpr uint64_t OverrunPauseMs = 250;
constexpr int LineStep = 40;
// Benchmarks and tests in another process follow the first paint of a document through this
// property of each frame's window: the runtime-wide number of the last paint of the document
// on show, none until it has painted. Numbered across all frames, so that a paint after any
// moment is told apart from one before it, also in an inner frame that shows a new document.
const wchar_t* const PaintCountProperty = L"TamsaPaintCount";
INT_PTR PaintNumber = 0;

// Changes the vertical scroll bar only where it differs from what is wanted: each change
// redraws it, which costs much under many sibling frames.
void UpdateScrollBar(HWND window, const SCROLLINFO& wanted) {
  SCROLLINFO current{};
  current.cbSize = sizeof(current);
  current.fMask = wanted.fMask;
  const bool same = GetScrollInfo(window, SB_VERT, &current) &&
                    (!(wanted.fMask & SIF_RANGE) || (current.nMin == wanted.nMin && current.nMax == wanted.nMax)) &&
                    (!(wanted.fMask & SIF_PAGE) || current.nPage == wanted.nPage) &&
                    (!(wanted.fMask & SIF_POS) || current.nPos == wanted.nPos);
  if (!same) SetScrollInfo(window, SB_VERT, &wanted, TRUE);
}

std::optional<page::TPage::TScrollKey> ScrollKeyOf(WPARAM key) {
  using TKey = page::TPage::TScrollKey;
  switch (key) {
    case VK_UP: return TKey::LineUp;
    case VK_DOWN: return TKey::LineDown;
    case VK_PRIOR: return TKey::PageUp;
    case VK_NEXT:
    case VK_SPACE: return TKey::PageDown;
    case VK_HOME: return TKey::Top;
    case VK_END: return TKey::Bottom;
    default: return std::nullopt;
  }
}

forms::TModifiers KeyModifiers() {
  return {GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0};
}

std::wstring WithoutFragment(const std::wstring& url) { return url.substr(0, url.find(L'#')); }

std::wstring FragmentOf(const std::wstring& url) {
  const size_t mark = url.find(L'#');
  return mark == std::wstring::npos ? L"" : url.substr(mark + 1);
}

// A sub-resource fetch of a page: dropping it cancels the fetch.
class TSubresourceRequest : public page::TRequest {
public:
  explicit TSubresourceRequest(std::shared_ptr<TFetch> fetch) : FFetch(std::move(fetch)) {}
  ~TSubresourceRequest() override { FFetch->Cancel(); }

private:
  std::shared_ptr<TFetch> FFetch;
};

// Pages fetch their style sheets and images through the runtime's fetcher, after the
// navigations waiting for a connection. They are not navigations: nobody is asked about them.
class TSubresourceLoader : public page::TResourceLoader {
public:
  std::unique_ptr<page::TRequest> Load(const std::wstring& url, std::function<void(page::TFetched&)> done) override {
    auto fetch = TRuntime::Current().Fetcher().Fetch(url, TFetchPriority::Subresource,
                                                     [done = std::move(done)](TFetchResult& result) {
      page::TFetched fetched;
      const bool redirect = result.Status >= 300 && result.Status < 400 && !result.Location.empty();
      fetched.Failed = result.Failed || (!redirect && (result.Status < 200 || result.Status >= 300));
      if (redirect) fetched.Location = result.Location;
      fetched.Body = std::move(result.Body);
      done(fetched);
    });
    return fetch ? std::make_unique<TSubresourceRequest>(std::move(fetch)) : nullptr;
  }
};

TSubresourceLoader& SubresourceLoader() {
  static TSubresourceLoader loader;
  return loader;
}

script::TWindowId NextWindowId() {
  static script::TWindowId last = 0;
  return ++last;
}
}  // namespace

// The frame's page as the accessibility tree reads it, and the tree's answers for the window.
class TFrameAccess : public accessibility::TAccessHost {
public:
  explicit TFrameAccess(TWebFrame& frame) : FFrame(frame), Provider(frame.FWindow, *this) {}

  const dom::TDocument* Document() const override {
    return FFrame.FDocument && FFrame.FDocument->Parsed() ? &FFrame.FDocument->Document() : nullptr;
  }
  const layout::TLayoutTree* Layout() const override {
    return FFrame.FDocument ? FFrame.FDocument->LayoutTree() : nullptr;
  }
  std::wstring Address() const override { return FFrame.FUrl; }
  std::wstring LinkAddress(const dom::TElement& link) const override {
    std::wstring url;
    return FFrame.FDocument && FFrame.LinkUrl(FFrame.FDocument->LinkOf(link), url) ? url : L"";
  }
  POINT ScrollOffset() const override { return {0, FFrame.FScrollY}; }
  // The page owns its document; the tree hands its elements out read-only.
  void FollowLink(const dom::TElement& link) override { FFrame.Click(const_cast<dom::TElement&>(link)); }
  void FocusLink(const dom::TElement& link) override {
    if (FFrame.FDocument) FFrame.FocusLinkAt(FFrame.FDocument->LinkOf(link));
  }
  bool Inert() const override { return TRuntime::Current().Queue().Held(); }

private:
  TWebFrame& FFrame;

public:
  accessibility::TAccessProvider Provider;
};

TWebFrame::TWebFrame(TWebBrowser& browser, TWebFrame* parent, std::wstring name)
    : FBrowser(browser), FParent(parent), FName(std::move(name)),
      FScripts(std::make_unique<TFrameScripts>(*this)), FDepth(parent ? parent->FDepth + 1 : 0),
      FId(NextWindowId()) {
  FBrowser.CountFrame(+1);
}

TWebFrame::~TWebFrame() {
  CancelPending();
  if (FWindow) DestroyWindow(FWindow);
  FBrowser.CountFrame(-1);
}

bool TWebFrame::CreateView(const TBrowserPlace& place) {
  CreateWindowExW(place.ExStyle, TRuntime::ViewClass, place.Name.c_str(), place.Style, place.X, place.Y,
                  place.Width, place.Height, place.Parent, nullptr, TRuntime::Module(), this);
  if (FWindow) FAccess = std::make_unique<TFrameAccess>(*this);
  return FWindow != nullptr;
}

LRESULT CALLBACK TWebFrame::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* frame = static_cast<TWebFrame*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    frame->FWindow = window;
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
  }
  auto* frame = reinterpret_cast<TWebFrame*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!frame || frame->FWindow != window) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    RemovePropW(window, PaintCountProperty);
    frame->FWindow = nullptr;
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return frame->OnMessage(message, wParam, lParam);
  } catch (...) {
    // Out of memory inside a message: the page stays as it was.
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

void TWebFrame::LoadUrl(const std::wstring& url, const TFetchRequest& request) {
  std::weak_ptr<TWebFrame> weak = weak_from_this();
  TRuntime::Current().Queue().Post([weak, url, request, ticket = FLoadTicket] {
    auto frame = weak.lock();
    if (frame && frame->FLoadTicket == ticket && !frame->FBrowser.Closing())
      frame->Navigate(url, TNavigationKind::Normal, -1, request);
  });
}

void TWebFrame::Navigate(const std::wstring& url, TNavigationKind kind, int historyIndex,
                         const TFetchRequest& request) {
  std::wstring canonical;
  if (!CanonicalUrl(url, canonical)) return;
  if (!FBrowser.AskBeforeBrowse(*this, canonical, false)) return;
  CancelPending();
  if (request.Method == L"GET" && SameDocument(canonical, kind)) {
    FUrl = canonical;
    FReaderScrolled = false;  // a target still to be parsed is scrolled to once it is there
    ScrollToFragment();
    AddressChanged(kind, historyIndex);
    return;
  }
  FPending.Id = ++FNextId;
  FPending.Url = canonical;
  FPending.Asked = canonical;
  FPending.Kind = kind;
  FPending.HistoryIndex = historyIndex;
  FPending.Request = request;
  Fetch();
}

void TWebFrame::Fetch() {
  std::weak_ptr<TWebFrame> weak = weak_from_this();
  // Back and Forward show what memory keeps, however old, as browsers do; a reload asks again.
  const TCacheUse cache = FPending.Kind == TNavigationKind::History ? TCacheUse::History
                          : FPending.Kind == TNavigationKind::Reload ? TCacheUse::Reload
                                                                     : TCacheUse::Normal;
  FPending.Fetch = TRuntime::Current().Fetcher().Fetch(FPending.Url, TFetchPriority::Navigation,
                                                       [weak, id = FPending.Id](TFetchResult& result) {
    if (auto frame = weak.lock()) frame->OnResponse(id, result);
  }, cache, FPending.Request);
  // An address of a kind the runtime does not fetch is simply not followed.
  if (!FPending.Fetch) FPending = {};
}

void TWebFrame::CancelPending() {
  if (FPending.Fetch) FPending.Fetch->Cancel();
  FPending = {};
}

void TWebFrame::Stop() {
  ++FLoadTicket;
  CancelPending();
  if (FDocument) FDocument->LoadResources(nullptr, nullptr);  // what is under way may still land
  if (FWindow) KillTimer(FWindow, RefreshTimer);
  for (auto& child : FChildren)
    if (child) child->Stop();
}

TWebFrame* TWebFrame::FindById(script::TWindowId id) {
  if (id == FId) return this;
  for (auto& child : FChildren)
    if (TWebFrame* found = child ? child->FindById(id) : nullptr) return found;
  return nullptr;
}

TWebFrame* TWebFrame::Find(const std::wstring& name) {
  if (!name.empty() && name == FName) return this;
  for (auto& child : FChildren)
    if (TWebFrame* found = child ? child->Find(name) : nullptr) return found;
  return nullptr;
}

void TWebFrame::OnResponse(unsigned id, TFetchResult& result) {
  if (id != FPending.Id || !FPending.Fetch) return;
  FPending.Fetch.reset();
  const bool redirect = !result.Failed && result.Status >= 300 && result.Status < 400 && !result.Location.empty();
  if (!redirect) return Commit(result);
  std::wstring next;
  if (++FPending.Hops > TFetcher::MaxRedirects || !ResolveUrl(FPending.Url, result.Location, next)) {
    TFetchResult failed;
    failed.Failed = true;
    failed.ErrorCode = ERROR_WINHTTP_REDIRECT_FAILED;
    // The page of this failure stands at the address asked for, not at some hop of the chain.
    FPending.Url = FPending.Asked;
    return Commit(failed);
  }
  if (!FBrowser.AskBeforeBrowse(*this, next, true)) {
    // A cancelled hop ends the navigation; the page on show stays.
    if (id == FPending.Id) FPending = {};
    return;
  }
  if (id != FPending.Id) return;  // superseded inside the event
  FPending.Url = next;
  FPending.Request = Redirected(FPending.Request, result.Status);
  Fetch();
}

std::unique_ptr<page::TPage> TWebFrame::MakeDocument(TFetchResult& result) const {
  std::string page;
  if (ErrorPage(FPending.Url, result, page)) return page::TPage::Parse(page, L"text/html; charset=utf-8", FPending.Url);
  return page::TPage::Parse(result.Body, result.ContentType, FPending.Url, true);
}

void TWebFrame::Commit(TFetchResult& result) {
  RemoveChildren();
  ++FCommits;
  FLoaded = false;
  if (FAccess) FAccess->Provider.PageReplaced();
  FDocument = MakeDocument(result);
  const TPending committed = std::move(FPending);
  FPending = {};
  FUrl = committed.Url;
  FScrollY = 0;
  FReaderScrolled = false;
  FDocument->SetZoom(FBrowser.ZoomFactor());
  if (!FWindow) return;
  RemovePropW(FWindow, PaintCountProperty);  // before the address: the new document has not painted
  KillTimer(FWindow, RefreshTimer);
  KillTimer(FWindow, ScriptTimer);
  FRefreshArmed = false;
  LoadResources();
  // The address is the client's as soon as the page is committed; laying it out comes after.
  if (!AddressChanged(committed.Kind, committed.HistoryIndex)) return;
  // Where another document of the window has scripts, they may reach into this one at once.
  FDocument->RunScripts(*FScripts, TFrameScripts::Storage(), [this, url = FUrl] { return FScripts->Settings(url); },
                        FScripts->WindowScripted(), [this] { OnParsed(); }, [this] { ParseLater(); });
  ShowParsed();
  AfterScripts();
}

void TWebFrame::ParseLater() {
  std::weak_ptr<TWebFrame> weak = weak_from_this();
  TRuntime::Current().Queue().PostAfterTurn([weak, document = FCommits] {
    auto frame = weak.lock();
    if (!frame || frame->FCommits != document || !frame->FWindow || frame->FBrowser.Closing()) return;
    frame->FDocument->ParseSlice();
    frame->ShowParsed();
    frame->AfterScripts();
  });
}

void TWebFrame::ShowParsed() {
  if (!FWindow || FDocument->Parsed() || !FDocument->LayoutDue()) return;
  Relayout();
  if (const int top = FReaderScrolled ? -1 : FragmentTop(); top >= 0) ScrollTo(top);
  InvalidateRect(FWindow, nullptr, FALSE);
}

void TWebFrame::OnParsed() {
  FDocument->Forms()->SetEvents(FScripts.get());  // the reader's work in forms, told to the scripts
  Relayout();
  // Where the reader scrolled the page shown while it was parsed, it stays.
  if (!FReaderScrolled) ScrollToFragment();
  InvalidateRect(FWindow, nullptr, FALSE);
  ArmRefresh();
  LoadChildren();
  CheckLoaded();
}

void TWebFrame::ArmRefresh() {
  const int refresh = FDocument->RefreshSeconds();
  if (FRefreshArmed || refresh < 0) return;
  FRefreshArmed = true;
  SetTimer(FWindow, RefreshTimer, static_cast<UINT>(std::min(refresh, 24 * 3600)) * 1000u, nullptr);
}

void TWebFrame::CheckLoaded() {
  if (FLoaded || !FDocument || !FDocument->Parsed() || FDocument->Loading() || FChildrenWaiting > 0) return;
  for (const auto& child : FChildren)
    if (child && !child->FLoaded && (child->Loading() || child->FDocument)) return;
  FLoaded = true;
  // A load no listener heard changed nothing to lay out or paint again.
  if (script::TScriptContext* scripts = FDocument->Scripts(); scripts && scripts->DocumentLoaded()) AfterScripts();
  if (FParent) FParent->CheckLoaded();
}

void TWebFrame::AfterScripts() {
  if (!FDocument || !FDocument->Scripts() || !FWindow) return;
  if (FDocument->Parsed()) {
    // Links, frames and a refresh that scripts added or changed count as the parser's do.
    const bool reread = FDocument->ReadChanges();
    Relayout();
    InvalidateRect(FWindow, nullptr, FALSE);
    if (reread) {
      ArmRefresh();
      SyncChildren();
    }
  }
  if (FAccess) FAccess->Provider.TreeChanged();
  ScheduleScriptTimer();
}

void TWebFrame::ScheduleScriptTimer() {
  script::TScriptContext& scripts = *FDocument->Scripts();
  const bool overran = scripts.TakeOverrun();
  const std::optional<uint64_t> next = scripts.NextTimer();
  if (!next && !scripts.WantsAnimationFrame()) {
    KillTimer(FWindow, ScriptTimer);
    return;
  }
  // A window timer: it comes only when no other message waits, so timers that re-arm
  // themselves at once do not starve the message loop.
  const uint64_t now = FScripts->Now();
  uint64_t delay = next ? (*next > now ? *next - now : 0) : AnimationFrameMs;
  if (scripts.WantsAnimationFrame()) delay = std::min<uint64_t>(delay, AnimationFrameMs);
  if (overran) delay = std::max(delay, OverrunPauseMs);
  SetTimer(FWindow, ScriptTimer, static_cast<UINT>(std::clamp<uint64_t>(delay, USER_TIMER_MINIMUM, 0x7FFFFFFF)), nullptr);
}

bool TWebFrame::SameDocument(const std::wstring& url, TNavigationKind kind) const {
  if (!FDocument || kind == TNavigationKind::Reload || WithoutFragment(url) != WithoutFragment(FUrl)) return false;
  // The same address again without a fragment loads the page anew, unless it is a step
  // through the history.
  return url.find(L'#') != std::wstring::npos || kind == TNavigationKind::History;
}

int TWebFrame::FragmentTop() const {
  const std::wstring name = FragmentOf(FUrl);
  return name.empty() ? -1 : FDocument->AnchorTop(name);
}

void TWebFrame::ScrollToFragment() {
  const std::wstring name = FragmentOf(FUrl);
  const int top = FragmentTop();
  if (top >= 0) ScrollTo(top);
  // As browsers do: no fragment, an empty one or "top" naming nothing is the page's top; any
  // other that names nothing leaves the page where it is.
  else if (name.empty() || LowerCase(name) == L"top") ScrollTo(0);
}

bool TWebFrame::AddressChanged(TNavigationKind kind, int historyIndex) {
  // Another process can follow each frame by its window's text.
  SetWindowTextW(FWindow, FUrl.c_str());
  // The browser's address is its main frame's: an inner frame's navigation does not change it.
  if (!IsMain()) return true;
  FBrowser.Committed(FUrl, kind, historyIndex);
  return FBrowser.ReportAddress(FUrl);
}

void TWebFrame::RemoveChildren() {
  if (FChildren.empty()) return;
  for (auto& child : FChildren)
    if (child) child->Stop();
  // Without redrawing meanwhile: the system then has no visible regions to recompute for
  // each window that goes, which otherwise makes removing many frames slow.
  if (FWindow) SendMessageW(FWindow, WM_SETREDRAW, FALSE, 0);
  FChildren.clear();  // each destroys its window
  if (FWindow) SendMessageW(FWindow, WM_SETREDRAW, TRUE, 0);
}

bool TWebFrame::MayHoldFrame(const std::wstring& url) const {
  if (FDepth + 1 > MaxFrameDepth || FBrowser.FrameCount() >= MaxFramesInTree) return false;
  // A frame that would show one of its ancestors' documents again is not loaded: it would
  // nest itself without end.
  const std::wstring address = WithoutFragment(url);
  for (const TWebFrame* ancestor = this; ancestor; ancestor = ancestor->FParent)
    if (WithoutFragment(ancestor->FUrl) == address) return false;
  return true;
}

void TWebFrame::LoadChildren() {
  FChildren.assign(FDocument->Frames().size(), nullptr);
  FChildrenWaiting = FChildren.size();
  // One task a frame: a page with many frames does not hold the UI thread in one go.
  std::weak_ptr<TWebFrame> weak = weak_from_this();
  for (size_t i = 0; i < FChildren.size(); ++i)
    TRuntime::Current().Queue().Post([weak, i, document = FCommits, ticket = FLoadTicket] {
      auto frame = weak.lock();
      if (!frame || frame->FCommits != document || frame->FLoadTicket != ticket || frame->FBrowser.Closing()) return;
      frame->LoadChild(i);
      // Scripts may have changed the frames while these were made.
      if (--frame->FChildrenWaiting == 0) frame->SyncChildren();
      frame->CheckLoaded();
    });
}

void TWebFrame::LoadChild(size_t index) {
  if (index >= FDocument->Frames().size() || index >= FChildren.size()) return;
  const page::TFrameSlot& slot = FDocument->Frames()[index];
  std::wstring url = L"about:blank";
  if (!slot.Src.empty() && !ResolveUrl(BaseUrl(), slot.Src, url)) return;
  if (!MayHoldFrame(url)) return;
  auto child = std::make_shared<TWebFrame>(FBrowser, this, slot.Name);
  child->FSlot = slot.Element;
  child->FSource = slot.Src;
  TBrowserPlace place;
  place.Parent = FWindow;
  place.X = slot.Box.left;
  place.Y = slot.Box.top - FScrollY;
  place.Width = slot.Box.right - slot.Box.left;
  place.Height = slot.Box.bottom - slot.Box.top;
  // No scroll bar to begin with: it comes with a document longer than the frame, and a
  // window made with one costs several times as much.
  place.Style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  // The document is asked for first: it comes over the network while the window is made.
  child->Navigate(url);
  if (!child->CreateView(place)) return child->Stop();
  FChildren[index] = child;
}

void TWebFrame::SyncChildren() {
  if (FChildrenWaiting > 0 || !FDocument) return;  // the queued ones read the slots as they are then
  const auto& slots = FDocument->Frames();
  std::unordered_map<const dom::TElement*, std::shared_ptr<TWebFrame>> old;
  for (auto& child : FChildren)
    if (child) old.emplace(child->FSlot, std::move(child));
  FChildren.assign(slots.size(), nullptr);
  std::vector<size_t> added;
  std::vector<std::pair<std::weak_ptr<TWebFrame>, std::wstring>> moved;
  for (size_t i = 0; i < slots.size(); ++i) {
    auto kept = old.find(slots[i].Element);
    if (kept == old.end()) {
      added.push_back(i);
      continue;
    }
    FChildren[i] = std::move(kept->second);
    old.erase(kept);
    if (FChildren[i]->FSource == slots[i].Src) continue;
    // A new src navigates the frame, asked about once, whatever the answer.
    FChildren[i]->FSource = slots[i].Src;
    std::wstring url = L"about:blank";
    if (slots[i].Src.empty() || ResolveUrl(BaseUrl(), slots[i].Src, url)) moved.emplace_back(FChildren[i], url);
  }
  for (auto& [element, child] : old) child->Stop();
  old.clear();  // the frames whose elements went, with their windows
  for (size_t i : added) LoadChild(i);
  PlaceChildren();
  const unsigned commits = FCommits;
  for (const auto& [weak, url] : moved)
    if (auto child = weak.lock(); child && FCommits == commits) child->Navigate(url);
}

std::wstring TWebFrame::BaseUrl() const {
  std::wstring base;
  if (FDocument && !FDocument->BaseHref().empty() && ResolveUrl(FUrl, FDocument->BaseHref(), base))
    return base;
  return FUrl;
}

bool TWebFrame::LinkUrl(int index, std::wstring& url) const {
  return FDocument && index >= 0 && static_cast<size_t>(index) < FDocument->LinkCount() &&
         ResolveUrl(BaseUrl(), FDocument->Link(static_cast<size_t>(index)).Href, url);
}

void TWebFrame::FollowLink(int index) {
  std::wstring url;
  if (!LinkUrl(index, url)) return;
  Open(url, FDocument->Link(static_cast<size_t>(index)).Target);
}

void TWebFrame::Click(dom::TElement& element) {
  script::TScriptContext* scripts = FDocument->Scripts();
  if (!scripts) return FollowLink(FDocument->LinkOf(element));
  // The click event first; its default action (a link followed through FollowLink of the
  // scripts' host, a javascript: link run) unless a listener cancelled it.
  scripts->Click(element);
  AfterScripts();
}

void TWebFrame::Open(const std::wstring& url, const std::wstring& target, const TFetchRequest& request) {
  const std::wstring keyword = LowerCase(target);
  const TNavigationKind normal = TNavigationKind::Normal;
  if (keyword.empty() || keyword == L"_self") return Navigate(url, normal, -1, request);
  if (keyword == L"_top") return FBrowser.MainFrame().Navigate(url, normal, -1, request);
  if (keyword == L"_parent") return (FParent ? FParent : this)->Navigate(url, normal, -1, request);
  if (keyword != L"_blank")
    if (TWebFrame* named = FBrowser.FindFrame(target)) return named->Navigate(url, normal, -1, request);
  FBrowser.OpenPopup(*this, url, target, request);
}

void TWebFrame::Submit(const forms::TFormRequest& form) {
  TFetchRequest request;
  request.Method = form.Method;
  if (form.Method != L"GET") {
    request.Headers.emplace_back(L"Content-Type", form.ContentType);
    request.Body = form.Body;
  }
  Open(form.Url, form.Target, request);
}

LRESULT TWebFrame::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_GETOBJECT:
      if (FAccess)
        if (LRESULT answer = FAccess->Provider.AnswerGetObject(wParam, lParam)) return answer;
      break;
    case WM_SETFOCUS:
      UpdateCaret();
      break;
    case WM_KILLFOCUS:
      if (FAccess) FAccess->Provider.CaretMoved(std::nullopt);
      break;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      OnPaint();
      return 0;
    case WM_SIZE:
      Relayout();
      return 0;
    case WM_VSCROLL:
      OnVScroll(LOWORD(wParam));
      return 0;
    case WM_MOUSEWHEEL:
      if (GET_KEYSTATE_WPARAM(wParam) & MK_CONTROL) {
        OnZoomWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
      }
      OnWheel({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, -GET_WHEEL_DELTA_WPARAM(wParam) * 3 * LineStep / WHEEL_DELTA);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTALLKEYS | DLGC_WANTTAB | DLGC_WANTARROWS;
    case WM_KEYDOWN:
      // A key the page's listeners cancel does nothing here, nor does the character it types.
      FKeyCancelled = !KeyEvent(L"keydown", static_cast<unsigned>(wParam), 0, (lParam & (1 << 30)) != 0);
      if (!FKeyCancelled) OnKey(wParam);
      return 0;
    case WM_KEYUP:
      KeyEvent(L"keyup", static_cast<unsigned>(wParam), 0, false);
      if (ControlFocused()) FormAnswered(FDocument->FormInput()->KeyUp(static_cast<unsigned>(wParam)));
      return 0;
    case WM_CHAR:
      if (std::exchange(FKeyCancelled, false)) return 0;
      // Characters are told as keypress, but not the control characters other than Enter's.
      if ((wParam >= 0x20 || wParam == L'\r') && !KeyEvent(L"keypress", 0, static_cast<unsigned>(wParam), false)) return 0;
      if (ControlFocused()) FormAnswered(FDocument->FormInput()->Character(static_cast<wchar_t>(wParam)));
      return 0;
    case WM_SYSKEYDOWN:
      // Alt+Left / Alt+Right: the history (bit 29: Alt is down).
      if ((lParam & (1 << 29)) && (wParam == VK_LEFT || wParam == VK_RIGHT)) {
        if (wParam == VK_LEFT) FBrowser.GoBack();
        else FBrowser.GoForward();
        return 0;
      }
      break;
    case WM_LBUTTONDOWN:
      OnLeftButtonDown({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, (wParam & MK_SHIFT) != 0);
      return 0;
    case WM_MOUSEMOVE:
      OnMouseMove({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_LBUTTONUP:
      OnLeftButtonUp({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
      return 0;
    case WM_MOUSELEAVE:
      OnMouseLeave();
      return 0;
    case WM_SETCURSOR:
      if (LOWORD(lParam) != HTCLIENT) break;
      OnSetCursor();
      return TRUE;
    case WM_CONTEXTMENU:
      OnContextMenu(lParam);
      return 0;
    case WM_TIMER:
      if (wParam != ScriptTimer && wParam != RefreshTimer) break;
      KillTimer(FWindow, wParam);
      OnTimer(wParam);
      return 0;
    case WM_DESTROY:
      if (FAccess) FAccess->Provider.PageReplaced();
      FAccess.reset();
      Stop();
      if (IsMain()) FBrowser.OnWindowDestroyed();
      return 0;
    default:
      break;
  }
  return DefWindowProcW(FWindow, message, wParam, lParam);
}

void TWebFrame::OnTimer(UINT_PTR timer) {
  // Under a script's modal box the page's world stands still: the timer comes once the box has
  // gone, unless the document changed meanwhile or a stop ended its refresh.
  TTaskQueue& queue = TRuntime::Current().Queue();
  if (queue.Held()) {
    queue.Post([weak = weak_from_this(), timer, document = FCommits, ticket = FLoadTicket] {
      auto frame = weak.lock();
      if (frame && frame->FWindow && frame->FCommits == document && (timer == ScriptTimer || frame->FLoadTicket == ticket))
        frame->OnTimer(timer);
    });
    return;
  }
  if (timer == RefreshTimer) {
    if (!FDocument) return;
    std::wstring url = FUrl;
    if (!FDocument->RefreshUrl().empty() && !ResolveUrl(BaseUrl(), FDocument->RefreshUrl(), url)) return;
    return Navigate(url);
  }
  script::TScriptContext* scripts = FDocument ? FDocument->Scripts() : nullptr;
  if (!scripts) return;
  const uint64_t start = FScripts->Now();
  const auto held = queue.HeldTime();
  scripts->RunTimers();
  scripts->RunAnimationFrames();
  // A timer that keeps running into the time limit would hold the UI thread again and again: the
  // page's scripts are stopped for good, as a browser stops a page's script that does not
  // answer. The page stays as it is. The reader's time with a box is not the script's.
  const uint64_t ran = FScripts->Now() - start;
  const uint64_t waited = static_cast<uint64_t>((queue.HeldTime() - held).count());
  if (ran > waited && ran - waited >= scripts->Settings().TimeLimit) {
    FScripts->DebugOutput(L"the page's scripts ran past their time again and again: stopped");
    scripts->Stop();
  }
  AfterScripts();
}

void TWebFrame::OnPaint() {
  TPaintScope paint(FWindow);
  if (!FDocument || !FDocument->Rendered()) {
    FillRect(paint.dc(), &paint.area(), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  FDocument->Paint(paint.dc(), paint.area(), FScrollY);
  SetPropW(FWindow, PaintCountProperty, reinterpret_cast<HANDLE>(++PaintNumber));
  TRuntime::Current().Painted();
}

int TWebFrame::ViewHeight() const {
  RECT client{};
  GetClientRect(FWindow, &client);
  return client.bottom - client.top;
}

void TWebFrame::LoadResources() {
  std::weak_ptr<TWebFrame> weak = weak_from_this();
  FDocument->LoadResources(&SubresourceLoader(), [weak, document = FCommits] {
    // Laid out once for whatever arrived meanwhile; the reader's scroll position stays.
    TRuntime::Current().Queue().Post([weak, document] {
      auto frame = weak.lock();
      if (!frame || frame->FCommits != document) return;
      if (frame->FDocument->Parsed()) {
        frame->Relayout();
        InvalidateRect(frame->FWindow, nullptr, FALSE);
      } else {
        frame->ShowParsed();  // what came waits for the next layout of the parse
      }
      // A script that came ran meanwhile; the last sub-resource may be the one load waits for.
      frame->AfterScripts();
      frame->CheckLoaded();
    });
  });
}

void TWebFrame::Relayout() {
  if (!FDocument || !FWindow) return;
  RECT client{};
  GetClientRect(FWindow, &client);
  // The page is laid out in the whole viewport and keeps room for its scroll bar itself.
  const bool scrollBar = (GetWindowLongPtrW(FWindow, GWL_STYLE) & WS_VSCROLL) != 0;
  FDocumentHeight = FDocument->Layout(client.right + (scrollBar ? GetSystemMetrics(SM_CXVSCROLL) : 0), client.bottom);
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_RANGE | SIF_PAGE;
  info.nMax = std::max(FDocumentHeight - 1, 0);
  info.nPage = static_cast<UINT>(std::max<LONG>(client.bottom, 0));
  UpdateScrollBar(FWindow, info);
  ScrollTo(FScrollY);
  PlaceChildren();
  UpdateCaret();
}

void TWebFrame::ScrollTo(int y) {
  y = std::max(0, std::min(y, FDocumentHeight - ViewHeight()));
  SCROLLINFO info{};
  info.cbSize = sizeof(info);
  info.fMask = SIF_POS;
  info.nPos = y;
  UpdateScrollBar(FWindow, info);
  if (y == FScrollY) return;
  FScrollY = y;
  if (FDocument) FDocument->SetScrollY(y);
  PlaceChildren();
  InvalidateRect(FWindow, nullptr, FALSE);
  UpdateCaret();
  HoverAfterScroll();
}

// What scrolls under a mouse that stays still is hovered now, as browsers restyle on scroll.
void TWebFrame::HoverAfterScroll() {
  POINT point{};
  RECT client{};
  if (!FDocument || !FTrackingLeave || !GetCursorPos(&point) || !ScreenToClient(FWindow, &point) ||
      !GetClientRect(FWindow, &client) || !PtInRect(&client, point))
    return;
  PointerChanged(FDocument->PointerAt(POINT{point.x, point.y + FScrollY}));
}

void TWebFrame::ReaderScrollTo(int y) {
  const int before = FScrollY;
  ScrollTo(y);
  FReaderScrolled = FReaderScrolled || FScrollY != before;
}

void TWebFrame::UpdateCaret() {
  if (!FAccess) return;
  std::optional<RECT> caret = FDocument && GetFocus() == FWindow ? FDocument->CaretBox() : std::nullopt;
  if (caret) OffsetRect(&*caret, 0, -FScrollY);
  FAccess->Provider.CaretMoved(caret);
}

void TWebFrame::PlaceChildren() {
  if (!FDocument) return;
  const auto& slots = FDocument->Frames();
  for (size_t i = 0; i < FChildren.size() && i < slots.size(); ++i) {
    const RECT& box = slots[i].Box;
    if (HWND child = FChildren[i] ? FChildren[i]->Window() : nullptr)
      MoveWindow(child, box.left, box.top - FScrollY, box.right - box.left, box.bottom - box.top, TRUE);
  }
}

void TWebFrame::OnVScroll(WORD request) {
  const int page = std::max(ViewHeight() - LineStep, LineStep);
  switch (request) {
    case SB_LINEUP: ReaderScrollTo(FScrollY - LineStep); break;
    case SB_LINEDOWN: ReaderScrollTo(FScrollY + LineStep); break;
    case SB_PAGEUP: ReaderScrollTo(FScrollY - page); break;
    case SB_PAGEDOWN: ReaderScrollTo(FScrollY + page); break;
    case SB_TOP: ReaderScrollTo(0); break;
    case SB_BOTTOM: ReaderScrollTo(FDocumentHeight); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO info{};
      info.cbSize = sizeof(info);
      info.fMask = SIF_TRACKPOS;
      GetScrollInfo(FWindow, SB_VERT, &info);
      ReaderScrollTo(info.nTrackPos);
      break;
    }
    default: break;
  }
}

void TWebFrame::OnWheel(POINT screen, int dy) {
  POINT point = screen;
  ScreenToClient(FWindow, &point);
  // A scroll container under the mouse that can still move takes the wheel first.
  if (FDocument && FDocument->ScrollAt({point.x, point.y + FScrollY}, dy)) {
    InvalidateRect(FWindow, nullptr, FALSE);
    HoverAfterScroll();
    return;
  }
  ReaderScrollTo(FScrollY + dy);
}

bool TWebFrame::KeyEvent(const wchar_t* type, unsigned virtualKey, unsigned character, bool repeat) {
  if (!FDocument) return true;
  const forms::TModifiers modifiers = KeyModifiers();
  script::TScriptContext::TKeyEvent key;
  if (character) {
    key.Key = std::wstring(1, static_cast<wchar_t>(character));
    key.KeyCode = key.CharCode = character;
    if (character == L'\r') key.Key = L"Enter";
  } else {
    const keys::TKeyNames names = keys::NamesOf(virtualKey, modifiers.Shift);
    key.Key = names.Key;
    key.Code = names.Code;
    key.KeyCode = virtualKey;
  }
  key.Shift = modifiers.Shift, key.Control = modifiers.Control, key.Alt = modifiers.Alt, key.Repeat = repeat;
  return FScripts->Key(type, key);
}

void TWebFrame::OnKey(WPARAM key) {
  if (OnZoomKey(key)) return;
  if (ControlFocused() && FormAnswered(FDocument->FormInput()->KeyDown(static_cast<unsigned>(key), KeyModifiers()))) return;
  // The scroll container last clicked takes the scrolling keys while it can still move.
  if (const auto scrollKey = ScrollKeyOf(key); scrollKey && FDocument && FDocument->ScrollFocused(*scrollKey)) {
    InvalidateRect(FWindow, nullptr, FALSE);
    return;
  }
  const int page = std::max(ViewHeight() - LineStep, LineStep);
  switch (key) {
    case VK_UP: ReaderScrollTo(FScrollY - LineStep); break;
    case VK_DOWN: ReaderScrollTo(FScrollY + LineStep); break;
    case VK_PRIOR: ReaderScrollTo(FScrollY - page); break;
    case VK_NEXT:
    case VK_SPACE: ReaderScrollTo(FScrollY + page); break;
    case VK_HOME: ReaderScrollTo(0); break;
    case VK_END: ReaderScrollTo(FDocumentHeight); break;
    case VK_TAB: MoveFocus(GetKeyState(VK_SHIFT) < 0); break;
    case VK_RETURN:
      // As a click: the page's listeners first, and they may cancel the navigation.
      if (const dom::TElement* link = FDocument ? FDocument->LinkElement(static_cast<size_t>(FDocument->FocusedLink())) : nullptr)
        Click(const_cast<dom::TElement&>(*link));  // the page owns its document
      break;
    case 'A':
    case 'C':
      if (GetKeyState(VK_CONTROL) < 0 && FDocument && FDocument->Selection()) {
        if (key == 'A') {
          FDocument->Selection()->SelectAll();
          SelectionChanged();
        } else {
          FDocument->Selection()->Copy(FWindow, FUrl);
        }
      }
      break;
    case VK_F5: FBrowser.Reload(); break;
    case VK_ESCAPE: FBrowser.StopLoad(); break;
    default: break;
  }
}

bool TWebFrame::OnZoomKey(WPARAM key) {
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return false;
  switch (key) {
    case VK_OEM_PLUS:
    case VK_ADD: ZoomBy(1); return true;
    case VK_OEM_MINUS:
    case VK_SUBTRACT: ZoomBy(-1); return true;
    case '0':
    case VK_NUMPAD0: FBrowser.SetZoom(zoom::DefaultPercent); return true;
    default: return false;
  }
}

void TWebFrame::OnZoomWheel(int delta) {
  // Fine-grained wheels send parts of a notch: a level for each whole notch they add up to.
  FWheelZoom += delta;
  const int steps = FWheelZoom / WHEEL_DELTA;
  FWheelZoom -= steps * WHEEL_DELTA;
  if (steps != 0) ZoomBy(steps);
}

void TWebFrame::ZoomBy(int steps) { FBrowser.SetZoom(zoom::StepFrom(FBrowser.ZoomPercent(), steps)); }

void TWebFrame::CollectFrames(std::vector<TWebFrame*>& frames) {
  frames.push_back(this);
  for (auto& child : FChildren)
    if (child) child->CollectFrames(frames);
}

void TWebFrame::ZoomChanged() {
  // Every page of the tree takes the new level before any is laid out, so that an inner
  // frame that its parent's new layout resizes is laid out once, at the new level.
  std::vector<TWebFrame*> frames;
  CollectFrames(frames);
  std::vector<double> shares;
  for (TWebFrame* frame : frames) {
    shares.push_back(frame->FDocumentHeight > 0 ? static_cast<double>(frame->FScrollY) / frame->FDocumentHeight : 0);
    if (frame->FDocument) frame->FDocument->SetZoom(FBrowser.ZoomFactor());
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    TWebFrame& frame = *frames[i];
    if (!frame.FDocument || !frame.FWindow) continue;
    frame.Relayout();
    frame.ScrollTo(static_cast<int>(std::lround(shares[i] * frame.FDocumentHeight)));
    InvalidateRect(frame.FWindow, nullptr, FALSE);
  }
}

void TWebFrame::MoveFocus(bool backwards) {
  forms::TFormState* controls = FDocument ? FDocument->Forms() : nullptr;
  const layout::TLayoutTree* tree = FDocument ? FDocument->LayoutTree() : nullptr;
  if (!controls || !tree) return;
  const int link = FDocument->FocusedLink();
  const dom::TElement* from = link >= 0 ? FDocument->LinkElement(static_cast<size_t>(link)) : controls->Focused();
  dom::TElement* next = forms::NextTabStop(*controls, *tree, from, backwards);
  if (!next) return;
  const int nextLink = FDocument->LinkOf(*next);
  if (nextLink >= 0 && FDocument->LinkElement(static_cast<size_t>(nextLink)) == next) return FocusLinkAt(nextLink);
  LinkFocusLeft();
  controls->SetFocus(next);
  ControlsChanged();
}

void TWebFrame::LinkFocusLeft() {
  FDocument->SetFocusedLink(-1);
  if (FAccess) FAccess->Provider.FocusChanged(nullptr);
}

void TWebFrame::ControlsChanged() {
  FDocument->ControlsChanged();
  Relayout();
  InvalidateRect(FWindow, nullptr, FALSE);
}

void TWebFrame::FocusLinkAt(int index) {
  if (index < 0) return;
  // The page's one focus is on the link too, where scripts and :focus see it.
  if (forms::TFormState* controls = FDocument->Forms()) {
    controls->SetFocus(const_cast<dom::TElement*>(FDocument->LinkElement(static_cast<size_t>(index))));  // the page owns its document
    ControlsChanged();
  }
  FDocument->SetFocusedLink(index);
  const RECT box = FDocument->LinkBox(static_cast<size_t>(index));
  if (box.top < FScrollY) ScrollTo(box.top);
  else if (box.bottom > FScrollY + ViewHeight()) ScrollTo(box.bottom - ViewHeight());
  InvalidateRect(FWindow, nullptr, FALSE);
  if (FAccess) FAccess->Provider.FocusChanged(FDocument->LinkElement(static_cast<size_t>(index)));
}

selection::TPoint TWebFrame::SelectionPoint(POINT point) const {
  return {static_cast<float>(point.x), static_cast<float>(point.y + FScrollY), 0, static_cast<float>(FScrollY)};
}

void TWebFrame::SelectionChanged() {
  FDocument->SelectionChanged();
  InvalidateRect(FWindow, nullptr, FALSE);
}

void TWebFrame::OnLeftButtonDown(POINT point, bool shift) {
  SetFocus(FWindow);
  // The system's double-click count, carried on to a third press for a paragraph.
  const LONG time = GetMessageTime();
  const bool again = FClicks > 0 && static_cast<DWORD>(time - FLastClickTime) <= GetDoubleClickTime() &&
                     std::abs(point.x - FLastClickPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(point.y - FLastClickPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
  FClicks = again ? std::min(FClicks + 1, 3) : 1;
  FLastClickTime = time;
  FLastClickPoint = point;
  if (!FDocument) return;
  const POINT pagePoint{point.x, point.y + FScrollY};
  PointerChanged(FDocument->PointerAt(pagePoint));
  PointerChanged(FDocument->PointerPressed(true));
  FDocument->SetScrollFocus(pagePoint);
  dom::TElement* target = FDocument->ElementAt(pagePoint);
  // A press the page's listeners cancel moves no focus and selects no text.
  const bool go = !target || FScripts->Mouse(*target, L"mousedown", point);
  if (forms::TFormInput* input = FDocument->FormInput()) {
    const float x = static_cast<float>(pagePoint.x), y = static_cast<float>(pagePoint.y);
    const forms::TInputResult result =
        FClicks == 2 ? input->DoubleClick(target, x, y, go) : input->MouseDown(target, x, y, KeyModifiers(), go);
    if (FormAnswered(result)) {
      SetCapture(FWindow);
      return;
    }
    if (go) FocusClicked(target);
  }
  if (selection::TSelection* selected = go ? FDocument->Selection() : nullptr) {
    SetCapture(FWindow);
    selected->MouseDown(SelectionPoint(point), FClicks, shift);
    SelectionChanged();
  }
}

void TWebFrame::FocusClicked(const dom::TElement* target) {
  // A press outside the controls takes the focus to the link it is on, or off whatever had it;
  // the ring stays the keyboard's.
  forms::TFormState* controls = FDocument->Forms();
  if (!controls) return;
  const int index = target ? FDocument->LinkOf(*target) : -1;
  const dom::TElement* link = index >= 0 ? FDocument->LinkElement(static_cast<size_t>(index)) : nullptr;
  if (controls->Focused() == link) return;
  LinkFocusLeft();
  controls->SetFocus(const_cast<dom::TElement*>(link));  // the page owns its document
  ControlsChanged();
}

void TWebFrame::OnMouseMove(POINT point) {
  if (!FTrackingLeave) {
    TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, FWindow, 0};
    FTrackingLeave = TrackMouseEvent(&track) != FALSE;
  }
  if (FDocument) PointerMoved(POINT{point.x, point.y + FScrollY}, point);
  if (forms::TFormInput* input = FDocument ? FDocument->FormInput() : nullptr;
      input && GetCapture() == FWindow &&
      FormAnswered(input->MouseMove(static_cast<float>(point.x), static_cast<float>(point.y + FScrollY))))
    return;
  selection::TSelection* selected = FDocument ? FDocument->Selection() : nullptr;
  if (!selected || !selected->Dragging()) return;
  selected->MouseMove(SelectionPoint(point));
  SelectionChanged();
}

void TWebFrame::OnLeftButtonUp(POINT point) {
  if (GetCapture() == FWindow) ReleaseCapture();
  if (!FDocument) return;
  Released(point);
  // The second release of a double click is a dblclick too, whatever the first did.
  if (FClicks == 2 && FDocument)
    if (dom::TElement* target = FDocument->ElementAt({point.x, point.y + FScrollY})) FScripts->Mouse(*target, L"dblclick", point);
}

void TWebFrame::Released(POINT point) {
  const POINT pagePoint{point.x, point.y + FScrollY};
  PointerChanged(FDocument->PointerPressed(false));
  if (dom::TElement* target = FDocument->ElementAt(pagePoint)) FScripts->Mouse(*target, L"mouseup", point);
  // A press that selected something was the reader's selecting, not a click; on a label, a
  // drag over its text is, but a double or triple click still clicks its control, as in browsers.
  selection::TSelection* selected = FDocument->Selection();
  const bool dragged = selected && selected->Dragging();
  if (dragged) selected->MouseUp();
  const bool selecting = dragged && !selected->Empty();
  if (forms::TFormInput* input = FDocument->FormInput();
      input && FormAnswered(input->MouseUp(selecting && FClicks == 1 ? nullptr : FDocument->ElementAt(pagePoint),
                                           static_cast<float>(pagePoint.x), static_cast<float>(pagePoint.y))))
    return;
  if (selecting) return;
  if (dom::TElement* element = FDocument->ElementAt(pagePoint)) Click(*element);
}

void TWebFrame::OnMouseLeave() {
  FTrackingLeave = false;
  if (FDocument) PointerMoved(std::nullopt, {});
}

void TWebFrame::PointerMoved(std::optional<POINT> pagePoint, POINT point) {
  dom::TElement* before = FDocument->Hovered();
  PointerChanged(FDocument->PointerAt(pagePoint));
  FScripts->PointerMoved(before, FDocument->Hovered(), point);
}

void TWebFrame::PointerChanged(page::TPage::TPointerChange change) {
  if (change == page::TPage::TPointerChange::None) return;
  if (change == page::TPage::TPointerChange::Relayout) Relayout();
  InvalidateRect(FWindow, nullptr, FALSE);
}

bool TWebFrame::FormAnswered(const forms::TInputResult& result) {
  if (result.Focus) LinkFocusLeft();
  if (result.Repaint) ControlsChanged();
  if (result.Navigation) Submit(*result.Navigation);
  return result.Handled;
}

bool TWebFrame::ControlFocused() const {
  return FDocument && FDocument->Forms() && FDocument->Forms()->Focused() && FDocument->FormInput();
}

void TWebFrame::OnSetCursor() {
  POINT point{};
  GetCursorPos(&point);
  ScreenToClient(FWindow, &point);
  SetCursor(LoadCursorW(nullptr, FDocument ? FDocument->CursorAt({point.x, point.y + FScrollY}) : IDC_ARROW));
}

void TWebFrame::OnContextMenu(LPARAM lParam) {
  POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  if (point.x == -1 && point.y == -1) {
    point = {0, 0};  // from the keyboard: the frame's corner
  } else {
    ScreenToClient(FWindow, &point);
  }
  std::wstring link;
  if (FDocument) LinkUrl(FDocument->LinkAt({point.x, point.y + FScrollY}), link);
  FBrowser.ShowContextMenu(*this, point, link);
}
