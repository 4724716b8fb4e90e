// A data object carrying one text format, as a drag from another program does; it lives on
// the test's stack.
#pragma once
#include <windows.h>
#include <oleidl.h>

#include <cstring>
#include <string>

// Offers a fixed Unicode text to a drop target or any other reader of IDataObject. A reader asks
// QueryGetData whether the format fits and gets the text from GetData, as a fresh memory block
// each time. The reference counts are constants, so the object must outlive every pointer handed
// out.
class TextDataObject : public IDataObject {
public:
  explicit TextDataObject(std::wstring text) : FText(std::move(text)) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = this;
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }   // lives on the test's stack
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format->cfFormat != CF_UNICODETEXT || !(format->tymed & TYMED_HGLOBAL)) return DV_E_FORMATETC;
    // The size is in bytes and includes the terminator: "abc" takes (3 + 1) * 2 = 8.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (FText.size() + 1) * sizeof(wchar_t));
    memcpy(GlobalLock(memory), FText.c_str(), (FText.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object named, the receiver owns the memory and frees it through
    // ReleaseStgMedium.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    return format->cfFormat == CF_UNICODETEXT ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    // The interface requires this pointer to be null even when the call fails, so that the caller
    // does not try to free it.
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
  std::wstring FText;
};
