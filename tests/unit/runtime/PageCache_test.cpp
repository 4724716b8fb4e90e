// The in-memory cache as a page sees it, through the real libcef.dll: a page visited again
// within the run, by a link or by Back, comes from memory while it is fresh; one the server
// marks no-store is asked for on every visit.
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
