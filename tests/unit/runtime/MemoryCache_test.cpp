// The in-memory HTTP cache through the real fetcher, judged by what a loopback server was
// asked: fresh answers are served from memory, no-store and stale ones are fetched again,
// stale ones with a validator are revalidated (a 304 shows what is kept), history navigation
// takes what is kept however old, and the least recently used answers leave a full cache.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HttpServer.h"
#include "tests/unit/runtime/FetchHarness.h"

namespace {
TestHttpServer::Response Page(const std::string& body, std::vector<std::pair<std::string, std::string>> headers) {
  TestHttpServer::Response response;
  response.Body = body;
  response.Headers = std::move(headers);
  return response;
}

size_t Asked(const TestHttpServer& server, const std::string& target) {
  size_t count = 0;
  for (const auto& request : server.Requests()) count += request.Target == target;
  return count;
}

// An HTTP date this many seconds from now.
std::string HttpDate(int fromNow) {
  FILETIME file{};
  GetSystemTimeAsFileTime(&file);
  ULARGE_INTEGER value{{file.dwLowDateTime, file.dwHighDateTime}};
  value.QuadPart += static_cast<long long>(fromNow) * 10000000ll;
  file = {value.LowPart, value.HighPart};
  SYSTEMTIME time{};
  FileTimeToSystemTime(&file, &time);
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[64];
  snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[time.wDayOfWeek], time.wDay,
           months[time.wMonth - 1], time.wYear, time.wHour, time.wMinute, time.wSecond);
  return text;
}
}  // namespace

TEST(RuntimeMemoryCache, FreshnessDecidesWhatTheServerIsAskedAgain) {
  struct Case {
    const char* Target;
    std::vector<std::pair<std::string, std::string>> Headers;
    size_t Asked;  // after three visits
  };
  const std::vector<Case> cases = {
      {"/max-age", {{"Cache-Control", "public, max-age=600"}}, 1},
      {"/expires", {{"Expires", HttpDate(600)}, {"Date", HttpDate(0)}}, 1},
      {"/expired", {{"Expires", HttpDate(-600)}, {"Date", HttpDate(0)}}, 3},
      {"/bad-expires", {{"Expires", "0"}}, 3},
      {"/old-enough", {{"Cache-Control", "max-age=600"}, {"Age", "900"}}, 3},
      {"/heuristic", {{"Last-Modified", HttpDate(-10 * 24 * 3600)}, {"Date", HttpDate(0)}}, 1},
      {"/no-store", {{"Cache-Control", "no-store, max-age=600"}}, 3},
      {"/no-cache", {{"Cache-Control", "no-cache, max-age=600"}}, 3},
      {"/pragma", {{"Pragma", "no-cache"}, {"Expires", HttpDate(600)}}, 3},
      {"/vary-star", {{"Cache-Control", "max-age=600"}, {"Vary", "*"}}, 3},
      {"/nothing", {}, 3},
  };
  TestHttpServer server;
  for (const Case& item : cases) server.Serve(item.Target, Page(item.Target, item.Headers));
  FetchHarness fetcher;

  for (const Case& item : cases) {
    for (int visit = 0; visit < 3; ++visit) {
      const TFetchResult answer = fetcher.Get(server.Url(item.Target));
      EXPECT_EQ(answer.Status, 200u) << item.Target;
      EXPECT_EQ(answer.Body, item.Target) << item.Target;
    }
    EXPECT_EQ(Asked(server, item.Target), item.Asked) << item.Target;
  }
}

TEST(RuntimeMemoryCache, AStaleAnswerIsRevalidatedAndA304ShowsWhatIsKept) {
  TestHttpServer server;
  server.Serve("/etag", Page("first", {{"ETag", "\"v1\""}, {"Cache-Control", "no-cache"}}));
  server.Serve("/modified", Page("first", {{"Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT"}, {"Cache-Control", "max-age=0"}}));
  FetchHarness fetcher;
  fetcher.Get(server.Url("/etag"));
  fetcher.Get(server.Url("/modified"));

  TestHttpServer::Response notModified;
  notModified.Status = 304;
  notModified.Headers = {{"Cache-Control", "max-age=600"}};
  server.Serve("/etag", notModified);
  server.Serve("/modified", notModified);
  for (const char* target : {"/etag", "/modified"}) {
    const TFetchResult answer = fetcher.Get(server.Url(target));
    EXPECT_EQ(answer.Status, 200u) << target;
    EXPECT_EQ(answer.Body, "first") << target;
    // The 304 made it fresh again: the next visit is served from memory.
    fetcher.Get(server.Url(target));
    EXPECT_EQ(Asked(server, target), 2u) << target;
  }
  const auto requests = server.Requests();
  EXPECT_EQ(requests[2].Header("If-None-Match"), "\"v1\"");
  EXPECT_EQ(requests[3].Header("If-Modified-Since"), "Mon, 01 Jan 2024 00:00:00 GMT");

  // A changed page answers the revalidation in full and replaces what was kept; a reload
  // asks again even while fresh.
  server.Serve("/etag", Page("second", {{"ETag", "\"v2\""}, {"Cache-Control", "max-age=600"}}));
  EXPECT_EQ(fetcher.Get(server.Url("/etag"), TCacheUse::Reload).Body, "second");
  EXPECT_EQ(fetcher.Get(server.Url("/etag")).Body, "second");
  EXPECT_EQ(Asked(server, "/etag"), 3u);
}

TEST(RuntimeMemoryCache, HistoryNavigationShowsWhatIsKeptHoweverOld) {
  TestHttpServer server;
  server.Serve("/page", Page("kept", {}));
  server.Serve("/private", Page("never kept", {{"Cache-Control", "no-store"}}));
  FetchHarness fetcher;
  fetcher.Get(server.Url("/page"));
  fetcher.Get(server.Url("/private"));

  EXPECT_EQ(fetcher.Get(server.Url("/page#part"), TCacheUse::History).Body, "kept");
  EXPECT_EQ(fetcher.Get(server.Url("/private"), TCacheUse::History).Body, "never kept");
  EXPECT_EQ(Asked(server, "/page"), 1u);
  EXPECT_EQ(Asked(server, "/private"), 2u);
}

TEST(RuntimeMemoryCache, AFullCacheLetsTheLeastRecentlyUsedGo) {
  // Eleven answers of 3 MB: more than the 32 MB the cache holds.
  TestHttpServer server;
  for (int i = 0; i < 11; ++i)
    server.Serve("/big" + std::to_string(i), Page(std::string(3u << 20, static_cast<char>('a' + i)),
                                                   {{"Cache-Control", "max-age=600"}}));
  TestHttpServer::Response huge = Page(std::string(TFetcher::MaxBody / 8, 'h'), {{"Cache-Control", "max-age=600"}});
  server.Serve("/huge", huge);
  FetchHarness fetcher;
  for (int i = 0; i < 10; ++i) fetcher.Get(server.Url("/big" + std::to_string(i)));
  fetcher.Get(server.Url("/big0"));  // used again: now /big1 is the oldest
  fetcher.Get(server.Url("/big10"));

  fetcher.Get(server.Url("/big0"));
  fetcher.Get(server.Url("/big1"));
  EXPECT_EQ(Asked(server, "/big0"), 1u);
  EXPECT_EQ(Asked(server, "/big1"), 2u);
  EXPECT_EQ(Asked(server, "/big10"), 1u);
  // One answer larger than an eighth of the cache is not kept at all.
  fetcher.Get(server.Url("/huge"));
  fetcher.Get(server.Url("/huge"));
  EXPECT_EQ(Asked(server, "/huge"), 2u);
}

TEST(RuntimeMemoryCache, OnlyGetIsKeptAndARequestThatChangesTheAddressMakesItStale) {
  TestHttpServer server;
  server.Serve("/item", Page("item", {{"Cache-Control", "max-age=3600"}}));
  FetchHarness harness;
  const std::wstring url = server.Url("/item");
  TFetchRequest post;
  post.Method = L"POST";
  post.Body = "x=1";
  post.Headers = {{L"Content-Type", L"application/x-www-form-urlencoded"}};
  TFetchRequest head;
  head.Method = L"HEAD";

  EXPECT_EQ(harness.Get(url).Body, "item");
  EXPECT_EQ(harness.Get(url, TCacheUse::Normal, std::chrono::seconds(30), head).Status, 200u);  // asked, not kept
  EXPECT_EQ(harness.Get(url).Body, "item");                                                      // still the GET's
  EXPECT_EQ(Asked(server, "/item"), 2u);
  // A POST goes to the server every time, and what was kept for the address goes.
  for (int i = 0; i < 2; ++i) harness.Get(url, TCacheUse::Normal, std::chrono::seconds(30), post);
  EXPECT_EQ(harness.Get(url).Body, "item");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[1].Method, "HEAD");
  EXPECT_EQ(requests[2].Method, "POST");
  EXPECT_EQ(requests[2].Body, "x=1");
  EXPECT_EQ(requests[3].Method, "POST");
  EXPECT_EQ(requests[4].Method, "GET");
}
