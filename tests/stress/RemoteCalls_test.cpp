// Remote calls the viewer must survive: thousands of hostile page names in a row, CloseHelp
// while an error box runs its own message loop and while a page is still loading, and a
// client that dies in the middle of its calls.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/stress/StressSupport.h"
#include "tests/support/RotClient.h"

namespace {

std::vector<std::wstring> HostileNames() {
  return {
      L"",
      std::wstring(L"a\0b", 3),            // embedded NUL
      std::wstring(1, wchar_t(0xD800)),     // lone high surrogate
      std::wstring(L"x") + wchar_t(0xDC00) + L"y",  // lone low surrogate
      L"\x01\x07\x1b\r\n\t\x7f",
      L"..",
      L"../../../../windows/win.ini",
      L"#&?",
      L"javascript:alert(1)",
      L"//other.host/",
      L"%00%2e%2e%ZZ",
      L"\uFFFF\uFEFF\U0001F600",
  };
}

}  // namespace

TEST(HostileRemoteCalls, TenThousandInARowLeaveTheViewerAnsweringWithinItsMemory) {
  TestHttpServer server;
  const std::wstring base = ServeHelpSite(server);
  const std::wstring uid = UniqueUid(L"hostile");
  TViewer viewer(uid, ViewerArguments(uid, base));
  ASSERT_TRUE(viewer.WaitForStatus(base));
  IDispatch* object = viewer.Object();
  ASSERT_NE(object, nullptr);

  const std::vector<std::wstring> names = HostileNames();
  const std::wstring huge(64 * 1024, L'p');
  constexpr int Calls = 10000;
  int failures = 0;
  std::wstring firstFailure;
  SIZE_T afterFirstThousand = 0;
  for (int i = 0; i < Calls; ++i) {
    HRESULT result;
    if (i % 10 == 9) {
      result = CallMethod(object, OpenHelpId, i).Result;
    } else if (i % 10 == 8) {
      result = OpenHelpPageRaw(object, nullptr);
    } else if (i % 100 == 5) {
      result = CallMethod(object, OpenHelpPageId, huge).Result;  // seldom: each is 128 KiB
    } else {
      result = CallMethod(object, OpenHelpPageId, names[static_cast<size_t>(i) % names.size()])
                   .Result;
    }
    if (result != S_OK && failures++ == 0)
      firstFailure = L"call " + std::to_wstring(i) + L": " + std::to_wstring(result);
    if (i == 999) {
      Sleep(1000);  // let the loads that are under way settle before the reading
      afterFirstThousand = viewer.WorkingSet();
    }
  }
  Sleep(1000);
  const SIZE_T atEnd = viewer.WorkingSet();
  std::printf("%d calls, %d refused; working set %.1f MB after 1,000, %.1f MB after %d\n", Calls,
              failures, afterFirstThousand / 1048576.0, atEnd / 1048576.0, Calls);
  EXPECT_EQ(failures, 0) << Narrow(firstFailure);
  ASSERT_TRUE(viewer.Process().Running());
  EXPECT_LE(atEnd, afterFirstThousand + afterFirstThousand / 10)
      << "working set after 1,000 calls " << afterFirstThousand << ", after " << Calls << " "
      << atEnd;

  // Still the same viewer, doing its job.
  EXPECT_EQ(CallMethod(object, OpenHelpPageId, std::wstring(L"final")).Result, S_OK);
  EXPECT_TRUE(viewer.WaitForStatus(base + L"index.html?final.htm")) << Narrow(viewer.StatusText());
  ASSERT_TRUE(viewer.Close());
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
}

// Without its runtime the viewer stops in the error box of its first showing: a nested
// message loop that still serves remote calls.
TEST(HostileRemoteCalls, CloseHelpWhileTheErrorBoxIsOpenEndsTheViewer) {
  TempDir folder;
  const std::wstring copy = folder.File(L"TamsaHelpViewer.exe");
  ASSERT_TRUE(CopyFileW(ViewerProgram().c_str(), copy.c_str(), FALSE));
  const std::wstring uid = UniqueUid(L"errorbox");
  TViewer viewer(uid, ViewerArguments(uid, L"http://127.0.0.1:1/help/"), copy);
  IDispatch* object = viewer.Object();
  ASSERT_NE(object, nullptr);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = viewer.ErrorBox()) != nullptr; }));
  EXPECT_NE(DialogText(box), L"");

  EXPECT_EQ(CallMethod(object, OpenHelpId, 1).Result, S_OK);
  EXPECT_EQ(CallMethod(object, OpenHelpPageId, std::wstring(L"during-the-box")).Result, S_OK);
  ASSERT_TRUE(viewer.Close()) << "still running with its error box";
  EXPECT_FALSE(Crashed(viewer.Process().ExitCode())) << std::hex << viewer.Process().ExitCode();
  EXPECT_EQ(FindHelpViewer(uid), nullptr);
}

TEST(HostileRemoteCalls, CloseHelpWhileThePageIsLoadingEndsTheViewer) {
  TestHttpServer server;
  TestHttpServer::Response held;
  held.Body = "<html><body>late</body></html>";
  held.Hold = true;
  server.Serve("/help/", held);
  const std::wstring base = server.Url("/help/");
  const std::wstring uid = UniqueUid(L"loading");
  TViewer viewer(uid, ViewerArguments(uid, base));
  ASSERT_NE(viewer.Object(), nullptr);
  ASSERT_TRUE(server.WaitForRequest("/help/", std::chrono::seconds(60)));
  EXPECT_EQ(viewer.StatusText(), L"Loading...");
  EXPECT_TRUE(viewer.Close());
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
  server.ReleaseHeld();
}

TEST(HostileRemoteCalls, ClientsKilledInTheMiddleOfTheirCallsLeaveTheViewerUnaffected) {
  TestHttpServer server;
  const std::wstring base = ServeHelpSite(server);
  const std::wstring uid = UniqueUid(L"killed");
  TViewer viewer(uid, ViewerArguments(uid, base));
  ASSERT_TRUE(viewer.WaitForStatus(base));
  for (int round = 0; round < 3; ++round) {
    TempDir folder;
    const std::wstring progress = folder.File(L"calls");
    TestProcess client(BinDir() + L"\\stress_client.exe", Quoted(uid) + L" " + Quoted(progress));
    // Killed at a different depth each round: after tens, then hundreds of calls.
    const size_t calls = 20u + 150u * static_cast<size_t>(round);
    ASSERT_TRUE(WaitUntil([&] { return ReadFileBytes(progress).size() >= calls; },
                          std::chrono::seconds(60)));
    client.Kill();
    EXPECT_EQ(client.ExitCode(), 99u);  // it was killed, it did not finish
    ASSERT_NE(viewer.Object(), nullptr);
    EXPECT_EQ(CallMethod(viewer.Object(), OpenHelpId, round).Result, S_OK);
  }
  const std::wstring page = L"after-the-clients";
  EXPECT_EQ(CallMethod(viewer.Object(), OpenHelpPageId, page).Result, S_OK);
  EXPECT_TRUE(viewer.WaitForStatus(base + L"index.html?" + page + L".htm"));
  ASSERT_TRUE(viewer.Close());
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
}
