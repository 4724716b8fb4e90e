// The type library as the system reads it back from an executable's resources: every
// attribute, identifier and member the controlling application relies on.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <cstdio>
#include <memory>
#include <string>

#include "comms/TamsaHelpViewer_TLB.h"
#include "tests/support/Platform.h"
#include "tests/support/Process.h"

using Microsoft::WRL::ComPtr;

namespace {

// A null module handle means the running executable, so the tests read the library linked into the
// test program itself.
std::wstring OwnPath() {
  wchar_t path[MAX_PATH] = L"";
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return path;
}

// Returns null on failure after noting it. ASSERT macros cannot be used in a function that returns
// a value, so callers must check the pointer before using it.
ComPtr<ITypeLib> LoadFrom(const std::wstring& path) {
  ComPtr<ITypeLib> library;
  // REGKIND_NONE loads the library without registering it, so a test run leaves the registry as it
  // was.
  EXPECT_EQ(LoadTypeLibEx(path.c_str(), REGKIND_NONE, &library), S_OK);
  return library;
}

// Takes ownership of the string and frees it, so a BSTR may be passed only once. Null becomes the
// marker "<null>", which lets the tests tell an absent text from an empty one; SysFreeString
// accepts null.
std::wstring Take(BSTR text) {
  std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"<null>";
  SysFreeString(text);
  return result;
}

// Attributes and the implemented base of one view of the interface.
struct TTypeView {
  ComPtr<ITypeInfo> Info;
  TYPEATTR Attr{};
  explicit TTypeView(ComPtr<ITypeInfo> info) : Info(std::move(info)) {
    TYPEATTR* attr = nullptr;
    // With a null or failing info Attr keeps its zeros, and the later GUID comparisons then fail
    // without a bad pointer being read.
    if (Info && SUCCEEDED(Info->GetTypeAttr(&attr))) {
      // The copy allows the release on the next line, which keeps every GetTypeAttr paired. Only
      // plain values in Attr may be used afterwards, as pointers inside it belonged to the
      // released structure.
      Attr = *attr;
      Info->ReleaseTypeAttr(attr);
    }
  }
};

// Gives each test the library and both descriptions of the same dual interface: Dispatch is looked
// up by GUID, and Interface is reached through it. A failed ASSERT in SetUp keeps the test body
// from running, so the tests use these members without null checks.
class TypeLibrary : public testing::Test {
protected:
  void SetUp() override {
    Library = LoadFrom(OwnPath());
    ASSERT_TRUE(Library);
    ComPtr<ITypeInfo> dispatch;
    ASSERT_EQ(Library->GetTypeInfoOfGuid(IID_ITrellHelpComms, &dispatch), S_OK);
    Dispatch = std::make_unique<TTypeView>(dispatch);
    HREFTYPE vtable = 0;
    // Index -1 is the special request for the other half of a dual interface: asked of the
    // dispatch view, it gives the reference to the vtable view. Index 0 would give the base
    // interface instead.
    ASSERT_EQ(dispatch->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable), S_OK);
    ComPtr<ITypeInfo> interfaceInfo;
    ASSERT_EQ(dispatch->GetRefTypeInfo(vtable, &interfaceInfo), S_OK);
    Interface = std::make_unique<TTypeView>(interfaceInfo);
  }

  ComPtr<ITypeLib> Library;
  std::unique_ptr<TTypeView> Dispatch;
  std::unique_ptr<TTypeView> Interface;
};

}  // namespace

TEST_F(TypeLibrary, LibraryAttributes) {
  TLIBATTR* attr = nullptr;
  ASSERT_EQ(Library->GetLibAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, LIBID_TrellHelpViewer);
  EXPECT_EQ(attr->lcid, 0u);
  EXPECT_EQ(attr->syskind, SYS_WIN32);
  EXPECT_EQ(attr->wMajorVerNum, 1);
  EXPECT_EQ(attr->wMinorVerNum, 0);
  // The loader adds "has disk image" to what the file stores; no other flag may be set.
  EXPECT_EQ(attr->wLibFlags & ~LIBFLAG_FHASDISKIMAGE, 0);
  Library->ReleaseTLibAttr(attr);

  BSTR name = nullptr, doc = nullptr, helpFile = nullptr;
  // The start value 99 is one the library should not return, so the later check for 0 proves that
  // the call wrote the variable.
  DWORD helpContext = 99;
  // Member id -1 asks for the documentation of the library itself, not of one of its types.
  ASSERT_EQ(Library->GetDocumentation(-1, &name, &doc, &helpContext, &helpFile), S_OK);
  EXPECT_EQ(Take(name), L"TrellHelpViewer");
  EXPECT_EQ(Take(doc), L"<null>");
  EXPECT_EQ(Take(helpFile), L"<null>");
  EXPECT_EQ(helpContext, 0u);

  ComPtr<ITypeLib2> library2;
  ASSERT_EQ(Library.As(&library2), S_OK);
  BSTR helpString = nullptr, helpDll = nullptr;
  DWORD helpStringContext = 99;
  ASSERT_EQ(library2->GetDocumentation2(-1, 0, &helpString, &helpStringContext, &helpDll), S_OK);
  EXPECT_EQ(Take(helpString), L"<null>");
  EXPECT_EQ(Take(helpDll), L"<null>");
  EXPECT_EQ(helpStringContext, 0u);
  CUSTDATA custom{};
  ASSERT_EQ(library2->GetAllCustData(&custom), S_OK);
  EXPECT_EQ(custom.cCustData, 0u);
  // Frees what GetAllCustData allocated; the structure itself lives on the stack.
  ClearCustData(&custom);

  // Exactly one type description, and it is the dispatch view of ITrellHelpComms.
  ASSERT_EQ(Library->GetTypeInfoCount(), 1u);
  TYPEKIND kind = TKIND_MAX;
  ASSERT_EQ(Library->GetTypeInfoType(0, &kind), S_OK);
  EXPECT_EQ(kind, TKIND_DISPATCH);
}

TEST_F(TypeLibrary, InterfaceAttributesOnBothViews) {
  const TYPEATTR& dispatch = Dispatch->Attr;
  const TYPEATTR& vtable = Interface->Attr;
  EXPECT_EQ(dispatch.guid, IID_ITrellHelpComms);
  EXPECT_EQ(vtable.guid, IID_ITrellHelpComms);
  EXPECT_EQ(dispatch.typekind, TKIND_DISPATCH);
  EXPECT_EQ(vtable.typekind, TKIND_INTERFACE);
  // The file stores dual | oleautomation | dispatchable (0x1140), which the vtable view
  // reads back. Windows reports the same on the dispatch view; Wine's loader leaves out
  // oleautomation there (0x1040), as Wine's own tests record.
  EXPECT_EQ(vtable.wTypeFlags, 0x1140);
  // The same number spelled out in flags: 0x40 for dual, 0x100 for oleautomation and 0x1000 for
  // dispatchable add up to 0x1140.
  EXPECT_EQ(vtable.wTypeFlags, TYPEFLAG_FDUAL | TYPEFLAG_FOLEAUTOMATION | TYPEFLAG_FDISPATCHABLE);
  EXPECT_EQ(dispatch.wTypeFlags, RunningUnderWine() ? 0x1040 : 0x1140);
  for (const TYPEATTR* attr : {&dispatch, &vtable}) {
    EXPECT_EQ(attr->wMajorVerNum, 0);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->cImplTypes, 1);
    EXPECT_EQ(attr->cVars, 0);
    EXPECT_EQ(attr->lcid, 0u);
  }
  EXPECT_EQ(vtable.cFuncs, 3);
  // The size covers inherited slots although cFuncs counts only the own methods: 3 from IUnknown,
  // 4 from IDispatch and 3 own make 10 pointers of 4 bytes, so 40. This holds for 32-bit pointers
  // only.
  EXPECT_EQ(vtable.cbSizeVft, 40);
  EXPECT_EQ(dispatch.cFuncs, 10);  // IUnknown's and IDispatch's methods, then the own 3
  // Here the relation is reversed: ten functions are listed, but the size is that of IDispatch's
  // table alone, 7 * 4 = 28.
  EXPECT_EQ(dispatch.cbSizeVft, 28);

  for (ITypeInfo* info : {Dispatch->Info.Get(), Interface->Info.Get()}) {
    BSTR name = nullptr, doc = nullptr, helpFile = nullptr;
    DWORD helpContext = 99;
    // MEMBERID_NIL selects the interface's own documentation, not that of a member.
    ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, &name, &doc, &helpContext, &helpFile), S_OK);
    EXPECT_EQ(Take(name), L"ITrellHelpComms");
    EXPECT_EQ(Take(doc), L"<null>");
    EXPECT_EQ(Take(helpFile), L"<null>");
    EXPECT_EQ(helpContext, 0u);
    ComPtr<ITypeInfo2> info2;
    ASSERT_EQ(info->QueryInterface(IID_PPV_ARGS(&info2)), S_OK);
    CUSTDATA custom{};
    ASSERT_EQ(info2->GetAllCustData(&custom), S_OK);
    EXPECT_EQ(custom.cCustData, 0u);
    ClearCustData(&custom);
  }
}

TEST_F(TypeLibrary, BaseIsIDispatchFromTheOneImportedStdole2) {
  for (ITypeInfo* info : {Dispatch->Info.Get(), Interface->Info.Get()}) {
    HREFTYPE reference = 0;
    // Index 0 is the first implemented type, which is the base for both views.
    ASSERT_EQ(info->GetRefTypeOfImplType(0, &reference), S_OK);
    ComPtr<ITypeInfo> base;
    ASSERT_EQ(info->GetRefTypeInfo(reference, &base), S_OK);
    const TTypeView baseView(base);
    EXPECT_EQ(baseView.Attr.guid, IID_IDispatch);
    ComPtr<ITypeLib> imported;
    UINT index = 0;
    // Goes from the base type back to the library that defines it, so the checks below show where
    // IDispatch was imported from and not just that its GUID matches.
    ASSERT_EQ(base->GetContainingTypeLib(&imported, &index), S_OK);
    TLIBATTR* attr = nullptr;
    ASSERT_EQ(imported->GetLibAttr(&attr), S_OK);
    EXPECT_EQ(attr->guid, IID_StdOle);
    EXPECT_EQ(attr->wMajorVerNum, 2);
    EXPECT_EQ(attr->wMinorVerNum, 0);
    EXPECT_EQ(attr->lcid, 0u);
    imported->ReleaseTLibAttr(attr);
  }
}

TEST_F(TypeLibrary, MethodsInVtableOrderWithTheirDispIdsAndParameters) {
  struct TMethod {
    const wchar_t* Name;
    MEMBERID Id;
    short Offset;
    const wchar_t* Parameter;  // null: none
    VARTYPE ParameterType;
  };
  // Offsets are in bytes and start after the 7 inherited slots: 7 * 4 = 28, then 32 and 36.
  // Callers depend on both this order and the ids, so moving a row means a changed interface.
  const TMethod methods[] = {
      {L"OpenHelp", 201, 28, L"HelpId", VT_I4},
      {L"OpenHelpPage", 202, 32, L"PageName", VT_BSTR},
      {L"CloseHelp", 203, 36, nullptr, VT_EMPTY},
  };
  for (UINT index = 0; index < 3; ++index) {
    const TMethod& expected = methods[index];
    SCOPED_TRACE(testing::Message() << "method " << index);
    FUNCDESC* func = nullptr;
    ASSERT_EQ(Interface->Info->GetFuncDesc(index, &func), S_OK);
    EXPECT_EQ(func->memid, expected.Id);
    EXPECT_EQ(func->oVft, expected.Offset);
    // Turns the offset back into a slot number: OpenHelp at 28 is slot 7, CloseHelp at 36 is slot
    // 9.
    EXPECT_EQ(func->oVft / 4, 7 + static_cast<int>(index));
    EXPECT_EQ(func->funckind, FUNC_PUREVIRTUAL);
    EXPECT_EQ(func->invkind, INVOKE_FUNC);
    EXPECT_EQ(func->callconv, CC_STDCALL);
    EXPECT_EQ(func->wFuncFlags, 0);
    EXPECT_EQ(func->cParamsOpt, 0);
    EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_HRESULT);
    // Must be fatal, because the parameter array is read at index 0 just below and has no such
    // element when the count is 0.
    ASSERT_EQ(func->cParams, expected.Parameter ? 1 : 0);
    if (expected.Parameter) {
      EXPECT_EQ(func->lprgelemdescParam[0].tdesc.vt, expected.ParameterType);
      EXPECT_EQ(func->lprgelemdescParam[0].paramdesc.wParamFlags, PARAMFLAG_FIN);
    }
    Interface->Info->ReleaseFuncDesc(func);

    // One entry more than the two names expected at most, so an unexpected extra parameter would
    // show up in count. GetNames puts the method's name first and its parameters after it.
    BSTR names[3] = {};
    UINT count = 0;
    ASSERT_EQ(Interface->Info->GetNames(expected.Id, names, 3, &count), S_OK);
    ASSERT_EQ(count, expected.Parameter ? 2u : 1u);
    EXPECT_EQ(Take(names[0]), expected.Name);
    if (expected.Parameter) {
      EXPECT_EQ(Take(names[1]), expected.Parameter);
    }

    BSTR doc = nullptr;
    DWORD helpContext = 99;
    // Null is passed for the two texts not wanted here: the name is already checked through
    // GetNames.
    ASSERT_EQ(Interface->Info->GetDocumentation(expected.Id, nullptr, &doc, &helpContext, nullptr),
              S_OK);
    EXPECT_EQ(Take(doc), L"<null>");
    EXPECT_EQ(helpContext, 0u);

    // The dispatch view lists IUnknown's and IDispatch's 7 methods first, then these as
    // plain method calls whose HRESULT is no result value.
    ASSERT_EQ(Dispatch->Info->GetFuncDesc(7 + index, &func), S_OK);
    EXPECT_EQ(func->memid, expected.Id);
    EXPECT_EQ(func->funckind, FUNC_DISPATCH);
    EXPECT_EQ(func->invkind, INVOKE_FUNC);
    EXPECT_EQ(func->wFuncFlags, 0);
    EXPECT_EQ(func->elemdescFunc.tdesc.vt, VT_VOID);
    EXPECT_EQ(func->cParams, expected.Parameter ? 1 : 0);
    Dispatch->Info->ReleaseFuncDesc(func);

    // The dispatch view maps the names to the same DISPIDs.
    std::wstring name = expected.Name;
    // GetIDsOfNames takes pointers to non-const text, hence the local copy of the name instead of
    // the table's literal.
    LPOLESTR nameList[] = {name.data()};
    MEMBERID id = 0;
    EXPECT_EQ(Dispatch->Info->GetIDsOfNames(nameList, 1, &id), S_OK);
    EXPECT_EQ(id, expected.Id);
  }
}

TEST(TypeLibraryResource, IsTypelibNumberOneLanguageNeutralInCompiledFormat) {
  // Number and language are both given, so a library stored under another id or only under a
  // specific language is not accepted as this one.
  HRSRC resource = FindResourceExW(nullptr, L"TYPELIB", MAKEINTRESOURCEW(1),
                                   MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
  ASSERT_NE(resource, nullptr);
  const DWORD size = SizeofResource(nullptr, resource);
  // The pointer refers to the loaded module's own data, so there is nothing to free.
  const void* bytes = LockResource(LoadResource(nullptr, resource));
  ASSERT_NE(bytes, nullptr);
  // The system's writer gives 1508 bytes for this content; widl's layout differs a little.
  EXPECT_GT(size, 1000u);
  EXPECT_LT(size, 4000u);
  // The length is explicit because the resource is binary data with no terminator after these four
  // signature bytes.
  EXPECT_EQ(std::string(static_cast<const char*>(bytes), 4), "MSFT");
  std::printf("[ measured ] TYPELIB resource: %lu bytes\n", static_cast<unsigned long>(size));
}

TEST(TypeLibraryResource, ACopyUnderAnotherPathCarriesTheSameLibrary) {
  TempDir folder;
  const std::wstring copy = folder.File(L"renamed viewer.exe");
  ASSERT_TRUE(CopyFileW(OwnPath().c_str(), copy.c_str(), FALSE));
  // Declared after folder and so released before it: the library lets go of the copied file before
  // the folder object is destroyed.
  ComPtr<ITypeLib> library = LoadFrom(copy);
  ASSERT_TRUE(library);
  ComPtr<ITypeInfo> info;
  EXPECT_EQ(library->GetTypeInfoOfGuid(IID_ITrellHelpComms, &info), S_OK);
}
