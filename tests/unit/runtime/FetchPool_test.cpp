// The fetcher's connection pool, through the real runtime: pages whose frames point at
// servers that hold every answer, so that what each server has been asked for shows how many
// connections were open at once, which waited, and that a stop gives them all back.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/HttpServer.h"
#include "tests/support/Platform.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

TestHttpServer::Response Held() {
  TestHttpServer::Response response = Html("<p>held</p>");
  response.Hold = true;
  return response;
}

// An iframe for each address, in this order.
TestHttpServer::Response FramesPage(const std::vector<std::wstring>& sources) {
  std::string body;
  for (const std::wstring& source : sources) body += "<iframe src=\"" + Narrow(source) + "\"></iframe>";
  return Html(body);
}

std::vector<std::wstring> Addresses(const TestHttpServer& server, const std::string& path, int count) {
  std::vector<std::wstring> addresses;
  for (int i = 0; i < count; ++i) addresses.push_back(server.Url(path + "?" + std::to_string(i)));
  return addresses;
}

std::vector<std::wstring> Joined(std::vector<std::vector<std::wstring>> parts) {
  std::vector<std::wstring> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}
}  // namespace

TEST(RuntimeFetchPool, SixConnectionsToAHostTheOthersWaitTheirTurnInOrder) {
  TestHttpServer site;
  site.Serve("/held.html", Held());
  site.Serve("/page.html", FramesPage(Addresses(site, "/held.html", 10)));
  RecordingClient client;
  TestBrowser browser(client);

  ASSERT_TRUE(browser.LoadAndWait(site.Url("/page.html")));
  ASSERT_TRUE(Pump([&] { return site.Requests().size() == 7; }));
  PumpFor(700ms);
  std::vector<std::string> first;
  for (const auto& request : site.Requests()) first.push_back(request.Target);
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"/held.html?0", "/held.html?1", "/held.html?2", "/held.html?3",
                                             "/held.html?4", "/held.html?5", "/page.html"}));
  // As answers come, the waiting frames get their connections.
  ASSERT_TRUE(Pump([&] {
    site.ReleaseHeld();
    size_t shown = 0;
    for (const std::wstring& address : Addresses(site, "/held.html", 10))
      shown += FramesShowing(browser.Window(), address);
    return shown == 10;
  }));
  EXPECT_EQ(site.Requests().size(), 11u);
}

TEST(RuntimeFetchPool, AHostAtItsLimitHoldsUpNoOtherHost) {
  TestHttpServer site;
  TestHttpServer busy;
  TestHttpServer other;
  busy.Serve("/held.html", Held());
  other.Serve("/quick.html", Html("<p>quick</p>"));
  site.Serve("/page.html", FramesPage(Joined({Addresses(busy, "/held.html", 20), {other.Url("/quick.html")}})));
  RecordingClient client;
  TestBrowser browser(client);

  ASSERT_TRUE(browser.LoadAndWait(site.Url("/page.html")));
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), other.Url("/quick.html")) == 1; }));
  EXPECT_EQ(busy.Requests().size(), 6u);
  busy.ReleaseHeld();
}

TEST(RuntimeFetchPool, SixteenConnectionsInAllAndAStopGivesThemBack) {
  TestHttpServer site;
  std::vector<std::unique_ptr<TestHttpServer>> hosts;
  std::vector<std::vector<std::wstring>> frames;
  for (int i = 0; i < 4; ++i) {
    hosts.push_back(std::make_unique<TestHttpServer>());
    hosts.back()->Serve("/held.html", Held());
    hosts.back()->Serve("/quick.html", Html("<p>quick</p>"));
    frames.push_back(Addresses(*hosts.back(), "/held.html", 8));
  }
  site.Serve("/page.html", FramesPage(Joined(frames)));
  site.Serve("/after.html", FramesPage({hosts[0]->Url("/quick.html"), hosts[3]->Url("/quick.html")}));
  RecordingClient client;
  TestBrowser browser(client);
  const auto asked = [&] {
    size_t all = 0;
    for (const auto& host : hosts) all += host->Requests().size();
    return all;
  };

  ASSERT_TRUE(browser.LoadAndWait(site.Url("/page.html")));
  ASSERT_TRUE(Pump([&] { return asked() == 16; }));
  PumpFor(700ms);
  EXPECT_EQ(asked(), 16u);
  for (const auto& host : hosts) EXPECT_LE(host->Requests().size(), 6u);

  // The stop ends the open requests and drops the waiting ones: none of them goes out later,
  // and every connection is free again for the next page, though the servers still hold
  // the requests the stop ended.
  Runtime().browser_stop_load(browser.Get());
  PumpFor(700ms);
  EXPECT_EQ(asked(), 16u);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/after.html")));
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), hosts[0]->Url("/quick.html")) == 1 &&
                                FramesShowing(browser.Window(), hosts[3]->Url("/quick.html")) == 1; }));
  for (const auto& host : hosts) host->ReleaseHeld();
}

TEST(RuntimeFetchPool, RequestsServersHoldAfterAStopBoundWhatStartsNext) {
  TestHttpServer site;
  TestHttpServer other;
  std::vector<std::unique_ptr<TestHttpServer>> holding;
  for (int i = 0; i < 3; ++i) {
    holding.push_back(std::make_unique<TestHttpServer>());
    holding.back()->Serve("/held.html", Held());
  }
  other.Serve("/quick.html", Html("<p>quick</p>"));
  // Sixteen frames a page, all of them open at once: six, six and four on three hosts.
  for (const std::string page : {"/one.html", "/two.html"})
    site.Serve(page, FramesPage(Joined({Addresses(*holding[0], "/held.html", 6),
                                        Addresses(*holding[1], "/held.html", 6),
                                        Addresses(*holding[2], "/held.html", 4)})));
  site.Serve("/last.html", FramesPage({other.Url("/quick.html")}));
  RecordingClient client;
  TestBrowser browser(client);
  const auto asked = [&] {
    size_t all = 0;
    for (const auto& host : holding) all += host->Requests().size();
    return all;
  };

  // Each stop leaves sixteen requests that the servers still hold open. Under Wine, WinHTTP
  // keeps such a request (and its thread) until the answer or the time-out comes; with
  // thirty-two of them the fetcher starts nothing new until a server lets some go.
  for (const std::string page : {"/one.html", "/two.html"}) {
    const size_t before = asked();
    ASSERT_TRUE(browser.LoadAndWait(site.Url(page))) << page;
    ASSERT_TRUE(Pump([&] { return asked() == before + 16; })) << page;
    Runtime().browser_stop_load(browser.Get());
  }
  browser.Load(site.Url("/last.html"));
  PumpFor(700ms);
  // Windows closes a cancelled request at once, so there the next page is asked for at once.
  EXPECT_EQ(site.WasAsked("/last.html"), !RunningUnderWine());
  for (const auto& host : holding) host->ReleaseHeld();
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), other.Url("/quick.html")) == 1; }));
}
