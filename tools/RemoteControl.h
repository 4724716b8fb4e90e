// The viewer's remote control as the controlling application uses it: find a viewer's object
// in the Running Object Table by its uid, call its methods through IDispatch by name or by
// DISPID, list what is registered there. Shared by TamsaHelpCtl and the tests.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include <string>
#include <variant>
#include <vector>

#include "comms/TamsaHelpViewer_TLB.h"

// The object registered as HelpViewerRotPrefix + uid, as IDispatch; null when none is.
// Getting it takes an answer from the viewer's main thread.
Microsoft::WRL::ComPtr<IDispatch> FindHelpViewer(const std::wstring& uid);
// Whether the name HelpViewerRotPrefix + uid is in the table, asked of the table alone.
bool IsHelpViewerRegistered(const std::wstring& uid);

// The display names of every moniker in the Running Object Table.
std::vector<std::wstring> RotDisplayNames();
// The uids of the registered viewers, in the table's order (a uid twice when two viewers
// share it).
std::vector<std::wstring> HelpViewerUids();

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
