// The in-memory cache as a page sees it, through the real libcef.dll: a page visited again
// within the run, by a link or by Back, comes from memory while it is fresh; one the server
// marks no-store is asked for on every visit. Back shows a kept page however old it is; a
// reload asks the server again however fresh.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
void AltKey(HWND window, WPARAM key) { SendMessageW(window, WM_SYSKEYDOWN, key, 1 << 29); }

size_t Asked(const TestHttpServer& server, const std::string& target) {
  size_t count = 0;
  for (const auto& request : server.Requests()) count += request.Target == target;
  return count;
}
}  // namespace

TEST(RuntimePageCache, AFreshPageIsShownFromMemoryAndANoStorePageIsFetchedAgain) {
  TestHttpServer server;
  TestHttpServer::Response kept = Html("<p>kept</p>");
  kept.Headers = {{"Cache-Control", "max-age=600"}};
  server.Serve("/kept.html", kept);
  TestHttpServer::Response never = Html("<p>never kept</p>");
  never.Headers = {{"Cache-Control", "no-store"}};
  server.Serve("/never.html", never);
  RecordingClient client;
  TestBrowser browser(client);

  ASSERT_TRUE(browser.LoadAndWait(server.Url("/kept.html")));
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/never.html")));
  AltKey(browser.Window(), VK_LEFT);
  EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()) == server.Url("/kept.html"); }));
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/never.html")));
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/kept.html")));

  EXPECT_EQ(Asked(server, "/kept.html"), 1u);
  EXPECT_EQ(Asked(server, "/never.html"), 2u);
}

TEST(RuntimePageCache, BackShowsAKeptPageThoughStaleAndAReloadAsksAgainThoughFresh) {
  TestHttpServer server;
  TestHttpServer::Response stale = Html("<p>stale at once</p>");
  stale.Headers = {{"Cache-Control", "max-age=0"}};
  server.Serve("/stale.html", stale);
  TestHttpServer::Response fresh = Html("<p>fresh</p>");
  fresh.Headers = {{"Cache-Control", "max-age=600"}};
  server.Serve("/fresh.html", fresh);
  RecordingClient client;
  TestBrowser browser(client);

  ASSERT_TRUE(browser.LoadAndWait(server.Url("/stale.html")));
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/fresh.html")));
  AltKey(browser.Window(), VK_LEFT);
  EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()) == server.Url("/stale.html"); }));
  EXPECT_EQ(Asked(server, "/stale.html"), 1u) << "Back comes from memory";

  AltKey(browser.Window(), VK_RIGHT);
  EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()) == server.Url("/fresh.html"); }));
  SendMessageW(browser.Window(), WM_KEYDOWN, VK_F5, 0);
  EXPECT_TRUE(Pump([&] { return Asked(server, "/fresh.html") == 2u; })) << "a reload asks again";
}
