// THelpCommsImp seen from another process, as the controlling application sees it: the
// fixture server registers one, this test finds it in the Running Object Table and calls it
// through IDispatch. Also what a server that cannot build its object reports, and that no
// run leaves the library or the interface in the registry.
#include <gtest/gtest.h>
#include <wrl/client.h>

#include <algorithm>
#include <string>

#include "comms/TamsaHelpViewer_TLB.h"
#include "tests/support/Process.h"
#include "tests/support/RotClient.h"
#include "toolkit/Exception.h"

using Microsoft::WRL::ComPtr;

namespace {

const std::wstring RotPrefix = HelpViewerRotPrefix;

bool InRot(const std::wstring& name) {
  const auto names = RotDisplayNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

std::wstring Quoted(const std::wstring& text) { return L"\"" + text + L"\""; }

// One server process with its log; the uid is unique to this test process.
class TServer {
public:
  TServer(const std::wstring& program, const std::wstring& uid)
      : Uid(uid),
        Log(Folder.File(L"calls.log")),
        Process(program, Quoted(uid) + L" " + Quoted(Log) + L" " + Quoted(L"missing")) {}

  std::wstring Lines() const { return ReadFileUtf8(Log); }
  bool WaitReady() {
    return WaitUntil([&] { return Lines().find(L"ready\n") != std::wstring::npos; });
  }

  std::wstring Uid;
  TempDir Folder;
  std::wstring Log;
  TestProcess Process;
};

std::wstring UniqueUid(const wchar_t* name) {
  return std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId());
}

std::wstring Hex(HRESULT code) {
  wchar_t text[16];
  swprintf(text, 16, L"%08X", static_cast<unsigned>(code));
  return text;
}

bool KeyExists(const std::wstring& path, REGSAM view) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ | view, &key) != ERROR_SUCCESS)
    return false;
  RegCloseKey(key);
  return true;
}

std::wstring GuidText(const GUID& guid) {
  wchar_t text[40];
  StringFromGUID2(guid, text, 40);
  return text;
}

}  // namespace

TEST(HelpCommsRemote, CallsByNameAndByDispIdRunTheHandlersInTheServer) {
  TServer server(BinDir() + L"\\comms_server.exe", UniqueUid(L"remote"));
  ASSERT_TRUE(server.WaitReady()) << Narrow(server.Lines());
  ComPtr<IDispatch> viewer = FindHelpViewer(server.Uid);
  ASSERT_TRUE(viewer);

  // No proxy exists for the custom interface: callers come through IDispatch.
  ComPtr<ITrellHelpComms> early;
  EXPECT_EQ(viewer.As(&early), E_NOINTERFACE);
  ComPtr<ISupportErrorInfo> supportsErrors;
  ASSERT_EQ(viewer.As(&supportsErrors), S_OK);
  EXPECT_EQ(supportsErrors->InterfaceSupportsErrorInfo(IID_ITrellHelpComms), S_OK);

  EXPECT_EQ(CallMethod(viewer.Get(), L"OpenHelp", 7).Result, S_OK);
  EXPECT_EQ(CallMethod(viewer.Get(), L"OpenHelpPage", std::wstring(L" Seite \u00fc ")).Result,
            S_OK);
  EXPECT_EQ(CallMethod(viewer.Get(), DISPID_OpenHelp, -1).Result, S_OK);
  EXPECT_EQ(CallMethod(viewer.Get(), DISPID_OpenHelpPage, std::wstring(L"intro")).Result, S_OK);
  EXPECT_EQ(CallMethod(viewer.Get(), L"Navigate").Result, DISP_E_UNKNOWNNAME);

  const TCallResult failed = CallMethod(viewer.Get(), L"OpenHelpPage", std::wstring(L"missing"));
  EXPECT_EQ(failed.Result, DISP_E_EXCEPTION);
  EXPECT_EQ(failed.Code, E_UNEXPECTED);
  EXPECT_EQ(failed.Description, L"Page not found: missing");
  EXPECT_EQ(failed.HelpContext, 42u);
  EXPECT_EQ(CallMethod(viewer.Get(), DISPID_OpenHelpPage, std::wstring(L"next")).Result, S_OK);

  EXPECT_EQ(CallMethod(viewer.Get(), DISPID_CloseHelp).Result, S_OK);
  viewer.Reset();
  supportsErrors.Reset();
  ASSERT_TRUE(server.Process.WaitForExit(20000));
  EXPECT_EQ(server.Process.ExitCode(), 0u);
  EXPECT_EQ(server.Lines(),
            L"ready\nOpenHelp 7\nOpenHelpPage [ Seite \u00fc ]\nOpenHelp -1\n"
            L"OpenHelpPage [intro]\nOpenHelpPage [missing]\nOpenHelpPage [next]\nCloseHelp\n");
  EXPECT_FALSE(InRot(RotPrefix + server.Uid));
}

TEST(HelpCommsRemote, ACopyUnderAnotherPathLoadsItsOwnTypeLibrary) {
  TempDir folder;
  const std::wstring copy = folder.File(L"another viewer.exe");
  ASSERT_TRUE(CopyFileW((BinDir() + L"\\comms_server.exe").c_str(), copy.c_str(), FALSE));
  TServer server(copy, UniqueUid(L"copy"));
  ASSERT_TRUE(server.WaitReady()) << Narrow(server.Lines());
  ComPtr<IDispatch> viewer = FindHelpViewer(server.Uid);
  ASSERT_TRUE(viewer);
  EXPECT_EQ(CallMethod(viewer.Get(), L"CloseHelp").Result, S_OK);
  viewer.Reset();
  EXPECT_TRUE(server.Process.WaitForExit(20000));
}

TEST(HelpCommsRemote, AServerThatCannotBuildItsObjectReportsTheFirstFailure) {
  struct TCase {
    const wchar_t* Program;
    HRESULT Expected;  // S_OK: whatever LoadTypeLibEx answers for a missing resource
  };
  const TCase cases[] = {
      {L"comms_server_foreign_typelib.exe", TYPE_E_ELEMENTNOTFOUND},
      {L"comms_server_no_typelib.exe", S_OK},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Narrow(c.Program));
    TServer server(BinDir() + L"\\" + c.Program, UniqueUid(L"broken"));
    ASSERT_TRUE(server.Process.WaitForExit(20000));
    EXPECT_EQ(server.Process.ExitCode(), 2u);
    const std::wstring log = server.Lines();
    ASSERT_EQ(log.rfind(L"error ", 0), 0u) << Narrow(log);
    const HRESULT code = static_cast<HRESULT>(std::wcstoul(log.c_str() + 6, nullptr, 16));
    EXPECT_LT(code, 0);
    if (c.Expected != S_OK) {
      EXPECT_EQ(code, c.Expected);
    }
    // The message is the system's text for the code, or "OLE error" and its eight digits.
    EXPECT_EQ(log, L"error " + Hex(code) + L" " + EOleSysError(code).Message + L"\n");
    EXPECT_FALSE(InRot(RotPrefix + server.Uid));
    std::printf("[ measured ] %ls: %ls", c.Program, log.c_str());
  }
}

TEST(HelpCommsRemote, NothingIsRegisteredForTheLibraryOrTheInterface) {
  {
    TServer server(BinDir() + L"\\comms_server.exe", UniqueUid(L"registry"));
    ASSERT_TRUE(server.WaitReady());
    ComPtr<IDispatch> viewer = FindHelpViewer(server.Uid);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(CallMethod(viewer.Get(), DISPID_OpenHelpPage, std::wstring(L"a")).Result, S_OK);
    EXPECT_EQ(CallMethod(viewer.Get(), DISPID_CloseHelp).Result, S_OK);
    viewer.Reset();
    EXPECT_TRUE(server.Process.WaitForExit(20000));
  }
  for (REGSAM view : {KEY_WOW64_32KEY, KEY_WOW64_64KEY}) {
    EXPECT_FALSE(KeyExists(L"TypeLib\\" + GuidText(LIBID_TrellHelpViewer), view));
    EXPECT_FALSE(KeyExists(L"Interface\\" + GuidText(IID_ITrellHelpComms), view));
  }
  // The lookup itself works, so a missing key means missing and not a wrong path.
  EXPECT_TRUE(KeyExists(L"Interface\\" + GuidText(IID_IDispatch), KEY_WOW64_32KEY));
}
