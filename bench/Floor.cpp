// The floor the viewer is measured against: the least a program must do to offer the same
// remote control. COM on the main thread, the type library from its own resource, an object
// answering the three calls registered in the ROT, a window with an edit control.
//   bench_floor.exe <uid> <address>   (the edit shows the address; pages are appended to it)
#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>
#include <wrl/client.h>

#include <string>
#include <utility>

#include "comms/TamsaHelpViewer_TLB.h"

using Microsoft::WRL::ComPtr;

namespace {

// WindowProc and the COM object both reach the windows through these globals. They are filled in
// by Run before its message loop starts, and BaseAddress stays fixed from then on.
HWND MainWindow = nullptr;
HWND Edit = nullptr;
std::wstring BaseAddress;

// ITrellHelpComms over the loaded type information: DispInvoke does the late binding.
class TFloorComms : public ITrellHelpComms {
public:
  // The type information must not be null, because the IDispatch methods below hand it on
  // unchecked. Run leaves with code 2 before it gets here without one.
  explicit TFloorComms(ComPtr<ITypeInfo> typeInfo) : FTypeInfo(std::move(typeInfo)) {}
  virtual ~TFloorComms() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    // One pointer serves all three identifiers, since ITrellHelpComms extends IDispatch, which
    // extends IUnknown. Asking for IUnknown therefore gives the same address each time, as COM
    // identity requires.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_ITrellHelpComms) {
      *object = static_cast<ITrellHelpComms*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&FCount); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG count = InterlockedDecrement(&FCount);
    if (count == 0) delete this;
    return count;
  }

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    if (info == nullptr) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    // CopyTo adds a reference, which the caller has to release.
    return FTypeInfo.CopyTo(info);
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID,
                                          DISPID* ids) override {
    return DispGetIDsOfNames(FTypeInfo.Get(), names, count, ids);
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params,
                                   VARIANT* result, EXCEPINFO* exception,
                                   UINT* argError) override {
    // DispInvoke calls through the vtable that the type information describes, so it must be given
    // the ITrellHelpComms pointer. A late-bound call by name gets its id from GetIDsOfNames and
    // ends up in one of the three methods below.
    return DispInvoke(static_cast<ITrellHelpComms*>(this), FTypeInfo.Get(), id, flags, params,
                      result, exception, argError);
  }

  HRESULT STDMETHODCALLTYPE OpenHelp(long) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE OpenHelpPage(BSTR PageName) override {
    // A null BSTR is a valid empty string: SysStringLen gives 0 for it, and the literal stands in
    // for the pointer.
    const std::wstring page(PageName != nullptr ? PageName : L"", SysStringLen(PageName));
    // Nothing is put between the parts, so the base has to bring its own separator: "docs/" and
    // page "intro" give "docs/index.html?intro.htm".
    const std::wstring address = BaseAddress + L"index.html?" + page + L".htm";
    SetWindowTextW(Edit, address.c_str());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CloseHelp() override {
    // Posting lets the caller have its answer before the window goes. WM_CLOSE then leads through
    // DefWindowProcW to WM_DESTROY, whose quit message ends the loop in Run.
    PostMessageW(MainWindow, WM_CLOSE, 0, 0);
    return S_OK;
  }

private:
  // The count starts at 1 for the creator, so the first owner must take the pointer over with
  // Attach; assigning it would add a reference nobody releases.
  LONG FCount = 1;
  ComPtr<ITypeInfo> FTypeInfo;
};

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // The edit is a strip 20 pixels high along the bottom: in a client area 600 high it starts
      // at 580.
      MoveWindow(Edit, 0, HIWORD(lParam) - 20, LOWORD(lParam), 20, TRUE);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

std::wstring Argument(int index) {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  // Index 0 is the program itself, and an argument that was not given comes back empty. The text
  // is copied before the array holding it is freed.
  std::wstring value = arguments != nullptr && index < count ? arguments[index] : L"";
  LocalFree(arguments);
  return value;
}

ComPtr<ITypeInfo> LoadOwnTypeInfo() {
  wchar_t path[1024] = L"";
  GetModuleFileNameW(nullptr, path, 1024);
  ComPtr<ITypeLib> library;
  ComPtr<ITypeInfo> info;
  // REGKIND_NONE loads the library from the executable without writing to the registry.
  if (FAILED(LoadTypeLibEx(path, REGKIND_NONE, &library)) ||
      FAILED(library->GetTypeInfoOfGuid(IID_ITrellHelpComms, &info)))
    return nullptr;
  return info;
}

// The part between OleInitialize and OleUninitialize, so that every COM pointer is gone first.
int Run(HINSTANCE instance) {
  ComPtr<ITypeInfo> typeInfo = LoadOwnTypeInfo();
  if (!typeInfo) return 2;
  ComPtr<TFloorComms> comms;
  comms.Attach(new TFloorComms(typeInfo));

  ComPtr<IRunningObjectTable> rot;
  ComPtr<IMoniker> moniker;
  DWORD cookie = 0;
  // The uid becomes part of the item name, so 42 registers "Tamsa.TamsaHelpViewer42" and a client
  // has to look up that exact name.
  const std::wstring name = L"Tamsa.TamsaHelpViewer" + Argument(1);
  // The flag makes the table hold a strong reference to the object until Revoke.
  if (FAILED(GetRunningObjectTable(0, &rot)) ||
      FAILED(CreateItemMoniker(L"", name.c_str(), &moniker)) ||
      FAILED(rot->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, comms.Get(), moniker.Get(), &cookie)))
    return 3;

  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = L"TamsaBenchFloor";
  RegisterClassExW(&windowClass);
  MainWindow = CreateWindowExW(0, L"TamsaBenchFloor", L"Floor", WS_OVERLAPPEDWINDOW,
                               CW_USEDEFAULT, CW_USEDEFAULT, 982, 682, nullptr, nullptr,
                               instance, nullptr);
  BaseAddress = Argument(2);
  // The edit is created without a size and gets one from the WM_SIZE that the first ShowWindow
  // brings, so it has to exist before that call.
  Edit = CreateWindowExW(0, L"EDIT", BaseAddress.c_str(),
                         WS_CHILD | WS_VISIBLE | ES_READONLY | ES_AUTOHSCROLL, 0, 0, 0, 0,
                         MainWindow, nullptr, instance, nullptr);
  ShowWindow(MainWindow, SW_SHOWNORMAL);
  UpdateWindow(MainWindow);

  MSG message;
  // COM calls from other processes also arrive through this loop, as the thread is a
  // single-threaded apartment. GetMessageW returns -1 on an error, hence the test for more than 0.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  // This drops the table's reference while COM is still initialised; the last one goes with comms
  // when Run returns.
  rot->Revoke(cookie);
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (FAILED(OleInitialize(nullptr))) return 1;
  const int exitCode = Run(instance);
  OleUninitialize();
  return exitCode;
}
