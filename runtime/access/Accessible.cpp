#include "runtime/access/Accessible.h"

#include <algorithm>
#include <cmath>

#include "base/Boundary.h"
#include "runtime/dom/Node.h"

namespace accessibility {

using Microsoft::WRL::ComPtr;

long TConnection::IdOf(const dom::TNode& node) {
  auto found = Ids.find(&node);
  if (found != Ids.end()) return found->second;
  const long id = -static_cast<long>(Ids.size()) - 1;
  Ids.emplace(&node, id);
  Nodes.emplace(id, &node);
  return id;
}

HRESULT TConnection::LoadTypeInfo() {
  if (TypeInfo) return S_OK;
  Microsoft::WRL::ComPtr<ITypeLib> library;
  if (HRESULT result = LoadRegTypeLib(LIBID_Accessibility, 1, 1, 0, &library); FAILED(result)) return result;
  return library->GetTypeInfoOfGuid(__uuidof(IAccessible), &TypeInfo);
}

void TConnection::Forget() {
  ++Generation;
  Focused = nullptr;
  Nodes.clear();
  Ids.clear();
}

namespace {

HRESULT Text(const std::wstring& text, BSTR* out) {
  if (text.empty()) return S_FALSE;
  *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return *out ? S_OK : E_OUTOFMEMORY;
}

VARIANT Self() {
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  return self;
}

HRESULT Number(long number, VARIANT* out) {
  out->vt = VT_I4;
  out->lVal = number;
  return S_OK;
}

// A node still in its document: a script may have taken it out since the object was made.
bool InDocument(const dom::TNode& node, const dom::TDocument& document) {
  const dom::TNode* top = &node;
  while (top->Parent()) top = top->Parent();
  return top == &document;
}

bool Contains(const layout::TRect& rect, float x, float y) {
  return x >= rect.X && x < rect.Right() && y >= rect.Y && y < rect.Bottom();
}

}  // namespace

HRESULT TAccessibleObject::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_POINTER;
  if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
    *object = static_cast<IAccessible*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG TAccessibleObject::AddRef() { return ++FReferences; }

ULONG TAccessibleObject::Release() {
  const ULONG left = --FReferences;
  if (left == 0) delete this;
  return left;
}

HRESULT TAccessibleObject::GetTypeInfoCount(UINT* count) {
  if (!count) return E_POINTER;
  *count = 1;
  return S_OK;
}

HRESULT TAccessibleObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
  return Guarded([&]() -> HRESULT {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    if (HRESULT result = FConnection->LoadTypeInfo(); FAILED(result)) return result;
    return FConnection->TypeInfo.CopyTo(info);
  }, Answer(E_FAIL));
}

HRESULT TAccessibleObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return Guarded([&]() -> HRESULT {
    if (HRESULT result = FConnection->LoadTypeInfo(); FAILED(result)) return result;
    return DispGetIDsOfNames(FConnection->TypeInfo.Get(), names, count, ids);
  }, Answer(E_FAIL));
}

HRESULT TAccessibleObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* parameters, VARIANT* result,
                                  EXCEPINFO* exception, UINT* badArgument) {
  return Guarded([&]() -> HRESULT {
    if (HRESULT loaded = FConnection->LoadTypeInfo(); FAILED(loaded)) return loaded;
    return DispInvoke(static_cast<IAccessible*>(this), FConnection->TypeInfo.Get(), member, flags, parameters, result,
                      exception, badArgument);
  }, Answer(E_FAIL));
}

TAccessible::TAccessible(std::shared_ptr<TConnection> connection, const dom::TNode& node)
    : TAccessibleObject(std::move(connection)), FNode(node), FGeneration(FConnection->Generation) {}

HRESULT TAccessible::Resolve(const VARIANT& child, TTarget& target) {
  TConnection& connection = *FConnection;
  if (!connection.Host || connection.Generation != FGeneration) return CO_E_OBJNOTCONNECTED;
  const dom::TDocument* document = connection.Host->Document();
  const layout::TLayoutTree* layout = connection.Host->Layout();
  if (!document || !layout || !InDocument(FNode, *document)) return CO_E_OBJNOTCONNECTED;
  if (child.vt != VT_I4) return E_INVALIDARG;
  target.Layout = layout;
  if (child.lVal == CHILDID_SELF) {
    target.Node = &FNode;
  } else if (child.lVal > 0) {
    const std::vector<const dom::TNode*>& children = Children(*layout);
    if (static_cast<size_t>(child.lVal) > children.size()) return E_INVALIDARG;
    target.Node = children[child.lVal - 1];
  } else {
    auto found = connection.Nodes.find(child.lVal);
    if (found == connection.Nodes.end() || !InDocument(*found->second, *document)) return E_INVALIDARG;
    target.Node = found->second;
  }
  target.Kind = KindOf(*target.Node, *layout);
  return S_OK;
}

const std::vector<const dom::TNode*>& TAccessible::Children(const layout::TLayoutTree& layout) {
  if (!FHasChildren || FChildrenVersion != FConnection->Version) {
    FChildren = ChildrenOf(FNode, layout);
    FChildrenVersion = FConnection->Version;
    FHasChildren = true;
  }
  return FChildren;
}

IDispatch* TAccessible::Make(const dom::TNode& node) const {
  return new TAccessible(FConnection, node);
}

std::optional<RECT> TAccessible::ScreenPlace(const TTarget& target) const {
  const HWND window = FConnection->Window;
  RECT rect{};
  if (target.Kind == TKind::Document) {
    GetClientRect(window, &rect);
  } else {
    const std::optional<layout::TRect> place = PlaceOf(*target.Node, *target.Layout);
    if (!place) return {};
    const POINT scroll = FConnection->Host->ScrollOffset();
    rect = {static_cast<LONG>(std::floor(place->X)) - scroll.x, static_cast<LONG>(std::floor(place->Y)) - scroll.y,
            static_cast<LONG>(std::ceil(place->Right())) - scroll.x, static_cast<LONG>(std::ceil(place->Bottom())) - scroll.y};
  }
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

HRESULT TAccessible::get_accParent(IDispatch** parent) {
  return Guarded([&]() -> HRESULT {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    TTarget target;
    if (HRESULT result = Resolve(Self(), target); FAILED(result)) return result;
    if (const dom::TNode* node = ParentOf(FNode, *target.Layout)) {
      *parent = Make(*node);
      return S_OK;
    }
    // The document's parent is what the system says of the window itself.
    return AccessibleObjectFromWindow(FConnection->Window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                                      reinterpret_cast<void**>(parent));
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accChildCount(long* count) {
  return Guarded([&]() -> HRESULT {
    if (!count) return E_POINTER;
    *count = 0;
    TTarget target;
    if (HRESULT result = Resolve(Self(), target); FAILED(result)) return result;
    *count = static_cast<long>(Children(*target.Layout).size());
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accChild(VARIANT child, IDispatch** object) {
  return Guarded([&]() -> HRESULT {
    if (!object) return E_POINTER;
    *object = nullptr;
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    if (child.lVal == CHILDID_SELF) return E_INVALIDARG;
    *object = Make(*target.Node);
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accName(VARIANT child, BSTR* name) {
  return Guarded([&]() -> HRESULT {
    if (!name) return E_POINTER;
    *name = nullptr;
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    return Text(NameOf(*target.Node, target.Kind), name);
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accValue(VARIANT child, BSTR* value) {
  return Guarded([&]() -> HRESULT {
    if (!value) return E_POINTER;
    *value = nullptr;
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    TAccessHost& host = *FConnection->Host;
    if (target.Kind == TKind::Document) return Text(host.Address(), value);
    if (target.Kind == TKind::Link) return Text(host.LinkAddress(static_cast<const dom::TElement&>(*target.Node)), value);
    return Text(ValueOf(*target.Node, target.Kind), value);
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accDescription(VARIANT child, BSTR* description) {
  return Guarded([&]() -> HRESULT {
    if (!description) return E_POINTER;
    *description = nullptr;
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    return Text(DescriptionOf(*target.Node, target.Kind), description);
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accRole(VARIANT child, VARIANT* role) {
  return Guarded([&]() -> HRESULT {
    if (!role) return E_POINTER;
    VariantInit(role);
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    return Number(RoleOf(target.Kind), role);
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accState(VARIANT child, VARIANT* state) {
  return Guarded([&]() -> HRESULT {
    if (!state) return E_POINTER;
    VariantInit(state);
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    long states = target.Kind == TKind::Document ? STATE_SYSTEM_READONLY | STATE_SYSTEM_FOCUSABLE
                                                 : StatesOf(*target.Node, target.Kind);
    if (target.Node == FConnection->Focused) states |= STATE_SYSTEM_FOCUSED;
    if (target.Kind != TKind::Document) {
      RECT client{}, screen{};
      GetClientRect(FConnection->Window, &client);
      MapWindowPoints(FConnection->Window, nullptr, reinterpret_cast<POINT*>(&client), 2);
      const std::optional<RECT> place = ScreenPlace(target);
      if (!place || !IntersectRect(&screen, &*place, &client)) states |= STATE_SYSTEM_OFFSCREEN;
    }
    return Number(states, state);
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accHelp(VARIANT child, BSTR* help) {
  return Guarded([&]() -> HRESULT {
    if (!help) return E_POINTER;
    *help = nullptr;
    TTarget target;
    HRESULT result = Resolve(child, target);
    return FAILED(result) ? result : S_FALSE;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  return Guarded([&]() -> HRESULT {
    if (!file || !topic) return E_POINTER;
    *file = nullptr;
    *topic = 0;
    TTarget target;
    HRESULT result = Resolve(child, target);
    return FAILED(result) ? result : S_FALSE;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) {
  return Guarded([&]() -> HRESULT {
    if (!shortcut) return E_POINTER;
    *shortcut = nullptr;
    TTarget target;
    HRESULT result = Resolve(child, target);
    return FAILED(result) ? result : S_FALSE;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accFocus(VARIANT* focused) {
  return Guarded([&]() -> HRESULT {
    if (!focused) return E_POINTER;
    VariantInit(focused);
    TTarget target;
    if (HRESULT result = Resolve(Self(), target); FAILED(result)) return result;
    const dom::TNode* node = FConnection->Focused;
    if (node == &FNode) return Number(CHILDID_SELF, focused);
    if (!node || !FNode.Contains(*node)) return S_FALSE;
    focused->vt = VT_DISPATCH;
    focused->pdispVal = Make(*node);
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accSelection(VARIANT* selected) {
  return Guarded([&]() -> HRESULT {
    if (!selected) return E_POINTER;
    VariantInit(selected);
    TTarget target;
    HRESULT result = Resolve(Self(), target);
    return FAILED(result) ? result : S_FALSE;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::get_accDefaultAction(VARIANT child, BSTR* action) {
  return Guarded([&]() -> HRESULT {
    if (!action) return E_POINTER;
    *action = nullptr;
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    return target.Kind == TKind::Link ? Text(L"Jump", action) : S_FALSE;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::accSelect(long flags, VARIANT child) {
  return Guarded([&]() -> HRESULT {
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    // Links take the focus; nothing on a page is selected this way.
    if (flags != SELFLAG_TAKEFOCUS || target.Kind != TKind::Link) return DISP_E_MEMBERNOTFOUND;
    if (FConnection->Host->Inert()) return E_FAIL;
    FConnection->Host->FocusLink(static_cast<const dom::TElement&>(*target.Node));
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  return Guarded([&]() -> HRESULT {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    const std::optional<RECT> place = ScreenPlace(target);
    if (!place) return S_FALSE;
    *left = place->left;
    *top = place->top;
    *width = place->right - place->left;
    *height = place->bottom - place->top;
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::accNavigate(long direction, VARIANT start, VARIANT* end) {
  return Guarded([&]() -> HRESULT {
    if (!end) return E_POINTER;
    VariantInit(end);
    TTarget target;
    if (HRESULT result = Resolve(start, target); FAILED(result)) return result;
    std::vector<const dom::TNode*> nodes;
    const dom::TNode* found = nullptr;
    switch (direction) {
      case NAVDIR_FIRSTCHILD: case NAVDIR_LASTCHILD:
        nodes = ChildrenOf(*target.Node, *target.Layout);
        if (!nodes.empty()) found = direction == NAVDIR_FIRSTCHILD ? nodes.front() : nodes.back();
        break;
      case NAVDIR_NEXT: case NAVDIR_PREVIOUS: {
        const dom::TNode* parent = ParentOf(*target.Node, *target.Layout);
        if (parent) nodes = ChildrenOf(*parent, *target.Layout);
        auto at = std::find(nodes.begin(), nodes.end(), target.Node);
        if (at == nodes.end()) break;
        if (direction == NAVDIR_NEXT && at + 1 != nodes.end()) found = *(at + 1);
        if (direction == NAVDIR_PREVIOUS && at != nodes.begin()) found = *(at - 1);
        break;
      }
      case NAVDIR_UP: case NAVDIR_DOWN: case NAVDIR_LEFT: case NAVDIR_RIGHT: return DISP_E_MEMBERNOTFOUND;
      default: return E_INVALIDARG;
    }
    if (!found) return S_FALSE;
    end->vt = VT_DISPATCH;
    end->pdispVal = Make(*found);
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::accHitTest(long x, long y, VARIANT* hit) {
  return Guarded([&]() -> HRESULT {
    if (!hit) return E_POINTER;
    VariantInit(hit);
    TTarget target;
    if (HRESULT result = Resolve(Self(), target); FAILED(result)) return result;
    const std::optional<RECT> place = ScreenPlace(target);
    if (!place || !PtInRect(&*place, POINT{x, y})) return S_FALSE;
    POINT point{x, y};
    ScreenToClient(FConnection->Window, &point);
    const POINT scroll = FConnection->Host->ScrollOffset();
    const float pageX = static_cast<float>(point.x + scroll.x), pageY = static_cast<float>(point.y + scroll.y);
    // Down the tree to the deepest node under the point; an element before the text beside it,
    // since a text has its whole element's place, and the last child first, as it paints on top.
    const dom::TNode* node = &FNode;
    for (;;) {
      const std::vector<const dom::TNode*> children = ChildrenOf(*node, *target.Layout);
      const dom::TNode* under = nullptr;
      for (bool text : {false, true}) {
        for (auto child = children.rbegin(); child != children.rend() && !under; ++child) {
          if ((*child)->IsText() != text) continue;
          const std::optional<layout::TRect> rect = PlaceOf(**child, *target.Layout);
          if (rect && Contains(*rect, pageX, pageY)) under = *child;
        }
      }
      if (!under) break;
      node = under;
    }
    if (node == &FNode) return Number(CHILDID_SELF, hit);
    hit->vt = VT_DISPATCH;
    hit->pdispVal = Make(*node);
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::accDoDefaultAction(VARIANT child) {
  return Guarded([&]() -> HRESULT {
    TTarget target;
    if (HRESULT result = Resolve(child, target); FAILED(result)) return result;
    if (target.Kind != TKind::Link) return DISP_E_MEMBERNOTFOUND;
    if (FConnection->Host->Inert()) return E_FAIL;
    FConnection->Host->FollowLink(static_cast<const dom::TElement&>(*target.Node));
    return S_OK;
  }, Answer(E_FAIL));
}

HRESULT TAccessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT TAccessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace accessibility
