/*
 * Turns an OLE drag over the browser window into a navigation of its main frame. DragEnter
 * extracts an address and keeps it only if the client accepts; DragOver and Drop work from that
 * kept address and do not read the data again, and DragLeave and Drop clear it. The effect shown
 * and the effect reported both come from Chosen. Once detached from its browser, the object stays
 * valid for OLE but answers with no effect.
 */
#include "runtime/DropTarget.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "runtime/Browser.h"
#include "runtime/Frame.h"
#include "runtime/Runtime.h"

namespace {
// Releases a medium that GetData filled.
struct TMedium {
  STGMEDIUM Value{};
  TMedium() = default;
  TMedium(const TMedium&) = delete;
  TMedium& operator=(const TMedium&) = delete;
  ~TMedium() {
    // A zeroed medium has this type, so one that GetData never filled is left alone.
    if (Value.tymed != TYMED_NULL) ReleaseStgMedium(&Value);
  }
};

bool GetGlobal(IDataObject* data, CLIPFORMAT format, TMedium& medium) {
  FORMATETC wanted{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  // The type is checked again because a source may hand back another medium than the one asked
  // for.
  return SUCCEEDED(data->GetData(&wanted, &medium.Value)) && medium.Value.tymed == TYMED_HGLOBAL;
}

std::wstring GlobalText(HGLOBAL memory) {
  const auto* text = static_cast<const wchar_t*>(GlobalLock(memory));
  if (!text) return {};
  // Bounded by the block's size in case the source left out the terminator: a 20-byte block yields
  // at most 10 characters.
  std::wstring result(text, wcsnlen(text, GlobalSize(memory) / sizeof(wchar_t)));
  GlobalUnlock(memory);
  const size_t first = result.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  // For two blanks, "a b" and a line end, the first kept index is 2 and the last is 4, so 3
  // characters remain.
  return result.substr(first, result.find_last_not_of(L" \t\r\n") - first + 1);
}

// The address a drag carries: a link, else the first file, else text.
std::wstring DraggedAddress(IDataObject* data) {
  TMedium medium;
  const auto link = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"UniformResourceLocatorW"));
  // The first format present decides: a blank link gives an empty address and does not fall back
  // to the file or the text.
  if (GetGlobal(data, link, medium)) return GlobalText(medium.Value.hGlobal);
  TMedium files;
  if (GetGlobal(data, CF_HDROP, files)) {
    wchar_t path[MAX_PATH] = L"";
    // Escaping can turn one character into three, as a space into %20, hence the threefold room.
    wchar_t url[MAX_PATH * 3] = L"";
    DWORD length = MAX_PATH * 3;
    if (DragQueryFileW(static_cast<HDROP>(files.Value.hGlobal), 0, path, MAX_PATH) > 0 &&
        SUCCEEDED(UrlCreateFromPathW(path, url, &length, 0)))
      return url;
    return {};
  }
  TMedium text;
  if (GetGlobal(data, CF_UNICODETEXT, text)) return GlobalText(text.Value.hGlobal);
  return {};
}

// Under a script's modal box the page stands still: nothing is dropped on it, as a browser's
// page is inert under its dialog.
bool Inert() { return TRuntime::Current().Queue().Held(); }
}  // namespace

HRESULT STDMETHODCALLTYPE TDropTarget::QueryInterface(REFIID iid, void** object) {
  if (!object) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropTarget) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG STDMETHODCALLTYPE TDropTarget::Release() {
  // Kept in a local, because the member is gone once the object deletes itself.
  const ULONG left = --FReferences;
  if (left == 0) delete this;
  return left;
}

// Link is preferred to copy. A source that allows copy and move gets copy; one that allows only
// move gets no effect.
DWORD TDropTarget::Chosen(DWORD allowed) const {
  if (FUrl.empty() || !FBrowser || Inert()) return DROPEFFECT_NONE;
  if (allowed & DROPEFFECT_LINK) return DROPEFFECT_LINK;
  return allowed & DROPEFFECT_COPY;
}

HRESULT STDMETHODCALLTYPE TDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  try {
    // Cleared first, so that a refused or failed drag cannot leave the address of an earlier one
    // to be dropped.
    FUrl.clear();
    // While a script's box is up the client is not even asked.
    if (FBrowser && data && !Inert()) {
      tbr_drag_data drag;
      drag.LinkUrl = DraggedAddress(data);
      if (FBrowser->AskDragEnter(drag, *effect) == 0) FUrl = drag.LinkUrl;
    }
    *effect = Chosen(*effect);
    return S_OK;
  } catch (...) {
    *effect = DROPEFFECT_NONE;
    return E_OUTOFMEMORY;
  }
}

HRESULT STDMETHODCALLTYPE TDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  *effect = Chosen(*effect);
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TDropTarget::DragLeave() {
  FUrl.clear();
  return S_OK;
}

HRESULT STDMETHODCALLTYPE TDropTarget::Drop(IDataObject*, DWORD, POINTL, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  try {
    *effect = Chosen(*effect);
    // The state is tested again, since the browser may have begun closing or a box may have come
    // up after DragEnter.
    if (FBrowser && !FBrowser->Closing() && !FUrl.empty() && !Inert()) FBrowser->MainFrame().LoadUrl(FUrl);
    FUrl.clear();
    return S_OK;
  } catch (...) {
    *effect = DROPEFFECT_NONE;
    return E_OUTOFMEMORY;
  }
}
