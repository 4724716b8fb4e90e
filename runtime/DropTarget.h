// The browser window as an OLE drop target: a dragged file or link asks drag-enter, and a
// drop navigates the main frame to it through before-browse. UI thread only (OLE calls it
// there); the host has initialised OLE on that thread.
#pragma once
#include <ole2.h>

#include <atomic>
#include <string>

class TWebBrowser;

class TDropTarget : public IDropTarget {
public:
  explicit TDropTarget(TWebBrowser& browser) : FBrowser(&browser) {}
  // The browser is going; OLE may still hold this object for a while.
  void Detach() { FBrowser = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point, DWORD* effect) override;

private:
  virtual ~TDropTarget() = default;
  DWORD Chosen(DWORD allowed) const;

  std::atomic<ULONG> FReferences{1};
  TWebBrowser* FBrowser;
  std::wstring FUrl;  // of the drag in progress, "" when refused
};
