/*
 * Answers MSAA calls for a window's text caret, an object with no name, children or actions: what
 * it can tell is its role, whether it shows and where it is. Calls that hand something back test
 * their out pointers, set an empty result, and then see whether the connection still has its Host.
 * The rectangle is read from the shared FConnection->Caret at each call, so one object follows the
 * caret for as long as a client holds it.
 */
#include "runtime/access/Caret.h"

namespace accessibility {

HRESULT TCaretAccessible::Check(const VARIANT& child) const {
  // Tested before the child, so a client that outlives the window hears of the lost connection
  // whatever child it passes.
  if (!FConnection->Host) return CO_E_OBJNOTCONNECTED;
  return child.vt == VT_I4 && child.lVal == CHILDID_SELF ? S_OK : E_INVALIDARG;
}

std::optional<RECT> TCaretAccessible::ScreenPlace() const {
  std::optional<RECT> place = FConnection->Caret;
  // The RECT goes in as two POINTs, hence the count of 2, and the null target is the screen. place
  // is a copy, so the shared rectangle stays in client coordinates. With the client area at screen
  // (100, 50), a corner at (8, 20) becomes (108, 70).
  if (place) MapWindowPoints(FConnection->Window, nullptr, reinterpret_cast<POINT*>(&*place), 2);
  return place;
}

HRESULT TCaretAccessible::NoText(const VARIANT& child, BSTR* text) const {
  if (!text) return E_POINTER;
  *text = nullptr;
  const HRESULT result = Check(child);
  // S_FALSE with a null string means there is no such text, as distinct from a failed call.
  return FAILED(result) ? result : S_FALSE;
}

HRESULT TCaretAccessible::get_accParent(IDispatch** parent) {
  if (!parent) return E_POINTER;
  *parent = nullptr;
  if (!FConnection->Host) return CO_E_OBJNOTCONNECTED;
  // As the system's caret object: its parent is the window.
  return AccessibleObjectFromWindow(FConnection->Window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                                    reinterpret_cast<void**>(parent));
}

HRESULT TCaretAccessible::get_accChildCount(long* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return FConnection->Host ? S_OK : CO_E_OBJNOTCONNECTED;
}

HRESULT TCaretAccessible::get_accChild(VARIANT, IDispatch** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  return FConnection->Host ? E_INVALIDARG : CO_E_OBJNOTCONNECTED;
}

HRESULT TCaretAccessible::get_accName(VARIANT child, BSTR* name) { return NoText(child, name); }
HRESULT TCaretAccessible::get_accValue(VARIANT child, BSTR* value) { return NoText(child, value); }
HRESULT TCaretAccessible::get_accDescription(VARIANT child, BSTR* description) { return NoText(child, description); }
HRESULT TCaretAccessible::get_accHelp(VARIANT child, BSTR* help) { return NoText(child, help); }
HRESULT TCaretAccessible::get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) { return NoText(child, shortcut); }
HRESULT TCaretAccessible::get_accDefaultAction(VARIANT child, BSTR* action) { return NoText(child, action); }

HRESULT TCaretAccessible::get_accHelpTopic(BSTR* file, VARIANT child, long* topic) {
  if (!topic) return E_POINTER;
  *topic = 0;
  // NoText tests file for null and checks the child; topic is already zero by then.
  return NoText(child, file);
}

HRESULT TCaretAccessible::get_accRole(VARIANT child, VARIANT* role) {
  if (!role) return E_POINTER;
  VariantInit(role);
  if (HRESULT result = Check(child); FAILED(result)) return result;
  role->vt = VT_I4;
  role->lVal = ROLE_SYSTEM_CARET;
  return S_OK;
}

HRESULT TCaretAccessible::get_accState(VARIANT child, VARIANT* state) {
  if (!state) return E_POINTER;
  VariantInit(state);
  if (HRESULT result = Check(child); FAILED(result)) return result;
  state->vt = VT_I4;
  // A state of 0 is a caret that shows; the object itself stays valid while no field has one.
  state->lVal = FConnection->Caret ? 0 : STATE_SYSTEM_INVISIBLE;
  return S_OK;
}

HRESULT TCaretAccessible::get_accFocus(VARIANT* focused) {
  if (!focused) return E_POINTER;
  VariantInit(focused);
  return FConnection->Host ? S_FALSE : CO_E_OBJNOTCONNECTED;
}

HRESULT TCaretAccessible::get_accSelection(VARIANT* selected) { return get_accFocus(selected); }

HRESULT TCaretAccessible::accSelect(long, VARIANT child) {
  const HRESULT result = Check(child);
  return FAILED(result) ? result : DISP_E_MEMBERNOTFOUND;
}

HRESULT TCaretAccessible::accLocation(long* left, long* top, long* width, long* height, VARIANT child) {
  if (!left || !top || !width || !height) return E_POINTER;
  *left = *top = *width = *height = 0;
  if (HRESULT result = Check(child); FAILED(result)) return result;
  const std::optional<RECT> place = ScreenPlace();
  // Without a caret the four zeros set above are the answer.
  if (!place) return S_FALSE;
  *left = place->left;
  *top = place->top;
  *width = place->right - place->left;
  *height = place->bottom - place->top;
  return S_OK;
}

HRESULT TCaretAccessible::accNavigate(long, VARIANT start, VARIANT* end) {
  if (!end) return E_POINTER;
  VariantInit(end);
  const HRESULT result = Check(start);
  return FAILED(result) ? result : S_FALSE;
}

HRESULT TCaretAccessible::accHitTest(long x, long y, VARIANT* hit) {
  if (!hit) return E_POINTER;
  VariantInit(hit);
  if (!FConnection->Host) return CO_E_OBJNOTCONNECTED;
  const std::optional<RECT> place = ScreenPlace();
  // PtInRect leaves out the right and bottom edges: a caret from x 108 to 110 is hit at 108 and
  // 109, not at 110.
  if (!place || !PtInRect(&*place, POINT{x, y})) return S_FALSE;
  hit->vt = VT_I4;
  hit->lVal = CHILDID_SELF;
  return S_OK;
}

// accSelect ignores its flags, so the 0 has no meaning here.
HRESULT TCaretAccessible::accDoDefaultAction(VARIANT child) { return accSelect(0, child); }

HRESULT TCaretAccessible::put_accName(VARIANT, BSTR) { return E_NOTIMPL; }
HRESULT TCaretAccessible::put_accValue(VARIANT, BSTR) { return E_NOTIMPL; }

}  // namespace accessibility
