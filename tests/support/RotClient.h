// The viewer's remote control as the controlling application uses it: find the viewer's
// object in the Running Object Table by its uid, call its methods through IDispatch by name
// or by DISPID, list the names registered there.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

// The object registered as "Tamsa.TamsaHelpViewer" + uid, as IDispatch; null when none is.
Microsoft::WRL::ComPtr<IDispatch> FindHelpViewer(const std::wstring& uid);

// The display names of every moniker in the Running Object Table.
std::vector<std::wstring> RotDisplayNames();

// What a late-bound call answered; the exception fields are filled for DISP_E_EXCEPTION.
struct TCallResult {
  HRESULT Result = E_FAIL;
  HRESULT Code = S_OK;  // EXCEPINFO's scode
  std::wstring Description;
  std::wstring Source;
  DWORD HelpContext = 0;
};

// No argument, one int (VT_I4) or one string (VT_BSTR).
using TCallArgument = std::variant<std::monostate, int, std::wstring>;

// Invoke with DISPATCH_METHOD (or the given flags) and the argument, by DISPID.
TCallResult CallMethod(IDispatch* object, DISPID dispId, const TCallArgument& argument = {},
                       WORD flags = DISPATCH_METHOD);
// The same after GetIDsOfNames; Result is the failure of GetIDsOfNames if the name is unknown.
TCallResult CallMethod(IDispatch* object, const std::wstring& name,
                       const TCallArgument& argument = {});
