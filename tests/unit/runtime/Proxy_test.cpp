// The user's proxy settings through the real fetcher: the test prefix's Internet settings
// point at a loopback server standing in for the proxy, which answers what it is asked for
// and logs it. Pages load through it; hosts on the bypass list, and every host the
// configuration script sends direct, never touch it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/FetchHarness.h"
#include "tests/unit/runtime/InternetSettings.h"

namespace {
TestHttpServer::Response Text(const std::string& body) {
  TestHttpServer::Response response;
  response.ContentType = "text/plain";
  response.Body = body;
  return response;
}

// The proxy answers for an address on port 80 as it is asked for it: Windows leaves the
// default port out of the request line, Wine writes it.
void ServeAt(TestHttpServer& proxy, const std::string& host, const std::string& path,
             const TestHttpServer::Response& response) {
  proxy.Serve("http://" + host + path, response);
  proxy.Serve("http://" + host + ":80" + path, response);
}

std::string HostPort(const TestHttpServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }

}  // namespace

TEST(RuntimeProxy, AFixedProxyCarriesWhatItsBypassListDoesNotName) {
  TestHttpServer proxy;
  TestHttpServer site;                    // 127.0.0.1, on the bypass list
  TestHttpServer other("127.0.0.2");      // not on it
  ServeAt(proxy, "help.example.com", "/page.html", Text("through the proxy"));
  proxy.Serve(Narrow(other.Url("/page.html")), Text("other, through the proxy"));
  site.Serve("/page.html", Text("direct"));
  InternetSettings settings;
  settings.SetProxy({.Server = HostPort(proxy), .Bypass = "127.0.0.1;<local>"});
  FetchHarness fetcher;

  EXPECT_EQ(fetcher.Get(L"http://help.example.com/page.html").Body, "through the proxy");
  EXPECT_EQ(fetcher.Get(other.Url("/page.html")).Body, "other, through the proxy");
  EXPECT_EQ(fetcher.Get(site.Url("/page.html")).Body, "direct");
  // <local>: a name without a dot is an intranet host, reached directly (here it is no host
  // at all, so the fetch fails without the proxy hearing of it).
  EXPECT_TRUE(fetcher.Get(L"http://helpserver/page.html").Failed);

  EXPECT_EQ(proxy.Requests().size(), 2u);
  EXPECT_EQ(other.Requests().size(), 0u);
  EXPECT_EQ(site.Requests().size(), 1u);
  EXPECT_EQ(proxy.Requests()[0].Header("Host"), "help.example.com");
}

TEST(RuntimeProxy, TheConfigurationScriptNamesTheProxyForEachHost) {
  TestHttpServer proxy;
  TestHttpServer site;
  TestHttpServer scripts;
  ServeAt(proxy, "help.example.com", "/a.html", Text("a through the proxy"));
  ServeAt(proxy, "help.example.com", "/b.html", Text("b through the proxy"));
  site.Serve("/page.html", Text("direct"));
  TestHttpServer::Response script;
  script.ContentType = "application/x-ns-proxy-autoconfig";
  script.Body = "function FindProxyForURL(url, host) {\n"
                "  if (host == \"help.example.com\") return \"PROXY " + HostPort(proxy) + "\";\n"
                "  return \"DIRECT\";\n}\n";
  scripts.Serve("/proxy.pac", script);
  InternetSettings settings;
  settings.SetProxy({.Script = Narrow(scripts.Url("/proxy.pac"))});
  FetchHarness fetcher;

  EXPECT_EQ(fetcher.Get(L"http://help.example.com/a.html").Body, "a through the proxy");
  EXPECT_EQ(fetcher.Get(L"http://help.example.com/b.html").Body, "b through the proxy");
  EXPECT_EQ(fetcher.Get(site.Url("/page.html")).Body, "direct");
  EXPECT_EQ(fetcher.Get(site.Url("/page.html?again")).Status, 200u);

  EXPECT_EQ(proxy.Requests().size(), 2u);
  EXPECT_EQ(site.Requests().size(), 2u);
  EXPECT_TRUE(scripts.WasAsked("/proxy.pac"));
}

// The loopback address goes direct without asking, as the system sends it, even where the
// configuration script names a proxy for every host; another address of the loopback range does not.
TEST(RuntimeProxy, TheLoopbackAddressGoesDirectWhateverTheScriptSays) {
  TestHttpServer proxy;
  TestHttpServer site;                // 127.0.0.1
  TestHttpServer other("127.0.0.2");
  TestHttpServer scripts;
  site.Serve("/page.html", Text("direct"));
  proxy.Serve(Narrow(other.Url("/page.html")), Text("other, through the proxy"));
  TestHttpServer::Response script;
  script.ContentType = "application/x-ns-proxy-autoconfig";
  script.Body = "function FindProxyForURL(url, host) { return \"PROXY " + HostPort(proxy) + "\"; }\n";
  scripts.Serve("/proxy.pac", script);
  InternetSettings settings;
  settings.SetProxy({.Script = Narrow(scripts.Url("/proxy.pac"))});
  FetchHarness fetcher;

  EXPECT_EQ(fetcher.Get(site.Url("/page.html")).Body, "direct");
  EXPECT_EQ(fetcher.Get(other.Url("/page.html")).Body, "other, through the proxy");
  EXPECT_EQ(site.Requests().size(), 1u);
  EXPECT_EQ(other.Requests().size(), 0u);
}

TEST(RuntimeProxy, WithNoSettingsEverythingGoesDirect) {
  TestHttpServer site;
  site.Serve("/page.html", Text("direct"));
  InternetSettings settings;
  settings.SetProxy({});
  FetchHarness fetcher;
  EXPECT_EQ(fetcher.Get(site.Url("/page.html")).Body, "direct");
}
