// The MSAA objects a screen reader holds: one for each node of the page it sees, made when it
// is asked for and answering from the page as it is at that moment. Objects hold the window's
// connection, never the page: once the page is replaced or the window goes, every object made
// before answers CO_E_OBJNOTCONNECTED. Called on the window's thread (COM brings calls there).
#pragma once
#include <windows.h>
#include <oleacc.h>

#include <wrl/client.h>

#include <atomic>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "runtime/access/Host.h"
#include "runtime/access/Semantics.h"

namespace accessibility {

// What all objects of one window share.
struct TConnection {
  HWND Window = nullptr;
  TAccessHost* Host = nullptr;  // null once the window went
  unsigned Generation = 0;      // counts pages: objects of an earlier one are dead
  unsigned Version = 0;         // counts changes of the same page: cached children are taken again
  const dom::TNode* Focused = nullptr;
  std::optional<RECT> Caret;  // the text caret in client coordinates, while a field has it
  // Ids of this page's nodes named in focus events (negative, as child ids of any object).
  std::unordered_map<long, const dom::TNode*> Nodes;
  std::unordered_map<const dom::TNode*, long> Ids;

  // The type information of IAccessible from the system's accessibility library, loaded once,
  // for clients that call by name through IDispatch.
  Microsoft::WRL::ComPtr<ITypeInfo> TypeInfo;

  long IdOf(const dom::TNode& node);
  HRESULT LoadTypeInfo();
  // A new page: what was handed out before is dead.
  void Forget();
};

// What every object of a window answers alike: its references, and IDispatch by the system's
// type information of IAccessible.
class TAccessibleObject : public IAccessible {
public:
  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override;

protected:
  explicit TAccessibleObject(std::shared_ptr<TConnection> connection) : FConnection(std::move(connection)) {}
  virtual ~TAccessibleObject() = default;

  std::shared_ptr<TConnection> FConnection;

private:
  std::atomic<ULONG> FReferences{1};
};

class TAccessible final : public TAccessibleObject {
public:
  TAccessible(std::shared_ptr<TConnection> connection, const dom::TNode& node);

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override;
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override;
  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override;
  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override;
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override;
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override;
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override;
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override;
  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override;
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override;
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override;
  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focused) override;
  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selected) override;
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override;
  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override;
  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override;
  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override;
  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override;
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override;
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override;

private:
  // A node this object answers for (itself, a child by number, a node by its id) on a live page.
  struct TTarget {
    const dom::TNode* Node = nullptr;
    TKind Kind = TKind::Hidden;
    const layout::TLayoutTree* Layout = nullptr;
  };

  ~TAccessible() override = default;
  // Fails with CO_E_OBJNOTCONNECTED when the page went, E_INVALIDARG for an unknown child.
  HRESULT Resolve(const VARIANT& child, TTarget& target);
  const std::vector<const dom::TNode*>& Children(const layout::TLayoutTree& layout);
  IDispatch* Make(const dom::TNode& node) const;
  // The node's rectangle in screen coordinates; the document has the window's client area.
  std::optional<RECT> ScreenPlace(const TTarget& target) const;

  const dom::TNode& FNode;
  const unsigned FGeneration;
  std::vector<const dom::TNode*> FChildren;
  unsigned FChildrenVersion = 0;
  bool FHasChildren = false;
};

}  // namespace accessibility
