// Windows sign-on decisions through the real fetcher. A loopback stand-in proxy (the prefix's
// fixed proxy) answers for named hosts with the challenges of each case and records what
// comes back: which challenges are answered, for which hosts (the zone map makes one an
// intranet host and one a trusted one), and that Basic and Digest never are, the server's
// 401 page being shown instead. Without a domain Wine cannot make the Negotiate or NTLM token:
// it sends the answered request again without one, so here an answer shows as the request
// asked again; on Windows the second request carries the token.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/HttpServer.h"
#include "base/Text.h"
#include "tests/support/Platform.h"
#include "tests/unit/runtime/FetchHarness.h"
#include "tests/unit/runtime/InternetSettings.h"

namespace {
TestHttpServer::Response Challenge(int status, const std::string& header, const std::string& scheme) {
  TestHttpServer::Response response;
  response.Status = status;
  response.ContentType = "text/plain";
  response.Body = "sign on first";
  response.Headers = {{header, scheme}};
  return response;
}

std::vector<TestHttpServer::Request> AskedFor(const TestHttpServer& proxy, const std::string& path) {
  std::vector<TestHttpServer::Request> found;
  for (const auto& request : proxy.Requests())
    if (request.Target.size() >= path.size() && request.Target.compare(request.Target.size() - path.size(), path.size(), path) == 0)
      found.push_back(request);
  return found;
}
}  // namespace

TEST(RuntimeSignOn, OnlyNegotiateAndNtlmAreAnsweredAndOnlyWhereTheZoneAllows) {
  struct Case {
    std::string Host, Path, Scheme;
    bool Answered;
  };
  const std::vector<Case> cases = {
      {"helpserver", "/negotiate", "Negotiate", true},                 // intranet by the zone map
      {"helpserver", "/ntlm", "NTLM", true},
      {"helpserver", "/basic", "Basic realm=\"help\"", false},         // would need a prompt
      {"helpserver", "/digest", "Digest realm=\"help\", nonce=\"1\"", false},
      {"help.example.com", "/internet", "Negotiate", false},           // internet zone
      {"trusted.example.com", "/trusted-plain", "Negotiate", false},   // trusted, yet plain HTTP
  };
  TestHttpServer proxy;
  for (const Case& item : cases)
    for (const std::string port : {"", ":80"})
      proxy.Serve("http://" + item.Host + port + item.Path, Challenge(401, "WWW-Authenticate", item.Scheme));
  InternetSettings settings;
  settings.SetProxy({.Server = "127.0.0.1:" + std::to_string(proxy.Port())});
  settings.SetZone(L"helpserver", L"http", 1);
  settings.SetZone(L"example.com\\trusted", L"http", 2);
  FetchHarness fetcher;

  for (const Case& item : cases) {
    const TFetchResult answer = fetcher.Get(Utf8ToWide("http://" + item.Host + item.Path));
    EXPECT_EQ(answer.Status, 401u) << item.Path;
    EXPECT_EQ(answer.Body, "sign on first") << item.Path;
    const auto asked = AskedFor(proxy, item.Path);
    ASSERT_FALSE(asked.empty()) << item.Path;
    EXPECT_EQ(asked.size() > 1, item.Answered) << item.Path << " asked " << asked.size();
    // Nothing is offered before the server asks.
    EXPECT_EQ(asked.front().Header("Authorization"), "") << item.Path;
  }
}

TEST(RuntimeSignOn, TheSystemsProxyIsAnsweredWhenItAsks) {
  TestHttpServer proxy;
  for (const std::string port : {"", ":80"}) {
    proxy.Serve("http://help.example.com" + port + "/negotiate", Challenge(407, "Proxy-Authenticate", "Negotiate"));
    proxy.Serve("http://help.example.com" + port + "/basic", Challenge(407, "Proxy-Authenticate", "Basic realm=\"proxy\""));
  }
  InternetSettings settings;
  settings.SetProxy({.Server = "127.0.0.1:" + std::to_string(proxy.Port())});
  FetchHarness fetcher;

  EXPECT_EQ(fetcher.Get(L"http://help.example.com/negotiate").Status, 407u);
  EXPECT_EQ(fetcher.Get(L"http://help.example.com/basic").Status, 407u);
  EXPECT_GT(AskedFor(proxy, "/negotiate").size(), 1u);
  EXPECT_EQ(AskedFor(proxy, "/basic").size(), 1u);
}
