/*
 * Finds viewers through the Running Object Table and calls them late-bound. A uid becomes a
 * moniker name by putting HelpViewerRotPrefix before it; HelpViewerUids goes the other way,
 * stripping the prefix from the listed names. Failed COM calls come back as null, false, an empty
 * list or a TCallResult. COM must be initialized on the calling thread first.
 */
#include "tools/RemoteControl.h"

#include "base/Handle.h"

using Microsoft::WRL::ComPtr;

namespace {

std::wstring Text(const TBstr& text) {
  return text ? std::wstring(text.get(), SysStringLen(text.get())) : std::wstring();
}

// The table and the viewer's name in it; false when either cannot be had.
bool OpenRotName(const std::wstring& uid, ComPtr<IRunningObjectTable>& rot,
                 ComPtr<IMoniker>& moniker) {
  const std::wstring name = HelpViewerRotPrefix + uid;
  return SUCCEEDED(GetRunningObjectTable(0, &rot)) &&
         SUCCEEDED(CreateItemMoniker(L"", name.c_str(), &moniker));
}

}  // namespace

ComPtr<IDispatch> FindHelpViewer(const std::wstring& uid) {
  ComPtr<IRunningObjectTable> rot;
  ComPtr<IMoniker> moniker;
  ComPtr<IUnknown> object;
  ComPtr<IDispatch> dispatch;
  if (!OpenRotName(uid, rot, moniker) || rot->GetObject(moniker.Get(), &object) != S_OK ||
      FAILED(object.As(&dispatch)))
    return nullptr;
  return dispatch;
}

bool IsHelpViewerRegistered(const std::wstring& uid) {
  ComPtr<IRunningObjectTable> rot;
  ComPtr<IMoniker> moniker;
  // IsRunning answers S_FALSE for an absent name, which SUCCEEDED would take for a yes.
  return OpenRotName(uid, rot, moniker) && rot->IsRunning(moniker.Get()) == S_OK;
}

std::vector<std::wstring> RotDisplayNames() {
  std::vector<std::wstring> names;
  ComPtr<IRunningObjectTable> rot;
  ComPtr<IEnumMoniker> monikers;
  ComPtr<IBindCtx> context;
  if (FAILED(GetRunningObjectTable(0, &rot)) || FAILED(rot->EnumRunning(&monikers)) ||
      FAILED(CreateBindCtx(0, &context)))
    return names;
  ComPtr<IMoniker> moniker;
  // The pointer is released before each Next, which would otherwise overwrite it and leak a
  // moniker.
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    TTaskMemory name;
    if (SUCCEEDED(moniker->GetDisplayName(context.Get(), nullptr, name.put())) && name)
      names.emplace_back(name.get());
  }
  return names;
}

std::vector<std::wstring> HelpViewerUids() {
  const std::wstring prefix = HelpViewerRotPrefix;
  std::vector<std::wstring> uids;
  for (const std::wstring& name : RotDisplayNames())
    if (name.compare(0, prefix.size(), prefix) == 0) uids.push_back(name.substr(prefix.size()));
  return uids;
}

TCallResult CallMethod(IDispatch* object, DISPID dispId, const TCallArgument& argument,
                       WORD flags) {
  // The argument's text is owned here; the VARIANT only points at it.
  TBstr text;
  // VariantClear is not called on it, since that would free the string that text owns.
  VARIANT value;
  VariantInit(&value);
  if (const int* number = std::get_if<int>(&argument)) {
    value.vt = VT_I4;
    value.lVal = *number;
  } else if (const std::wstring* given = std::get_if<std::wstring>(&argument)) {
    text.reset(SysAllocStringLen(given->data(), static_cast<UINT>(given->size())));
    value.vt = VT_BSTR;
    value.bstrVal = text.get();
  }
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  // With no argument the variant stays VT_EMPTY and the call passes none, rather than one empty
  // value.
  if (value.vt != VT_EMPTY) {
    params.rgvarg = &value;
    params.cArgs = 1;
  }
  // A property assignment names its value, as every automation client does.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &named;
    params.cNamedArgs = 1;
  }
  EXCEPINFO exception{};
  UINT argErr = 0;
  TCallResult result;
  // No result variant is passed, so a method's return value is dropped; Result holds only the
  // HRESULT of Invoke.
  result.Result =
      object->Invoke(dispId, IID_NULL, 0, flags, &params, nullptr, &exception, &argErr);
  // A server may postpone filling in the exception. The strings are complete only after this call,
  // so it comes before they are read.
  if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
  const TBstr description(exception.bstrDescription);
  const TBstr source(exception.bstrSource);
  // Not reported, but the caller of Invoke owns all three strings and has to free each.
  const TBstr helpFile(exception.bstrHelpFile);
  result.Code = exception.scode;
  result.Description = Text(description);
  result.Source = Text(source);
  result.HelpContext = exception.dwHelpContext;
  return result;
}

TCallResult CallMethod(IDispatch* object, const std::wstring& name, const TCallArgument& argument) {
  // GetIDsOfNames takes a non-const string, so it gets a copy.
  std::wstring copy = name;
  LPOLESTR names[] = {copy.data()};
  DISPID dispId = DISPID_UNKNOWN;
  const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &dispId);
  // Only Result is set here; Code stays S_OK and the texts stay empty, as no method has run.
  if (FAILED(hr)) {
    TCallResult result;
    result.Result = hr;
    return result;
  }
  return CallMethod(object, dispId, argument);
}
