// The bounds of a page's frame tree, through the real runtime: what the server is asked for
// is the witness of which frames were loaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

TestHttpServer::Response FramesPage(const std::vector<std::string>& sources) {
  std::string body = "<p>frames</p>";
  for (const std::string& source : sources) body += "<iframe src=\"" + source + "\"></iframe>";
  return Html(body + "<p>after the frames</p>");
}

TestHttpServer::Response FramesPage(const std::string& source, int count) {
  std::vector<std::string> sources;
  for (int i = 0; i < count; ++i) sources.push_back(source + "?" + std::to_string(i));
  return FramesPage(sources);
}

size_t Asked(const TestHttpServer& server, const std::string& target) {
  size_t count = 0;
  for (const auto& request : server.Requests())
    count += request.Target.substr(0, request.Target.find('?')) == target ? 1 : 0;
  return count;
}

// Pumps until the server has had no new request for a while.
void Settle(const TestHttpServer& server) {
  size_t seen = server.Requests().size();
  ULONGLONG quietSince = GetTickCount64();
  Pump([&] {
    const size_t now = server.Requests().size();
    if (now != seen) {
      seen = now;
      quietSince = GetTickCount64();
    }
    return GetTickCount64() - quietSince > 700;
  }, 60s);
}
}  // namespace

TEST(RuntimeFrameTree, AFrameShowingAnAncestorsAddressIsNotLoaded) {
  TestHttpServer server;
  // a.html shows itself (with and without a fragment) and a variant of itself, which in turn
  // shows a.html and itself again: only the variant is new.
  server.Serve("/a.html", FramesPage({"a.html", "a.html#part", "a.html?variant", "b.html"}));
  server.Serve("/a.html?variant", FramesPage({"a.html", "a.html?variant#x", "b.html"}));
  server.Serve("/b.html", Html("<p>b</p>"));
  RecordingClient client;
  TestBrowser browser(client);

  ASSERT_TRUE(browser.LoadAndWait(server.Url("/a.html#top")));
  Settle(server);
  std::vector<std::string> targets;
  for (const auto& request : server.Requests()) targets.push_back(request.Target);
  std::sort(targets.begin(), targets.end());
  EXPECT_EQ(targets, (std::vector<std::string>{"/a.html", "/a.html?variant", "/b.html", "/b.html"}));
  // The refused frames were never asked about either; the page around them is shown.
  EXPECT_EQ(client.Events("browse").size(), 4u);
  EXPECT_EQ(WindowText(browser.Window()), server.Url("/a.html#top"));
  EXPECT_TRUE(Pump([&] { return browser.PaintCount() > 0; }));
}

TEST(RuntimeFrameTree, FramesNestSixteenDeepBelowThePage) {
  TestHttpServer server;
  for (int level = 0; level < 30; ++level)
    server.Serve("/level" + std::to_string(level) + ".html",
                 FramesPage({"level" + std::to_string(level + 1) + ".html"}));
  RecordingClient client;
  TestBrowser browser(client);

  ASSERT_TRUE(browser.LoadAndWait(server.Url("/level0.html")));
  Settle(server);
  EXPECT_EQ(server.Requests().size(), 17u);  // the page and 16 levels of frames
  EXPECT_TRUE(server.WasAsked("/level16.html"));
  EXPECT_FALSE(server.WasAsked("/level17.html"));
}

TEST(RuntimeFrameTree, APageTreeHoldsAThousandFramesAndFreesThemForTheNextPage) {
  const struct {
    const char* Name;
    int Outer;  // frames of the page, each showing a page of Inner frames (0: plain pages)
    int Inner;
    size_t Leaves;  // how many plain pages are then fetched
  } cases[] = {
      {"1,200 frames on the page", 1200, 0, 999},
      {"3 frames of 600 each", 3, 600, 996},  // the tree counts the page and the 3 too
  };
  for (const auto& c : cases) {
    TestHttpServer server;
    server.Serve("/many.html", FramesPage(c.Inner ? "middle.html" : "leaf.html", c.Outer));
    server.Serve("/middle.html", FramesPage("leaf.html", c.Inner));
    server.Serve("/leaf.html", Html("<p>leaf</p>"));
    server.Serve("/few.html", FramesPage("next.html", 10));
    server.Serve("/next.html", Html("<p>next</p>"));
    RecordingClient client;
    TestBrowser browser(client);

    ASSERT_TRUE(browser.LoadAndWait(server.Url("/many.html"))) << c.Name;
    Settle(server);
    EXPECT_EQ(Asked(server, "/leaf.html"), c.Leaves) << c.Name;
    EXPECT_LE(ChildWindows(browser.Window()).size(), 999u) << c.Name;
    // Leaving the page gives its frames back.
    ASSERT_TRUE(browser.LoadAndWait(server.Url("/few.html"))) << c.Name;
    Settle(server);
    EXPECT_EQ(Asked(server, "/next.html"), 10u) << c.Name;
    EXPECT_EQ(ChildWindows(browser.Window()).size(), 10u) << c.Name;
  }
}
