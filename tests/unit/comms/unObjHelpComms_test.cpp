// THelpCommsImp in the test's own apartment: its interface set, the IDispatch side, the
// exception boundary and error objects, and its registration in the Running Object Table.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "comms/unObjHelpComms.h"
#include "tests/support/Process.h"
#include "tests/support/RotClient.h"

using Microsoft::WRL::ComPtr;

namespace {

const std::wstring RotPrefix = L"Tamsa.TamsaHelpViewer";

// Receives the three events; Raise, when set, runs inside every handler.
class TRecorder : public TObject {
public:
  // The three events are bound to this recorder's address, so the recorder has to be alive
  // whenever comms raises one.
  void Connect(THelpCommsImp* comms) {
    comms->SetOnOpenHelp(TOnOpenHelp(this, &TRecorder::OpenHelp));
    comms->SetOnOpenHelpPage(TOnOpenHelpPage(this, &TRecorder::OpenHelpPage));
    comms->SetOnCloseHelp(TOnCloseHelp(this, &TRecorder::CloseHelp));
  }
  void OpenHelp(int HelpId) { Record(L"OpenHelp " + std::to_wstring(HelpId)); }
  void OpenHelpPage(std::wstring PageName) { Record(L"OpenHelpPage [" + PageName + L"]"); }
  void CloseHelp() { Record(L"CloseHelp"); }

  std::vector<std::wstring> Calls;
  std::function<void()> Raise;

private:
  // The call is stored before Raise runs, so a handler that throws still shows up in Calls. What
  // Raise throws leaves through the handler into the object under test.
  void Record(std::wstring call) {
    Calls.push_back(std::move(call));
    if (Raise) Raise();
  }
};

// Tells when it is destroyed.
class TTracedComms : public THelpCommsImp {
public:
  // The returned pointer carries no reference for the caller. A ComPtr built from it adds its own,
  // and resetting that last one is expected to destroy the object.
  static TTracedComms* Create(bool RegisterROT, std::wstring uid, bool* destroyed) {
    return AfterConstruction(new TTracedComms(RegisterROT, std::move(uid), destroyed));
  }
  // Writes through a pointer into the test's scope, so the flag must live longer than the object.
  ~TTracedComms() override { *FDestroyed = true; }

private:
  TTracedComms(bool RegisterROT, std::wstring uid, bool* destroyed)
      : THelpCommsImp(RegisterROT, std::move(uid)), FDestroyed(destroyed) {}
  bool* FDestroyed;
};

// Counts exact matches in the whole table instead of looking the name up, because one name can be
// registered twice and a lookup could not show that.
size_t RotCount(const std::wstring& name) {
  const auto names = RotDisplayNames();
  return static_cast<size_t>(std::count(names.begin(), names.end(), name));
}

// The error object the last failing call left for this thread.
struct TErrorObject {
  bool Present = false;
  GUID Guid{};
  std::wstring Description, Source, HelpFile;
  DWORD HelpContext = 0;
};

// Takes ownership of text and frees it; SysFreeString accepts null. A null string becomes "<null>"
// so that it differs from an empty one, and SysStringLen keeps characters after an embedded NUL.
std::wstring Take(BSTR text) {
  std::wstring result = text != nullptr ? std::wstring(text, SysStringLen(text)) : L"<null>";
  SysFreeString(text);
  return result;
}

// GetErrorInfo hands the object over and clears the thread's slot, so a second call without a new
// failure returns Present as false. The loops over several failures depend on this to start each
// round empty.
TErrorObject TakeErrorObject() {
  TErrorObject result;
  ComPtr<IErrorInfo> info;
  if (GetErrorInfo(0, &info) != S_OK || !info) return result;
  result.Present = true;
  info->GetGUID(&result.Guid);
  BSTR text = nullptr;
  info->GetDescription(&text);
  result.Description = Take(text);
  // The pointer was freed by Take. Setting it to null means that a getter which fails without
  // writing to it yields "<null>" and not a second free of the same string.
  text = nullptr;
  info->GetSource(&text);
  result.Source = Take(text);
  text = nullptr;
  info->GetHelpFile(&text);
  result.HelpFile = Take(text);
  info->GetHelpContext(&result.HelpContext);
  return result;
}

class HelpComms : public testing::Test {
protected:
  void SetUp() override {
    Comms = THelpCommsImp::Create(false, L"");
    Recorder.Connect(Comms.Get());
  }
  ComPtr<THelpCommsImp> Comms;
  TRecorder Recorder;
};

}  // namespace

TEST_F(HelpComms, AnswersForItsFourInterfacesWithOneIdentity) {
  // AddRef returns the count after adding, so one less is the count before. With the fixture as
  // the only holder AddRef gives 2 and start is 1.
  const ULONG start = Comms->AddRef() - 1;
  Comms->Release();

  ComPtr<IUnknown> unknown, unknownAgain, fromDispatch;
  ASSERT_EQ(Comms->QueryInterface(IID_PPV_ARGS(&unknown)), S_OK);
  ASSERT_EQ(Comms->QueryInterface(IID_PPV_ARGS(&unknownAgain)), S_OK);
  // COM identity rests on this: asking for IUnknown must give the same pointer each time, also
  // when asked through another interface such as IDispatch below.
  EXPECT_EQ(unknown.Get(), unknownAgain.Get());
  ComPtr<IDispatch> dispatch;
  ASSERT_EQ(unknown.As(&dispatch), S_OK);
  ASSERT_EQ(dispatch.As(&fromDispatch), S_OK);
  EXPECT_EQ(fromDispatch.Get(), unknown.Get());
  ComPtr<ITrellHelpComms> comms;
  EXPECT_EQ(unknown.As(&comms), S_OK);
  ComPtr<ISupportErrorInfo> errorInfo;
  EXPECT_EQ(unknown.As(&errorInfo), S_OK);

  for (const IID& other : {IID_IPersist, IID_IClassFactory, IID_IMarshal, IID_IErrorInfo}) {
    // Starting from a real pointer gives the null check its meaning, since a QueryInterface that
    // refused but left the output alone would fail here.
    void* object = Comms.Get();  // must come back null
    EXPECT_EQ(unknown->QueryInterface(other, &object), E_NOINTERFACE);
    EXPECT_EQ(object, nullptr);
  }

  // All the extra pointers have to go before the count is compared. Being back at start then shows
  // that each successful query added exactly one reference and that the refused ones added none.
  unknown.Reset(), unknownAgain.Reset(), fromDispatch.Reset(), dispatch.Reset();
  comms.Reset(), errorInfo.Reset();
  EXPECT_EQ(Comms->AddRef() - 1, start);
  Comms->Release();
}

TEST_F(HelpComms, DispatchSideDescribesITrellHelpComms) {
  UINT count = 0;
  EXPECT_EQ(Comms->GetTypeInfoCount(&count), S_OK);
  EXPECT_EQ(count, 1u);

  ComPtr<ITypeInfo> info;
  ASSERT_EQ(Comms->GetTypeInfo(0, 0x409, &info), S_OK);
  TYPEATTR* attr = nullptr;
  ASSERT_EQ(info->GetTypeAttr(&attr), S_OK);
  EXPECT_EQ(attr->guid, IID_ITrellHelpComms);
  info->ReleaseTypeAttr(attr);

  // A borrowed raw pointer, not null at first, so the check below proves that a bad index clears
  // the output. Nothing is released through it.
  ITypeInfo* none = info.Get();
  EXPECT_EQ(Comms->GetTypeInfo(1, 0, &none), DISP_E_BADINDEX);
  EXPECT_EQ(none, nullptr);

  // S_OK is a promise that error objects come from this interface's methods. The other two
  // interfaces must answer S_FALSE, which is a success code, so the exact value is compared.
  EXPECT_EQ(Comms->InterfaceSupportsErrorInfo(IID_ITrellHelpComms), S_OK);
  EXPECT_EQ(Comms->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  EXPECT_EQ(Comms->InterfaceSupportsErrorInfo(IID_IUnknown), S_FALSE);

  std::wstring names[] = {L"OpenHelp", L"openhelppage", L"CloseHelp"};
  // The expected id advances inside the check: OpenHelp is 201, openhelppage 202 and CloseHelp
  // 203. The lower-case spelling shows that names are matched without regard to case.
  for (DISPID expected = 201; auto& name : names) {
    LPOLESTR list[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(Comms->GetIDsOfNames(IID_NULL, list, 1, 0, &id), S_OK) << Narrow(name);
    EXPECT_EQ(id, expected++);
  }
  std::wstring unknown = L"Navigate";
  LPOLESTR list[] = {unknown.data()};
  DISPID id = 0;
  EXPECT_EQ(Comms->GetIDsOfNames(IID_NULL, list, 1, 0, &id), DISP_E_UNKNOWNNAME);
}

TEST_F(HelpComms, LateAndEarlyBoundCallsReachTheHandlersUnchanged) {
  // Blanks, a non-ASCII letter and an embedded NUL all arrive as sent.
  const std::wstring page(L" Kapitel \u00e9\0x ", 13);
  // The explicit length 13 in page keeps the NUL, its eleventh character, and the two after it;
  // without it the string would stop after ten.
  EXPECT_EQ(CallMethod(Comms.Get(), 202, page).Result, S_OK);
  EXPECT_EQ(CallMethod(Comms.Get(), L"OpenHelp", -7).Result, S_OK);
  EXPECT_EQ(CallMethod(Comms.Get(), 203).Result, S_OK);
  EXPECT_EQ(Comms->OpenHelp(2147483647), S_OK);
  // A null BSTR stands for an empty string in COM, so it must reach the handler as "[]", just like
  // the late-bound empty string after it.
  EXPECT_EQ(Comms->OpenHelpPage(nullptr), S_OK);
  EXPECT_EQ(CallMethod(Comms.Get(), L"OpenHelpPage", std::wstring()).Result, S_OK);
  EXPECT_EQ(Comms->CloseHelp(), S_OK);
  const std::vector<std::wstring> expected = {
      L"OpenHelpPage [" + page + L"]", L"OpenHelp -7", L"CloseHelp", L"OpenHelp 2147483647",
      L"OpenHelpPage []", L"OpenHelpPage []", L"CloseHelp"};
  // One comparison of the whole list covers the arguments, the order of the seven calls and that
  // none ran twice.
  EXPECT_EQ(Recorder.Calls, expected);
}

TEST_F(HelpComms, APropertyPutIsPassedOnAsNothingButOne) {
  // Mixed with DISPATCH_METHOD the flags would find the method; passed on as put | putref
  // (0xC) they find no property and the handler does not run.
  const TCallResult put =
      CallMethod(Comms.Get(), 202, std::wstring(L"p"), DISPATCH_METHOD | DISPATCH_PROPERTYPUT);
  EXPECT_EQ(put.Result, DISP_E_MEMBERNOTFOUND);
  EXPECT_TRUE(Recorder.Calls.empty());
  // The control for the refusal above: the same id and argument with the plain method flag do run
  // the handler, so the flags alone made the difference.
  EXPECT_EQ(CallMethod(Comms.Get(), 202, std::wstring(L"p"), DISPATCH_METHOD).Result, S_OK);
  EXPECT_EQ(Recorder.Calls.size(), 1u);
}

TEST(HelpCommsWithoutHandlers, EveryMethodSucceedsAndLeavesNoErrorObject) {
  ComPtr<THelpCommsImp> comms = THelpCommsImp::Create(false, L"");
  EXPECT_FALSE(comms->OnOpenHelp());
  EXPECT_FALSE(comms->OnOpenHelpPage());
  EXPECT_FALSE(comms->OnCloseHelp());
  EXPECT_EQ(comms->OpenHelp(1), S_OK);
  EXPECT_EQ(comms->OpenHelpPage(nullptr), S_OK);
  EXPECT_EQ(comms->CloseHelp(), S_OK);
  for (DISPID id : {201, 202, 203}) {
    const TCallArgument argument =
        id == 201 ? TCallArgument(1) : id == 202 ? TCallArgument(L"x") : TCallArgument();
    EXPECT_EQ(CallMethod(comms.Get(), id, argument).Result, S_OK);
  }
  // The successful calls must leave the thread's slot empty, or a caller could take an old error
  // for the outcome of a call that worked.
  EXPECT_FALSE(TakeErrorObject().Present);
}

TEST_F(HelpComms, AnEscapingExceptionBecomesTheResultAndAnErrorObject) {
  struct TCase {
    const char* Name;
    std::function<void()> Raise;
    HRESULT Result;
    std::wstring Description;  // "<null>": not set
    DWORD HelpContext;
  };
  // An OLE code is passed on only when it is negative. S_FALSE would tell the caller that the call
  // succeeded, so it turns into E_UNEXPECTED, as do exceptions without a code. An empty message
  // and a thrown int both leave the description unset, and the bytes C3 A9 of the standard
  // exception are read as UTF-8.
  const TCase cases[] = {
      {"ordinary", [] { throw Exception(L"x"); }, E_UNEXPECTED, L"x", 0},
      {"negative OLE code", [] { throw EOleSysError(L"denied", E_ACCESSDENIED); },
       E_ACCESSDENIED, L"denied", 0},
      {"OLE code of a class", [] { throw EOleSysError(DISP_E_OVERFLOW); }, DISP_E_OVERFLOW,
       EOleSysError(DISP_E_OVERFLOW).Message, 0},
      {"non-negative OLE code", [] { throw EOleSysError(L"odd", S_FALSE); }, E_UNEXPECTED,
       L"odd", 0},
      {"silent", [] { throw EAbort(); }, static_cast<HRESULT>(0xA0004004),
       L"Operation aborted", 0},
      {"empty message", [] { throw Exception(L""); }, E_UNEXPECTED, L"<null>", 0},
      {"help context", [] { throw Exception(L"h", 1234); }, E_UNEXPECTED, L"h", 1234},
      {"standard library", [] { throw std::runtime_error("std \xc3\xa9"); }, E_UNEXPECTED,
       L"std \u00e9", 0},
      {"not an exception class", [] { throw 5; }, E_UNEXPECTED, L"<null>", 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Recorder.Raise = c.Raise;
    EXPECT_EQ(Comms->OpenHelp(1), c.Result);
    const TErrorObject error = TakeErrorObject();
    // Reading the object also empties the slot, so what a case finds here was set by its own call
    // and not by the case before.
    ASSERT_TRUE(error.Present);
    EXPECT_EQ(error.Guid, IID_ITrellHelpComms);
    EXPECT_EQ(error.Description, c.Description);
    EXPECT_EQ(error.HelpContext, c.HelpContext);
    EXPECT_EQ(error.Source, L"<null>");
    EXPECT_EQ(error.HelpFile, L"<null>");
  }
}

TEST_F(HelpComms, AnErrorObjectLeftUnreadDoesNotOutliveTheNextCall) {
  Recorder.Raise = [] { throw Exception(L"first"); };
  EXPECT_EQ(Comms->OpenHelp(1), E_UNEXPECTED);
  // An empty function switches the throwing off, so the next call succeeds and has no error of its
  // own to put in place of the unread one.
  Recorder.Raise = nullptr;
  EXPECT_EQ(Comms->CloseHelp(), S_OK);
  EXPECT_FALSE(TakeErrorObject().Present);
}

TEST_F(HelpComms, ALateBoundFailureArrivesAsDispException) {
  Recorder.Raise = [] { throw EOleSysError(L"no such page", E_INVALIDARG, 17); };
  const TCallResult result = CallMethod(Comms.Get(), L"OpenHelpPage", std::wstring(L"p"));
  // Invoke does not return the method's own failure. It answers DISP_E_EXCEPTION, and the code,
  // text and help context 17 travel in the exception record that CallMethod copies out.
  EXPECT_EQ(result.Result, DISP_E_EXCEPTION);
  EXPECT_EQ(result.Code, E_INVALIDARG);
  EXPECT_EQ(result.Description, L"no such page");
  EXPECT_EQ(result.HelpContext, 17u);
}

TEST(HelpCommsRegistration, WithoutRegisterRotTheTableIsNotTouched) {
  bool destroyed = false;
  ComPtr<THelpCommsImp> comms = TTracedComms::Create(false, L"in-process", &destroyed);
  // Other tests may register their own names meanwhile: look for this object's only.
  for (const std::wstring& name : RotDisplayNames())
    EXPECT_EQ(name.find(L"in-process"), std::wstring::npos) << name;
  EXPECT_FALSE(FindHelpViewer(L"in-process"));
  EXPECT_FALSE(IsHelpViewerRegistered(L"in-process"));
  // Deregistering an object that was not registered must do nothing, and the object must still
  // answer calls afterwards.
  comms->DeregisterFromROT();
  EXPECT_EQ(comms->CloseHelp(), S_OK);
  comms.Reset();
  EXPECT_TRUE(destroyed);
}

TEST(HelpCommsRegistration, NameIsThePrefixFollowedByTheUidAsGiven) {
  for (const std::wstring uid : {L"42", L"", L" a "}) {
    SCOPED_TRACE(Narrow(L"uid [" + uid + L"]"));
    const std::wstring name = RotPrefix + uid;
    // A leftover entry of the same name would make the counts below meaningless, so the test stops
    // here if there is one.
    ASSERT_EQ(RotCount(name), 0u);
    ComPtr<THelpCommsImp> comms = THelpCommsImp::Create(true, uid);
    EXPECT_EQ(RotCount(name), 1u);

    // Found with an empty or a null delimiter alike; in this apartment the object itself.
    ComPtr<IDispatch> found = FindHelpViewer(uid);
    ASSERT_TRUE(found);
    EXPECT_TRUE(IsHelpViewerRegistered(uid));
    ComPtr<ITrellHelpComms> direct;
    EXPECT_EQ(found.As(&direct), S_OK);
    ComPtr<IRunningObjectTable> rot;
    ASSERT_EQ(GetRunningObjectTable(0, &rot), S_OK);
    ComPtr<IMoniker> nullDelimiter;
    ASSERT_EQ(CreateItemMoniker(nullptr, name.c_str(), &nullDelimiter), S_OK);
    ComPtr<IUnknown> again;
    EXPECT_EQ(rot->GetObject(nullDelimiter.Get(), &again), S_OK);

    // The pointers obtained above still hold the object, so the entry has to vanish through the
    // revocation itself and not because the object died. The second call further down must find
    // nothing left to revoke.
    comms->DeregisterFromROT();
    EXPECT_EQ(RotCount(name), 0u);
    EXPECT_FALSE(IsHelpViewerRegistered(uid));
    comms->DeregisterFromROT();
    EXPECT_EQ(RotCount(name), 0u);
  }
  // Neither a trimmed nor a separated form was registered along the way.
  EXPECT_EQ(RotCount(RotPrefix + L"a"), 0u);
  EXPECT_EQ(RotCount(RotPrefix + L"!42"), 0u);
}

TEST(HelpCommsRegistration, TheSameUidTwiceGivesTwoEntries) {
  const std::wstring name = RotPrefix + L"twice";
  ComPtr<THelpCommsImp> first = THelpCommsImp::Create(true, L"twice");
  ComPtr<THelpCommsImp> second;
  // The table reports a second registration under an equal moniker with a success code other than
  // S_OK. Create must not treat that as a failure.
  ASSERT_NO_THROW(second = THelpCommsImp::Create(true, L"twice"));
  EXPECT_EQ(RotCount(name), 2u);
  // Each object revokes its own entry and not whatever is found under the name, so the count goes
  // from 2 to 1 to 0.
  first->DeregisterFromROT();
  EXPECT_EQ(RotCount(name), 1u);
  second->DeregisterFromROT();
  EXPECT_EQ(RotCount(name), 0u);
}

TEST(HelpCommsRegistration, TheTableKeepsTheObjectAliveUntilRevokedAndTheLastHolderFreesIt) {
  bool destroyed = false;
  // Nobody but the table holds it after creation.
  THelpCommsImp* comms = TTracedComms::Create(true, L"alive", &destroyed);
  ComPtr<IDispatch> client = FindHelpViewer(L"alive");
  ASSERT_TRUE(client);
  // Without this reference only the table and client would hold the object while the raw pointer
  // is used. After the Release below, client is the last holder.
  comms->AddRef();  // the owner's reference
  comms->DeregisterFromROT();
  comms->Release();
  EXPECT_FALSE(destroyed);
  EXPECT_EQ(CallMethod(client.Get(), L"CloseHelp").Result, S_OK);
  // Dropping the last reference destroys the object at once, so comms must not be used after this
  // line.
  client.Reset();
  EXPECT_TRUE(destroyed);
}
