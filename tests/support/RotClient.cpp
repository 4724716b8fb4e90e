/*
 * Reaches a running viewer through the Running Object Table and calls it by late binding.
 * FindHelpViewer turns a uid into the viewer's IDispatch, and CallMethod invokes a member on it by
 * id, or by name after asking for the id. Failures come back in the TCallResult together with the
 * details of the exception record. COM must be initialized on the calling thread.
 */
#include "tests/support/RotClient.h"

using Microsoft::WRL::ComPtr;

ComPtr<IDispatch> FindHelpViewer(const std::wstring& uid) {
  ComPtr<IRunningObjectTable> rot;
  ComPtr<IMoniker> moniker;
  ComPtr<IUnknown> object;
  ComPtr<IDispatch> dispatch;
  // The uid follows the prefix directly: uid "a-1" is looked up as "Tamsa.TamsaHelpViewera-1".
  const std::wstring name = L"Tamsa.TamsaHelpViewer" + uid;
  if (FAILED(GetRunningObjectTable(0, &rot)) ||
      FAILED(CreateItemMoniker(L"", name.c_str(), &moniker)) ||
      rot->GetObject(moniker.Get(), &object) != S_OK || FAILED(object.As(&dispatch)))
    return nullptr;
  return dispatch;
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
  // Each pass releases the moniker of the pass before; plain GetAddressOf would leak it.
  while (monikers->Next(1, moniker.ReleaseAndGetAddressOf(), nullptr) == S_OK) {
    wchar_t* name = nullptr;
    if (SUCCEEDED(moniker->GetDisplayName(context.Get(), nullptr, &name)) && name != nullptr) {
      names.emplace_back(name);
      CoTaskMemFree(name);
    }
  }
  return names;
}

namespace {
std::wstring TakeBstr(BSTR& text) {
  // Taking the length from the BSTR keeps any null characters inside the text. The string is freed
  // and set to null, so it cannot be freed twice.
  std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"";
  SysFreeString(text);
  text = nullptr;
  return result;
}
}  // namespace

TCallResult CallMethod(IDispatch* object, DISPID dispId, const TCallArgument& argument,
                       WORD flags) {
  VARIANT value;
  VariantInit(&value);
  if (const int* number = std::get_if<int>(&argument)) {
    value.vt = VT_I4;
    value.lVal = *number;
  } else if (const std::wstring* text = std::get_if<std::wstring>(&argument)) {
    value.vt = VT_BSTR;
    value.bstrVal = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
  }
  DISPID named = DISPID_PROPERTYPUT;
  DISPPARAMS params{};
  // An argument that is neither a number nor a text leaves the variant empty, and the call goes
  // out without arguments.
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
  result.Result =
      object->Invoke(dispId, IID_NULL, 0, flags, &params, nullptr, &exception, &argErr);
  // Arguments stay the caller's after Invoke, so the string allocated above is freed here.
  VariantClear(&value);
  // A server may put off filling in the record; this has to run before the fields are read.
  if (exception.pfnDeferredFillIn != nullptr) exception.pfnDeferredFillIn(&exception);
  result.Code = exception.scode;
  result.Description = TakeBstr(exception.bstrDescription);
  result.Source = TakeBstr(exception.bstrSource);
  SysFreeString(exception.bstrHelpFile);
  result.HelpContext = exception.dwHelpContext;
  return result;
}

TCallResult CallMethod(IDispatch* object, const std::wstring& name, const TCallArgument& argument) {
  std::wstring copy = name;
  LPOLESTR names[] = {copy.data()};
  DISPID dispId = DISPID_UNKNOWN;
  const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &dispId);
  // An unknown name ends here without a call, its error in the same Result field that a failed
  // call uses.
  if (FAILED(hr)) {
    TCallResult result;
    result.Result = hr;
    return result;
  }
  return CallMethod(object, dispId, argument);
}
