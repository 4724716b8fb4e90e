#include "comms/unObjHelpComms.h"

#include <utility>

using Microsoft::WRL::ComPtr;

THelpCommsImp* THelpCommsImp::Create(bool RegisterROT, std::wstring uid) {
  return AfterConstruction(new THelpCommsImp(RegisterROT, std::move(uid)));
}

THelpCommsImp::THelpCommsImp(bool RegisterROT, std::wstring uid)
    : TAutoIntfObject(LoadOwnTypeLib().Get(), IID_ITrellHelpComms) {
  if (!RegisterROT) return;
  ComPtr<IRunningObjectTable> rot;
  OleCheck(GetRunningObjectTable(0, &rot));
  const std::wstring name = HelpViewerRotPrefix + uid;
  ComPtr<IMoniker> moniker;
  OleCheck(CreateItemMoniker(L"", name.c_str(), &moniker));
  // Other success codes pass: a name already taken by another viewer gives
  // MK_S_MONIKERALREADYREGISTERED and the two registrations stand side by side.
  OleCheck(rot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE,
                         static_cast<IUnknown*>(static_cast<TInterfacedObject*>(this)),
                         moniker.Get(), &FROTRegistration));
}

THelpCommsImp::~THelpCommsImp() { DeregisterFromROT(); }

ComPtr<ITypeLib> THelpCommsImp::LoadOwnTypeLib() {
  std::wstring path(1024, L'\0');
  path.resize(GetModuleFileNameW(nullptr, path.data(), 1024));
  ComPtr<ITypeLib> typeLib;
  OleCheck(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &typeLib));
  return typeLib;
}

void THelpCommsImp::DeregisterFromROT() noexcept {
  // The cookie is cleared before Revoke: dropping the table's reference may destroy this
  // object when nobody else holds one.
  const DWORD cookie = std::exchange(FROTRegistration, 0);
  if (cookie == 0) return;
  ComPtr<IRunningObjectTable> rot;
  if (GetRunningObjectTable(0, &rot) == S_OK) rot->Revoke(cookie);
}

HRESULT THelpCommsImp::OpenHelp(long HelpId) {
  return SafeCall([&] { FOnOpenHelp(HelpId); });
}

HRESULT THelpCommsImp::OpenHelpPage(BSTR PageName) {
  return SafeCall([&] {
    // A null BSTR is the empty string.
    FOnOpenHelpPage(PageName ? std::wstring(PageName, SysStringLen(PageName)) : std::wstring());
  });
}

HRESULT THelpCommsImp::CloseHelp() {
  return SafeCall([&] { FOnCloseHelp(); });
}
