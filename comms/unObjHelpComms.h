// THelpCommsImp: the COM object through which the controlling application drives the viewer.
// It announces itself in the Running Object Table as HelpViewerRotPrefix + uid and turns
// each remote call into one of its three events. Main thread only.
#pragma once
#include <string>

#include "comms/TamsaHelpViewer_TLB.h"
#include "toolkit/ComObject.h"
#include "toolkit/Event.h"

using TOnOpenHelp = TEvent<int>;
using TOnOpenHelpPage = TEvent<std::wstring>;
using TOnCloseHelp = TEvent<>;

class THelpCommsImp : public TAutoIntfObject<ITrellHelpComms> {
public:
  // Loads the type library from the running executable and, when RegisterROT is true,
  // registers the object in the Running Object Table, which then keeps it alive. When false
  // the table is not touched and the object serves in-process callers only. The object comes
  // back with no reference of the caller's: take one with AddRef. Raises EOleSysError with
  // the first failing HRESULT.
  static THelpCommsImp* Create(bool RegisterROT, std::wstring uid);
  ~THelpCommsImp() override;

  // Withdraws the registration, if any; any number of calls, never raises.
  void DeregisterFromROT() noexcept;

  const TOnOpenHelp& OnOpenHelp() const { return FOnOpenHelp; }
  void SetOnOpenHelp(TOnOpenHelp value) { FOnOpenHelp = std::move(value); }
  const TOnOpenHelpPage& OnOpenHelpPage() const { return FOnOpenHelpPage; }
  void SetOnOpenHelpPage(TOnOpenHelpPage value) { FOnOpenHelpPage = std::move(value); }
  const TOnCloseHelp& OnCloseHelp() const { return FOnCloseHelp; }
  void SetOnCloseHelp(TOnCloseHelp value) { FOnCloseHelp = std::move(value); }

  // ITrellHelpComms: each calls its event, if assigned, and returns S_OK after it.
  HRESULT STDMETHODCALLTYPE OpenHelp(long HelpId) override;
  HRESULT STDMETHODCALLTYPE OpenHelpPage(BSTR PageName) override;
  HRESULT STDMETHODCALLTYPE CloseHelp() override;

protected:
  THelpCommsImp(bool RegisterROT, std::wstring uid);

private:
  static Microsoft::WRL::ComPtr<ITypeLib> LoadOwnTypeLib();

  DWORD FROTRegistration = 0;
  TOnOpenHelp FOnOpenHelp;
  TOnCloseHelp FOnCloseHelp;
  TOnOpenHelpPage FOnOpenHelpPage;
};
