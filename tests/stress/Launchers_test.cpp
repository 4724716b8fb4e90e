// Many launchers at once: the program still ends within two seconds of being closed while
// some of them wait for the programs they started, and the viewer hands 64 addresses out
// at once without losing one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "tests/stress/StressSupport.h"
#include "tests/support/RotClient.h"

TEST(Launchers, SixtyFourAtOnceAndTheProgramEndsWithinTwoSecondsWhileSixteenWait) {
  TempDir folder;
  const std::wstring release = folder.File(L"release");
  DWORD slowest = 0;
  // Several rounds: a launcher waking in the program's last moments is a matter of timing.
  for (int round = 0; round < 5; ++round) {
    const std::wstring ready = folder.File(L"ready" + std::to_wstring(round));
    TestProcess host(BinDir() + L"\\launcher_host.exe",
                     Quoted(BinDir() + L"\\launch_target.exe") + L" " + Quoted(release) + L" " +
                         Quoted(ready));
    ASSERT_TRUE(WaitUntil([&] { return !ReadFileBytes(ready).empty(); },
                          std::chrono::seconds(60)))
        << "round " << round << ": the quick launchers did not all come back";
    std::istringstream report(ReadFileBytes(ready));
    UINT_PTR window = 0;
    int succeeded = 0, failed = 0;
    report >> window >> succeeded >> failed;
    EXPECT_EQ(succeeded, 48) << "round " << round;
    EXPECT_EQ(failed, 0) << "round " << round;

    const DWORD closed = GetTickCount();
    PostMessageW(reinterpret_cast<HWND>(window), WM_CLOSE, 0, 0);
    const bool ended = host.WaitForExit(2000);
    const DWORD took = GetTickCount() - closed;
    slowest = std::max(slowest, took);
    EXPECT_TRUE(ended) << "round " << round << ": still running 2 s after the close";
    ASSERT_TRUE(host.WaitForExit(20000));
    EXPECT_EQ(host.ExitCode(), 0u) << "round " << round << " ended after " << took
                                   << " ms with exit code 0x" << std::hex << host.ExitCode();
  }
  WriteFileBytes(release, "go");  // the waiting targets end
  std::printf("5 rounds of 64 launchers: the program ended at most %lu ms after the close\n",
              static_cast<unsigned long>(slowest));
}

TEST(Launchers, TheViewerHandsSixtyFourAddressesOutAtOnceAndStillEndsWithinTwoSeconds) {
  TempDir folder;
  const std::wstring log = folder.File(L"recorded.log");
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.c_str());
  TestHttpServer server;
  // Inner frames on PDF documents elsewhere: each navigation is cancelled and handed out.
  std::string page = "<html><body><h1>Many documents</h1>";
  std::set<std::wstring> expected;
  for (int i = 0; i < 64; ++i) {
    const std::string target = "/docs/manual" + std::to_string(i) + ".pdf";
    page += "<iframe src=\"" + target + "\"></iframe>";
    expected.insert(server.Url(target));
  }
  TestHttpServer::Response start;
  start.Body = page + "</body></html>";
  server.Serve("/help/", start);
  const std::wstring base = server.Url("/help/");
  const std::wstring uid = UniqueUid(L"handoffs");
  TViewer viewer(uid, ViewerArguments(uid, base));
  ASSERT_TRUE(viewer.WaitForStatus(base));
  ASSERT_NE(viewer.Object(), nullptr);
  // The frames come one by one after the page; each is asked about as its window appears.
  HWND window = viewer.WaitForMainWindow();
  ASSERT_TRUE(WaitUntil([&] {
    size_t frames = 0;
    for (HWND child : ChildWindows(window)) frames += ClassName(child) == L"TamsaBrowserView" ? 1 : 0;
    return frames >= 1 + expected.size();
  }));

  EXPECT_TRUE(viewer.Close(2000)) << "still running 2 s after CloseHelp";
  EXPECT_EQ(viewer.Process().ExitCode(), 0u) << std::hex << viewer.Process().ExitCode();

  // The recorders run on after the viewer: the ten addresses the hand-off ration lets out
  // in ten seconds arrive once each, none is lost; the rest were refused.
  std::multiset<std::wstring> recorded;
  WaitUntil([&] {
    std::wistringstream lines(ReadFileUtf8(log));
    recorded.clear();
    for (std::wstring line; std::getline(lines, line);) recorded.insert(line);
    return recorded.size() >= 10;
  }, std::chrono::seconds(60));
  for (const std::wstring& address : recorded)
    EXPECT_EQ(expected.count(address), 1u) << Narrow(address);
  EXPECT_EQ(std::set<std::wstring>(recorded.begin(), recorded.end()).size(), recorded.size());
  EXPECT_EQ(recorded.size(), 10u);
  std::printf("%zu of %zu addresses handed out\n", recorded.size(), expected.size());
  for (const auto& request : server.Requests())
    EXPECT_EQ(request.Target.find("/docs/"), std::string::npos) << request.Target;
}
