// A frame: one window showing one document, with its own navigations (each asked about
// first, redirects hop by hop) and its inner frames as child windows at the boxes its
// document gives them, within the bounds of a page's frame tree. Scrolling, link clicks and
// the keys are handled here. UI thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "abi/RuntimeApi.h"
#include "runtime/Browser.h"
#include "runtime/Fetch.h"
#include "runtime/page/Page.h"
#include "runtime/script/ScriptHost.h"
#include "runtime/selection/TextIndex.h"

namespace forms {
struct TInputResult;
struct TFormRequest;
}

struct tbr_frame {};
class TFrameScripts;
class TFrameAccess;

class TWebFrame : public tbr_frame, public std::enable_shared_from_this<TWebFrame> {
public:
  TWebFrame(TWebBrowser& browser, TWebFrame* parent, std::wstring name);
  ~TWebFrame();
  TWebFrame(const TWebFrame&) = delete;
  TWebFrame& operator=(const TWebFrame&) = delete;
  bool CreateView(const TBrowserPlace& place);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HWND Window() const { return FWindow; }
  TWebBrowser& Browser() const { return FBrowser; }
  bool IsMain() const { return FParent == nullptr; }
  const std::wstring& Url() const { return FUrl; }
  const std::wstring& Name() const { return FName; }
  // How the scripts of the frame tree name this frame's window.
  script::TWindowId Id() const { return FId; }
  // A navigation was let through and has not committed yet.
  bool Loading() const { return FPending.Id != 0; }
  // What the frame shows (null before its first commit) and its inner frames, one per frame
  // slot of that document, in order: for programs that report on a page's layout.
  const page::TPage* Document() const { return FDocument.get(); }
  const std::vector<std::shared_ptr<TWebFrame>>& Children() const { return FChildren; }

  // Later, from the queue, unless a stop comes first; asks before-browse then.
  void LoadUrl(const std::wstring& url, const TFetchRequest& request = {});
  // Asks before-browse now; a cancelled navigation changes nothing. request: what is sent
  // (a form's POST); a GET without more by default.
  void Navigate(const std::wstring& url, TNavigationKind kind = TNavigationKind::Normal,
                int historyIndex = -1, const TFetchRequest& request = {});
  // Ends every fetch and pending navigation of this frame and its inner frames.
  void Stop();
  TWebFrame* Find(const std::wstring& name);
  TWebFrame* FindById(script::TWindowId id);
  // The browser's zoom changed: this frame and its inner frames are laid out at the new level,
  // each scrolled to the same share of its page.
  void ZoomChanged();

private:
  friend class TFrameScripts;  // the host of the document's scripts acts on the frame
  friend class TFrameAccess;   // so does the accessibility tree
  struct TPending {
    unsigned Id = 0;
    std::wstring Url;
    std::wstring Asked;  // before redirects
    int Hops = 0;
    TNavigationKind Kind = TNavigationKind::Normal;
    int HistoryIndex = -1;
    // What this hop sends. The history and a reload keep only the address: a page that a form
    // posted is fetched again with GET then, and the form never sent again unasked.
    TFetchRequest Request;
    std::shared_ptr<TFetch> Fetch;
  };

  void Fetch();
  void CancelPending();
  void OnResponse(unsigned id, TFetchResult& result);
  void Commit(TFetchResult& result);
  // Whether going to url only moves within the document on show (a fragment, a history step).
  bool SameDocument(const std::wstring& url, TNavigationKind kind) const;
  void ScrollToFragment();
  // The page y of what the address's fragment names, -1 while nothing (yet).
  int FragmentTop() const;
  // The frame now shows FUrl; false once the browser began closing inside the report.
  bool AddressChanged(TNavigationKind kind, int historyIndex);
  std::unique_ptr<page::TPage> MakeDocument(TFetchResult& result) const;
  void RemoveChildren();
  // Whether this frame may hold an inner frame showing url: the bounds of the frame tree.
  bool MayHoldFrame(const std::wstring& url) const;
  void LoadChildren();
  void LoadChild(size_t index);
  // After scripts changed the document's frames: the children follow its frame slots, each
  // kept with its element; one whose src changed navigates (before-browse first).
  void SyncChildren();
  // The document's refresh timer, once per document, from the parse or from a script's <meta>.
  void ArmRefresh();
  std::wstring BaseUrl() const;
  bool LinkUrl(int index, std::wstring& url) const;
  void FollowLink(int index);
  // A click on element: the scripts' click event and its default action, or the link followed.
  void Click(dom::TElement& element);
  // The keyboard focus on a link, scrolled into view, as Tab moves it.
  void FocusLinkAt(int index);
  // A link's address followed into its target: this frame, a named one, or a pop-up.
  void Open(const std::wstring& url, const std::wstring& target, const TFetchRequest& request = {});
  // A form submitted: its request sent into its target, asked about like a link.
  void Submit(const forms::TFormRequest& form);
  // The parser waits for the next slice of a long document: fed from a task of its own.
  void ParseLater();
  // While the document is parsed: what is parsed so far laid out and shown when that is due,
  // scrolled to the fragment's target as soon as it is there.
  void ShowParsed();
  // The document is whole: laid out, its frames loaded.
  void OnParsed();
  // load, once the document, its sub-resources and its inner frames are all in.
  void CheckLoaded();
  // After scripts ran: what they changed is laid out before the next paint, their timers set.
  void AfterScripts();
  void ScheduleScriptTimer();
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // The refresh or the script timer came (and was killed): run now, or after a modal box.
  void OnTimer(UINT_PTR timer);
  void OnPaint();
  void OnKey(WPARAM key);
  // Ctrl with + or - (either keyboard) or 0: the browser's zoom; whether the key was one.
  bool OnZoomKey(WPARAM key);
  void OnWheel(POINT screen, int dy);
  // Ctrl with the wheel: a level a notch, forward zooming in.
  void OnZoomWheel(int delta);
  void ZoomBy(int steps);
  // The frames of this tree, this one first, each before its inner frames.
  void CollectFrames(std::vector<TWebFrame*>& frames);
  void OnVScroll(WORD request);
  void OnLeftButtonDown(POINT point, bool shift);
  void OnMouseMove(POINT point);
  void OnLeftButtonUp(POINT point);
  void OnMouseLeave();
  // Paints, or lays out and paints, what the mouse's hover or press changed on the page.
  void PointerChanged(page::TPage::TPointerChange change);
  // A point of the window as the selection takes it; the highlight painted anew.
  selection::TPoint SelectionPoint(POINT point) const;
  void SelectionChanged();
  void OnContextMenu(LPARAM lParam);
  void OnSetCursor();
  void Relayout();
  // The page's style sheets and images: fetched as sub-resources, laid out again as they come.
  void LoadResources();
  void ScrollTo(int y);
  void HoverAfterScroll();
  // The reader scrolls the page: it no longer follows its fragment while it is parsed.
  void ReaderScrollTo(int y);
  void PlaceChildren();
  // Tab: to the next link or form control.
  void MoveFocus(bool backwards);
  // What the form controls made of an event: repainted, the focus taken off the links, a
  // submission followed; whether the event was theirs.
  bool FormAnswered(const forms::TInputResult& result);
  bool ControlFocused() const;
  // The keyboard focus went to a form control: off the links.
  void LinkFocusLeft();
  // A key event to the page's scripts (a virtual key, or the character typed); false when cancelled.
  bool KeyEvent(const wchar_t* type, unsigned virtualKey, unsigned character, bool repeat);
  // The left button let go at a point of the window: the press's mouseup and click.
  void Released(POINT point);
  // The mouse moved to a point of the page (none: off the window), at point in the window:
  // hover styles, and the page's scripts told.
  void PointerMoved(std::optional<POINT> pagePoint, POINT point);
  // The reader pressed the mouse on target, not on a control.
  void FocusClicked(const dom::TElement* target);
  // A control shows otherwise (its value, the focus): styled, laid out and painted again.
  void ControlsChanged();
  int ViewHeight() const;
  // The caret of the focused field, as the accessibility tree and the system caret show it.
  void UpdateCaret();

  TWebBrowser& FBrowser;
  TWebFrame* FParent;
  std::wstring FName;
  HWND FWindow = nullptr;
  std::wstring FUrl;
  std::unique_ptr<TFrameScripts> FScripts;  // before the document, whose scripts it hosts
  std::unique_ptr<page::TPage> FDocument;
  const int FDepth;  // 0 for the main frame
  std::vector<std::shared_ptr<TWebFrame>> FChildren;  // one per frame slot; null: left empty
  const dom::TElement* FSlot = nullptr;  // an inner frame's element in its parent's document
  std::wstring FSource;                  // and its src as last followed
  TPending FPending;
  unsigned FNextId = 0;
  unsigned FLoadTicket = 0;  // a stop makes queued loads stale
  unsigned FCommits = 0;     // a new document makes the old one's queued frames stale
  const script::TWindowId FId;
  size_t FChildrenWaiting = 0;  // inner frames not yet made
  bool FLoaded = false;         // load fired for the document on show
  bool FRefreshArmed = false;   // the document's refresh timer was set
  int FScrollY = 0;
  bool FReaderScrolled = false;  // since the commit or the last fragment followed
  int FDocumentHeight = 0;
  int FWheelZoom = 0;  // what the wheel turned with Ctrl short of a whole notch
  bool FTrackingLeave = false;  // asked the system for WM_MOUSELEAVE
  bool FKeyCancelled = false;  // the page cancelled the key down: its character is not typed
  int FClicks = 0;  // presses in a row, as one click, a double or a triple click
  LONG FLastClickTime = 0;
  POINT FLastClickPoint{};
  std::unique_ptr<TFrameAccess> FAccess;  // while the window is there
};
