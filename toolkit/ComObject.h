// The COM bases: TInterfacedObject, an interlocked reference count that holds the object
// alive while its constructor runs, and TAutoIntfObject, a dual interface whose IDispatch
// side is driven by its type information and whose methods turn exceptions into HRESULTs.
#pragma once
#include <windows.h>
#include <oaidl.h>
#include <wrl/client.h>

#include "base/Boundary.h"
#include "toolkit/Exception.h"
#include "toolkit/Object.h"

class TInterfacedObject : public TObject, public IUnknown {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  // Destroys the object when the count reaches 0.
  ULONG STDMETHODCALLTYPE Release() override;

protected:
  // The count starts at 1, so that references taken and dropped while the constructor runs
  // (a registration, a marshalling) cannot destroy the object half-built.
  TInterfacedObject() = default;

  // Takes the constructor's 1 away once the object is built; the creator then holds no
  // reference until it calls AddRef. Use as: return AfterConstruction(new T(...));
  template <typename T>
  static T* AfterConstruction(T* object) {
    InterlockedDecrement(&object->FRefCount);
    return object;
  }

private:
  LONG FRefCount = 1;
};

// The HRESULT for the exception being handled, with an error object tagged with errorGuid set
// for the calling thread. Call only inside a catch block.
HRESULT HandleSafeCallException(const GUID& errorGuid) noexcept;

// A dual interface TInterface (derived from IDispatch) whose late-bound calls run through the
// type information of TInterface taken from a type library, reaching the same virtual methods
// as early-bound calls. The derived class implements TInterface's own methods with SafeCall.
template <typename TInterface>
class TAutoIntfObject : public TInterfacedObject, public TInterface, public ISupportErrorInfo {
public:
  // IUnknown: every interface answers with the one count of TInterfacedObject.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown) {
      *object = static_cast<IUnknown*>(static_cast<TInterfacedObject*>(this));
    } else if (iid == IID_IDispatch || iid == FDispIID) {
      *object = FDispIntfEntry;
    } else if (iid == IID_ISupportErrorInfo) {
      *object = static_cast<ISupportErrorInfo*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return TInterfacedObject::AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return TInterfacedObject::Release(); }

  // IDispatch
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** typeInfo) override {
    *typeInfo = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    FDispTypeInfo.CopyTo(typeInfo);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* dispIds) override {
    return DispGetIDsOfNames(FDispTypeInfo.Get(), names, count, dispIds);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID dispId, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* excepInfo,
                                   UINT* argErr) override {
    // A property assignment is passed on as nothing but one, never mixed with a method call.
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF))
      flags = DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF;
    return FDispTypeInfo->Invoke(FDispIntfEntry, dispId, flags, params, result, excepInfo,
                                 argErr);
  }

  // ISupportErrorInfo
  HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
    return iid == FDispIID ? S_OK : S_FALSE;
  }

protected:
  // Raises EOleSysError when the library has no type description for dispIID.
  TAutoIntfObject(ITypeLib* typeLib, const GUID& dispIID)
      : FDispIntfEntry(static_cast<TInterface*>(this)), FDispIID(dispIID) {
    OleCheck(typeLib->GetTypeInfoOfGuid(dispIID, &FDispTypeInfo));
  }

  // The exception boundary of an interface method: clears the thread's error object on the
  // way in (one left unread would be reported with the next failure), runs body, and turns
  // an escaping exception into the method's HRESULT and a fresh error object.
  template <typename Body>
  HRESULT SafeCall(Body&& body) noexcept {
    SetErrorInfo(0, nullptr);
    return Guarded(
        [&] {
          body();
          return S_OK;
        },
        [this] { return SafeCallException(); });
  }
  HRESULT SafeCallException() noexcept { return HandleSafeCallException(FDispIID); }

  Microsoft::WRL::ComPtr<ITypeInfo> FDispTypeInfo;
  TInterface* FDispIntfEntry;
  GUID FDispIID;
};
