/*
 * Ties a window to the MSAA objects clients hold, through one TConnection that provider and
 * objects own together. The window reports page, tree, focus and caret changes, which are recorded
 * there; focus and caret changes also raise WinEvents. A client then asks by WM_GETOBJECT and gets
 * a new object reading the same connection.
 */
#include "runtime/access/Provider.h"

#include <wrl/client.h>

#include "base/Boundary.h"
#include "runtime/access/Accessible.h"
#include "runtime/access/Caret.h"
#include "runtime/dom/Node.h"

namespace accessibility {

TAccessProvider::TAccessProvider(HWND window, TAccessHost& host) : FConnection(std::make_shared<TConnection>()) {
  FConnection->Window = window;
  FConnection->Host = &host;
}

TAccessProvider::~TAccessProvider() {
  if (FConnection->Caret) DestroyCaret();
  FConnection->Forget();
  // Clients can keep the connection alive longer than the provider, and a null Host is how their
  // objects notice.
  FConnection->Host = nullptr;
}

LRESULT TAccessProvider::AnswerGetObject(WPARAM wParam, LPARAM lParam) {
  return Guarded([&]() -> LRESULT {
    Microsoft::WRL::ComPtr<IAccessible> root;
    // Object ids are negative 32-bit values; the casts compare them alike however lParam was
    // widened.
    if (static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CARET)) {
      // Attach takes over the reference a new object starts with.
      root.Attach(new TCaretAccessible(FConnection));
      return LresultFromObject(__uuidof(IAccessible), wParam, root.Get());
    }
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
    const dom::TDocument* document = FConnection->Host->Document();
    if (!document || !FConnection->Host->Layout()) return 0;
    root.Attach(new TAccessible(FConnection, *document));
    return LresultFromObject(__uuidof(IAccessible), wParam, root.Get());
  }, Answer(LRESULT{0}));
}

void TAccessProvider::PageReplaced() { FConnection->Forget(); }

void TAccessProvider::TreeChanged() { ++FConnection->Version; }

void TAccessProvider::FocusChanged(const dom::TElement* link) {
  FConnection->Focused = link;
  NotifyWinEvent(EVENT_OBJECT_FOCUS, FConnection->Window, OBJID_CLIENT, link ? FConnection->IdOf(*link) : CHILDID_SELF);
}

void TAccessProvider::CaretMoved(const std::optional<RECT>& caret) {
  std::optional<RECT>& current = FConnection->Caret;
  const HWND window = FConnection->Window;
  if (!caret) {
    if (!current) return;
    current.reset();
    DestroyCaret();
    NotifyWinEvent(EVENT_OBJECT_HIDE, window, OBJID_CARET, CHILDID_SELF);
    return;
  }
  if (current && EqualRect(&*current, &*caret)) return;
  const bool appeared = !current;
  const LONG width = caret->right - caret->left, height = caret->bottom - caret->top;
  // A new size needs a new system caret; a mere move needs only SetCaretPos.
  if (appeared || width != current->right - current->left || height != current->bottom - current->top)
    CreateCaret(window, nullptr, width, height);
  SetCaretPos(caret->left, caret->top);
  // Stored before the events, so a client that reacts to them reads the new place.
  current = caret;
  if (appeared) NotifyWinEvent(EVENT_OBJECT_SHOW, window, OBJID_CARET, CHILDID_SELF);
  NotifyWinEvent(EVENT_OBJECT_LOCATIONCHANGE, window, OBJID_CARET, CHILDID_SELF);
}

}  // namespace accessibility
