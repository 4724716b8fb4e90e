// Pages built to make the runtime load without end: 10,000 inner frames on one page, and a
// frameset that loads itself twice on every level. Shown in the real viewer, they must stay
// within the frame bounds (the server's log is the witness), keep the viewer's threads and
// memory small, and leave it answering remote calls and ending promptly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/stress/StressSupport.h"
#include "tests/support/RotClient.h"

namespace {

std::string FrameBomb(int frames) {
  std::string body = "<html><body><h1>Many frames</h1>";
  for (int i = 0; i < frames; ++i)
    body += "<iframe width=\"40\" height=\"20\" src=\"f.html?" + std::to_string(i) + "\"></iframe>";
  return body + "<p id=\"after\">The page goes on below the frames.</p></body></html>";
}

// Each level shows the page itself twice: once as it is, once with a fragment.
const char SelfLoadingFrameset[] =
    "<html><frameset cols=\"50%,50%\"><frame src=\"index.html?frameset.htm\">"
    "<frame src=\"index.html?frameset.htm#again\"></frameset></html>";

size_t CountRequests(const TestHttpServer& server, const std::string& prefix) {
  size_t count = 0;
  for (const auto& request : server.Requests()) count += request.Target.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

struct TFigures {
  size_t Requests = 0;
  int PeakThreads = 0;
  SIZE_T PeakMemory = 0;
  DWORD SlowestCall = 0;
  DWORD OpenOver = 0;  // OpenHelpPage over the page shown
  DWORD Close = 0;
};

DWORD Timed(const std::function<HRESULT()>& call, HRESULT& result) {
  const ULONGLONG start = GetTickCount64();
  result = call();
  return static_cast<DWORD>(GetTickCount64() - start);
}

// Opens the page in a running viewer, watches it for some seconds while calling it now and
// then, opens another page over it and closes the viewer.
TFigures Show(const std::wstring& page, const std::string& requestPrefix, TestHttpServer& server) {
  const std::wstring base = ServeHelpSite(server);
  const std::wstring uid = UniqueUid(L"frames");
  TViewer viewer(uid, ViewerArguments(uid, base));
  TFigures figures;
  EXPECT_TRUE(viewer.WaitForStatus(base));
  IDispatch* object = viewer.Object();
  EXPECT_NE(object, nullptr);
  if (!object) return figures;

  HRESULT result = S_OK;
  const auto call = [&](const std::function<HRESULT()>& remote) {
    figures.SlowestCall = std::max(figures.SlowestCall, Timed(remote, result));
    EXPECT_EQ(result, S_OK);
  };
  call([&] { return CallMethod(object, OpenHelpPageId, page).Result; });
  const ULONGLONG end = GetTickCount64() + 6000;
  for (int tick = 0; GetTickCount64() < end; ++tick) {
    Sleep(100);
    figures.PeakThreads = std::max(figures.PeakThreads, viewer.ThreadCount());
    if (tick % 5 == 0) call([&] { return CallMethod(object, OpenHelpId, tick).Result; });
    if (tick % 10 == 0) {
      EXPECT_NE(viewer.StatusText(), L"") << "the status line cannot be read";
    }
  }
  figures.Requests = CountRequests(server, requestPrefix);
  // Opening a page stops the whole frame tree first; the new page then gets its connection.
  figures.OpenOver = Timed([&] { return CallMethod(object, OpenHelpPageId, std::wstring(L"after")).Result; }, result);
  EXPECT_EQ(result, S_OK);
  figures.SlowestCall = std::max(figures.SlowestCall, figures.OpenOver);
  EXPECT_TRUE(viewer.WaitForStatus(base + L"index.html?after.htm")) << Narrow(viewer.StatusText());
  figures.PeakThreads = std::max(figures.PeakThreads, viewer.ThreadCount());
  figures.PeakMemory = viewer.PeakWorkingSet();
  const ULONGLONG closing = GetTickCount64();
  EXPECT_TRUE(viewer.Close(20000));
  figures.Close = static_cast<DWORD>(GetTickCount64() - closing);
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
  std::printf("%s: %zu requests in 6 s, peak %d threads, peak working set %.1f MB, slowest remote call "
              "%lu ms, OpenHelpPage over it %lu ms, CloseHelp to exit %lu ms\n",
              Narrow(page).c_str(), figures.Requests, figures.PeakThreads, figures.PeakMemory / 1048576.0,
              figures.SlowestCall, figures.OpenOver, figures.Close);
  return figures;
}

// A frame tree holds 1,000 frames, the page's own among them; the viewer has a handful of
// threads of its own beside the fetcher's bounded share.
constexpr size_t MaxInnerFrames = 999;
constexpr int MaxThreads = 48;
constexpr SIZE_T MaxMemory = 256u << 20;

}  // namespace

TEST(FrameBombs, TenThousandInnerFramesLoadAThousandAndLeaveTheViewerResponsive) {
  // The frames answer at once, or never: then six connections stay open to the host and
  // the stop must not wait for them.
  for (const bool answered : {true, false}) {
    TestHttpServer server;
    TestHttpServer::Response bomb;
    bomb.Body = FrameBomb(10000);
    server.Serve("/help/index.html?bomb.htm", bomb);
    TestHttpServer::Response inner;
    inner.Body = "<html><body>f</body></html>";
    inner.Hold = !answered;
    server.Serve("/help/f.html", inner);

    const TFigures figures = Show(L"bomb", "/help/f.html", server);
    if (answered) {
      EXPECT_GT(figures.Requests, 0u);
      EXPECT_LE(figures.Requests, MaxInnerFrames);
    } else {
      EXPECT_EQ(figures.Requests, 6u) << "connections open at once to one host";
    }
    EXPECT_LE(figures.PeakThreads, MaxThreads);
    EXPECT_LE(figures.PeakMemory, MaxMemory);
    EXPECT_LE(figures.SlowestCall, 1000u);
    EXPECT_LE(figures.Close, 2000u);
    server.ReleaseHeld();
  }
}

TEST(FrameBombs, SelfLoadingFramesetIsFetchedOnceAndLeavesTheViewerResponsive) {
  TestHttpServer server;
  TestHttpServer::Response frameset;
  frameset.Body = SelfLoadingFrameset;
  server.Serve("/help/index.html?frameset.htm", frameset);

  const TFigures figures = Show(L"frameset", "/help/index.html?frameset.htm", server);
  EXPECT_EQ(figures.Requests, 1u) << "a frame whose address is its ancestor's was loaded";
  EXPECT_LE(figures.PeakThreads, MaxThreads);
  EXPECT_LE(figures.PeakMemory, MaxMemory);
  EXPECT_LE(figures.SlowestCall, 1000u);
  EXPECT_LE(figures.Close, 2000u);
}
