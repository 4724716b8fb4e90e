// The viewer with a help page whose script never ends: the application's calls are still
// answered soon, and CloseHelp still ends the viewer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/RotClient.h"
#include "tests/support/ViewerProcess.h"

namespace {
using Clock = std::chrono::steady_clock;

std::wstring UniqueUid(const wchar_t* name) { return std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()); }
}  // namespace

TEST(ViewerScripts, RemoteCallsAreAnsweredAndCloseHelpEndsTheViewerWhileAScriptLoops) {
  TestHttpServer server;
  // A loop at once, and again from a timer, so that the script is running when the calls come.
  const std::string loop = "<script>function spin() { for (;;) {} }"
                           "setInterval(spin, 10); spin();</script><p>looping</p>";
  server.Serve("/help/", {.Body = loop});
  server.Serve("/help/index.html?loop.htm", {.Body = loop});
  const std::wstring uid = UniqueUid(L"loop");
  TestViewer viewer(uid + L" " + server.Url("/help/"));
  auto object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(server.WaitForRequest("/help/"));

  auto started = Clock::now();
  EXPECT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"loop")).Result, S_OK);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1000));
  ASSERT_TRUE(server.WaitForRequest("/help/index.html?loop.htm"));

  started = Clock::now();
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  ASSERT_TRUE(viewer.Process().WaitForExit(5000));
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2000));
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
}
