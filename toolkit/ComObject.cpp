/*
 * Counts references for COM objects and turns the exception being handled into an HRESULT plus an
 * error object for the calling thread. HandleSafeCallException has DetailsOfCurrentException sort
 * the exception by type, copies the details into a new error object and hands that to
 * SetErrorInfo, where the COM caller can fetch it.
 */
#include "toolkit/ComObject.h"

#include <string>

#include "toolkit/SysUtils.h"

using Microsoft::WRL::ComPtr;

HRESULT TInterfacedObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid != IID_IUnknown) {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  *object = static_cast<IUnknown*>(this);
  AddRef();
  return S_OK;
}

ULONG TInterfacedObject::AddRef() { return InterlockedIncrement(&FRefCount); }

ULONG TInterfacedObject::Release() {
  // The new count goes into a local because the members are gone once delete has run.
  const LONG count = InterlockedDecrement(&FRefCount);
  if (count == 0) delete this;
  return count;
}

namespace {

struct TErrorDetails {
  HRESULT Result;
  std::wstring Message;
  int HelpContext;
};

// The first matching row wins: a failure code that an EOleSysError carries is passed on, the
// silent exception has its own code, everything else is unexpected.
TErrorDetails DetailsOfCurrentException() {
  // Rethrowing lets the catch clauses pick by type. With no exception being handled, a bare throw
  // ends the program.
  try {
    throw;
  } catch (const EOleSysError& error) {
    // A code that is not negative would look like success to the caller, so an EOleSysError
    // holding S_FALSE (1) is reported as E_UNEXPECTED.
    return {error.ErrorCode < 0 ? error.ErrorCode : E_UNEXPECTED, error.Message,
            error.HelpContext};
  } catch (const EAbort& error) {
    return {static_cast<HRESULT>(0xA0004004), error.Message, error.HelpContext};
  } catch (const Exception& error) {
    return {E_UNEXPECTED, error.Message, error.HelpContext};
  } catch (const std::exception& error) {
    return {E_UNEXPECTED, Utf8ToWide(error.what()), 0};
  } catch (...) {
    return {E_UNEXPECTED, {}, 0};
  }
}

}  // namespace

HRESULT HandleSafeCallException(const GUID& errorGuid) noexcept {
  try {
    TErrorDetails details = DetailsOfCurrentException();
    ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(&create))) return E_UNEXPECTED;
    create->SetGUID(errorGuid);
    if (!details.Message.empty()) create->SetDescription(details.Message.data());
    if (details.HelpContext != 0) create->SetHelpContext(static_cast<DWORD>(details.HelpContext));
    ComPtr<IErrorInfo> errorInfo;
    if (SUCCEEDED(create.As(&errorInfo))) SetErrorInfo(0, errorInfo.Get());
    return details.Result;
  } catch (...) {
    // Only running out of memory for the message copy gets here.
    return E_UNEXPECTED;
  }
}
