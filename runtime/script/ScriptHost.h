// What a document's scripts need of the page and the browser around it: navigations (each
// asks before-browse or before-popup, exactly as a click does), the state of its form
// controls, modal boxes, layout geometry, computed styles, fetching for XMLHttpRequest, the
// clock and the debug output. The page
// implements it; the script layer itself never navigates, draws or fetches.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "runtime/dom/Node.h"

namespace forms {
class TFormState;
}

namespace script {

struct TRect {
  double Left = 0, Top = 0, Width = 0, Height = 0;
};

struct TViewportState {
  double Width = 0, Height = 0;      // the viewport's size in CSS pixels
  double ScrollX = 0, ScrollY = 0;   // the document's scroll position
  double ContentWidth = 0, ContentHeight = 0;  // the scrollable size of the document
  double Zoom = 1;  // device pixels per CSS pixel: devicePixelRatio, the resolution media queries see
};

// A window of the browser's frame tree as the page names it to scripts; 0 names none.
using TWindowId = uint32_t;

using THeaders = std::vector<std::pair<std::wstring, std::wstring>>;

struct THttpRequest {
  std::wstring Method;
  std::wstring Url;  // absolute
  THeaders Headers;
  std::string Body;
  // A synchronous request's answer must be in by then (GetTickCount64's clock), or it fails.
  uint64_t Deadline = 0;
  // A redirect to another origin fails: the request needs another origin's agreement first,
  // which only the address asked has given.
  bool SameOriginRedirects = false;
};

struct THttpResponse {
  int Status = 0;  // 0: the request failed (network error, refused, too large, out of time)
  std::wstring StatusText;
  THeaders Headers;
  std::string Body;  // as it came; the script layer decodes UTF-8
  std::wstring Url;  // where the answer came from, after redirects ("": the address asked)
};

class TScriptHost {
public:
  virtual ~TScriptHost() = default;

  // A navigation of this document's browsing context to an absolute address; replace: without
  // a new history entry. The page asks before-browse first, and a refused one changes nothing.
  virtual void Navigate(const std::wstring& url, bool replace) = 0;
  virtual void Reload() = 0;
  // history.back/forward/go: delta entries.
  virtual void GoHistory(int delta) = 0;
  // history.length: the entries of the browser's session history.
  virtual int HistoryLength() = 0;
  // The state of the document's form controls that the reader's input, the painting and the
  // submission share: scripts read and set values, checkedness and selection there.
  virtual forms::TFormState& Forms() = 0;
  // A script changed what a control shows: it is painted again after the run.
  virtual void ControlsChanged() = 0;
  // A form submitted (form.submit(), or a submit whose event was not cancelled); the page
  // builds the request from the form's controls and navigates through before-browse.
  virtual void SubmitForm(dom::TElement& form) = 0;
  // The default action of a click on a link (a, area) that was not cancelled: the page follows
  // it as it follows the reader's clicks (target, before-browse or before-popup).
  virtual void FollowLink(dom::TElement& link) = 0;
  // window.open: through before-popup; false when no window was opened.
  virtual bool OpenWindow(const std::wstring& url, const std::wstring& target) = 0;

  // Other frames' windows: the tree as ids, navigating one goes through before-browse there.
  // Their documents and globals the script layer finds itself, with the same-origin rule.
  virtual TWindowId OwnWindow() = 0;
  virtual TWindowId ParentWindow(TWindowId window) = 0;  // 0 for the top window
  // A window's frames in document order, with their names.
  virtual std::vector<std::pair<TWindowId, std::wstring>> ChildWindows(TWindowId window) = 0;
  virtual void NavigateWindow(TWindowId window, const std::wstring& url, bool replace) = 0;
  // A script of another document of the window changed this one (its tree, its timers) in a
  // run that has ended: it is laid out and its timers set, as after this document's own scripts.
  virtual void TouchedByAnotherDocument() = 0;
  // postMessage to another window: the message as JSON text, and this document's origin. The
  // page hands it to that window's context (ReceiveMessage) on a later turn.
  virtual void PostMessage(TWindowId window, const std::wstring& message, const std::wstring& origin) = 0;

  // Small modal boxes owned by the browser window; the script waits for the reader's answer.
  // One the reader, the host or the closing browser cancelled answers as Cancel does: confirm
  // false, prompt no text.
  virtual void Alert(const std::wstring& message) = 0;
  virtual bool Confirm(const std::wstring& message) = 0;
  virtual std::optional<std::wstring> Prompt(const std::wstring& message, const std::wstring& value) = 0;

  // Layout, brought up to date first: an element's border box in viewport coordinates (all
  // zero when it has no box), the viewport, and scrolling the document.
  virtual TRect BorderBox(dom::TElement& element) = 0;
  // The deepest element at a point of the viewport (CSS pixels); null outside the page.
  virtual dom::TElement* ElementAt(double x, double y) = 0;
  virtual TViewportState Viewport() = 0;
  virtual void ScrollTo(double x, double y) = 0;
  // An image made outside the document (new Image()) got a source: fetched as the page's
  // images are, its load or error event when it came.
  virtual void LoadImage(dom::TElement& image) = 0;
  // getComputedStyle: a property's computed value as CSS text ("" when unknown).
  virtual std::wstring ComputedValue(dom::TElement& element, const std::wstring& property) = 0;

  // XMLHttpRequest's fetch, redirects followed (the script layer checks the origin rule on the
  // answer). done runs on the page's thread: later for an asynchronous request, before Fetch
  // returns otherwise, by the request's deadline.
  virtual void Fetch(const THttpRequest& request, bool synchronous, std::function<void(THttpResponse)> done) = 0;

  // Milliseconds of a monotonic clock, for timers.
  virtual uint64_t Now() = 0;
  // console output and script errors: the debug output only, never a box.
  virtual void DebugOutput(const std::wstring& line) = 0;
};

}  // namespace script
