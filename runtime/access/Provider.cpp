#include "runtime/access/Provider.h"

#include <wrl/client.h>

#include "base/Boundary.h"
#include "runtime/access/Accessible.h"
#include "runtime/dom/Node.h"

namespace accessibility {

TAccessProvider::TAccessProvider(HWND window, TAccessHost& host) : FConnection(std::make_shared<TConnection>()) {
  FConnection->Window = window;
  FConnection->Host = &host;
}

TAccessProvider::~TAccessProvider() {
  FConnection->Forget();
  FConnection->Host = nullptr;
}

LRESULT TAccessProvider::AnswerGetObject(WPARAM wParam, LPARAM lParam) {
  return Guarded([&]() -> LRESULT {
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT)) return 0;
    const dom::TDocument* document = FConnection->Host->Document();
    if (!document || !FConnection->Host->Layout()) return 0;
    Microsoft::WRL::ComPtr<IAccessible> root;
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

}  // namespace accessibility
