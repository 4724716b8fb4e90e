// The accessibility tree of one page window, as the window hands it out: the answer to
// WM_GETOBJECT (an MSAA IAccessible for the page's document, and the caret object), the focus
// event when the keyboard focus moves to another link, the caret's events as it moves in a
// field, and what the window tells it when the page changes.
// The tree is not kept: every object is made when a client asks and reads the page then.
// Window's thread only.
#pragma once
#include <windows.h>

#include <memory>
#include <optional>

#include "runtime/access/Host.h"

namespace dom {
class TElement;
}

namespace accessibility {

struct TConnection;

class TAccessProvider {
public:
  TAccessProvider(HWND window, TAccessHost& host);
  // Objects that clients still hold answer CO_E_OBJNOTCONNECTED from then on.
  ~TAccessProvider();
  TAccessProvider(const TAccessProvider&) = delete;
  TAccessProvider& operator=(const TAccessProvider&) = delete;

  // WM_GETOBJECT: the page's document for OBJID_CLIENT, the caret for OBJID_CARET; 0 for
  // every other object, which the window procedure leaves to DefWindowProc.
  LRESULT AnswerGetObject(WPARAM wParam, LPARAM lParam);
  // Another page is on show, or none (call before the old document is freed): objects made
  // for the old one fail from now on.
  void PageReplaced();
  // The same page's tree changed (a script, a restyle): children are read again.
  void TreeChanged();
  // The keyboard focus moved to link, or off the links (null): raises EVENT_OBJECT_FOCUS with
  // an id that the document's get_accChild resolves.
  void FocusChanged(const dom::TElement* link);
  // The text caret of the focused field is at caret (client coordinates), or none has it: the
  // window's system caret follows it, never shown (the field draws its own), the caret object
  // (OBJID_CARET) answers where it is, and EVENT_OBJECT_LOCATIONCHANGE tells clients it moved.
  // Only for the window with the keyboard focus: the system caret is the thread's.
  void CaretMoved(const std::optional<RECT>& caret);

private:
  std::shared_ptr<TConnection> FConnection;
};

}  // namespace accessibility
