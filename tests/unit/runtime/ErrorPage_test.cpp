// The runtime's pages for what it cannot show, against real failures: a closed port, a name
// that does not resolve, a server that answers too late, one that breaks the connection off,
// a redirect loop, an oversized answer, a failed secure connection and binary content. The
// runtime's own objects are hosted in this process (as the box dump hosts them), so that the
// fetcher's time-outs can be shortened for the test and the shown document read.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Text.h"
#include "runtime/ErrorPage.h"
#include "runtime/Fetch.h"
#include "runtime/Frame.h"
#include "runtime/dom/Parser.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/HostedRuntime.h"

namespace {
using namespace std::chrono_literals;

// The text a page's document tree holds.
std::wstring PageText(const std::string& page) { return dom::ParseDocument(Utf8ToWide(page))->TextContent(); }

// A port on this computer that nothing listens on.
int ClosedPort() {
  TestHttpServer gone;
  return gone.Port();
}

TFetchResult Failure(DWORD code) {
  TFetchResult failed;
  failed.Failed = true;
  failed.ErrorCode = code;
  return failed;
}

TestHttpServer::Response Redirect(const std::string& to) {
  return {.Status = 302, .Headers = {{"Location", to}}};
}

}  // namespace

TEST(ErrorPage, EachFailureShowsItsOwnPageAtTheAddressAskedFor) {
  HostedRuntime runtime;
  TestHttpServer server;
  server.Serve("/slow.htm", {.Body = "<p>late</p>", .DelayMs = 4000});
  server.Serve("/reset.htm", {.Reset = true});
  server.Serve("/loop", Redirect("/loop?again"));
  server.Serve("/loop?again", Redirect("/loop"));
  server.Serve("/huge.htm", {.Body = std::string(TFetcher::MaxBody + 1, 'x')});
  server.Serve("/data.bin", {.ContentType = "application/octet-stream", .Body = std::string("\0\x01\xff PK", 6)});
  const int closed = ClosedPort();
  const struct {
    const char* Name;
    std::wstring Url;
    const wchar_t* Heading;
    std::wstring Words;  // the explanation, in part
    // The system's codes the failure may carry, shown with its text: WinHTTP's own, and for a
    // time-out and a reset the socket's, which Wine's WinHTTP passes on. None: no code shown.
    std::vector<DWORD> Codes;
  } cases[] = {
      {"refused", L"http://127.0.0.1:" + std::to_wstring(closed) + L"/page.htm", L"The site refused to connect",
       L"The server at 127.0.0.1 did not accept a connection.", {ERROR_WINHTTP_CANNOT_CONNECT}},
      {"host not found", L"http://no-such-host.invalid/page.htm", L"The site's address was not found",
       L"No server named no-such-host.invalid could be found.", {ERROR_WINHTTP_NAME_NOT_RESOLVED}},
      {"timed out", server.Url("/slow.htm"), L"The site took too long to respond",
       L"The server at 127.0.0.1 did not answer in time.", {ERROR_WINHTTP_TIMEOUT, WSAETIMEDOUT}},
      {"reset", server.Url("/reset.htm"), L"The connection was reset",
       L"The connection to 127.0.0.1 broke off before the page arrived.",
       {ERROR_WINHTTP_CONNECTION_ERROR, WSAECONNRESET}},
      {"redirect loop", server.Url("/loop"), L"The page redirects too often", L"sent this request on too many times",
       {ERROR_WINHTTP_REDIRECT_FAILED}},
      {"too large", server.Url("/huge.htm"), L"The page is too large to show",
       L"The answer from 127.0.0.1 is larger than 64 MB", {}},
      // A server that does not speak TLS: the secure connection cannot be agreed on.
      {"secure connection", L"https://127.0.0.1:" + std::to_wstring(server.Port()) + L"/page.htm",
       L"The secure connection was refused", L"The connection to 127.0.0.1 could not be made secure",
       {ERROR_WINHTTP_SECURE_FAILURE, ERROR_WINHTTP_SECURE_CHANNEL_ERROR}},
      {"binary content", server.Url("/data.bin"), L"This page cannot be shown here",
       L"content of the type application/octet-stream, which cannot be shown here.", {}},
  };
  for (const auto& c : cases) {
    // The page the browser shows, and the address it reports: the one asked for.
    EXPECT_EQ(runtime.Show(c.Url), c.Heading) << c.Name;
    ASSERT_FALSE(runtime.Reports.Addresses.empty());
    EXPECT_EQ(runtime.Reports.Addresses.back(), c.Url) << c.Name;
    EXPECT_EQ(runtime.Main().Url(), c.Url) << c.Name;

    // What the page says, for the fetcher's own answer (the frame makes the redirect failure).
    TFetchResult answer = runtime.Fetch(c.Url);
    if (c.Codes == std::vector<DWORD>{ERROR_WINHTTP_REDIRECT_FAILED}) {
      EXPECT_EQ(answer.Status, 302u);
      answer = Failure(ERROR_WINHTTP_REDIRECT_FAILED);
    }
    if (!c.Codes.empty()) {
      EXPECT_NE(std::find(c.Codes.begin(), c.Codes.end(), answer.ErrorCode), c.Codes.end())
          << c.Name << ": " << answer.ErrorCode;
    }
    std::string page;
    ASSERT_TRUE(ErrorPage(c.Url, answer, page)) << c.Name;
    const std::wstring text = PageText(page);
    EXPECT_NE(text.find(c.Heading), std::wstring::npos) << c.Name;
    EXPECT_NE(text.find(c.Words), std::wstring::npos) << c.Name << ": " << Narrow(text);
    EXPECT_NE(text.find(c.Url), std::wstring::npos) << c.Name;
    EXPECT_NE(text.find(L"Press F5 to try again."), std::wstring::npos) << c.Name;
    // The system's text for the error: WinHTTP's for its own codes (Wine's has none, so the code
    // stands alone there), the system's for the others.
    if (!c.Codes.empty()) {
      const DWORD code = answer.ErrorCode;
      const bool winhttp = code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST;
      const std::wstring system = SystemMessage(code, winhttp ? GetModuleHandleW(L"winhttp.dll") : nullptr);
      EXPECT_NE(text.find(L"Error " + std::to_wstring(code) + (system.empty() ? L"." : L": " + system + L".")),
                std::wstring::npos)
          << c.Name << ": " << Narrow(text);
    } else {
      EXPECT_EQ(text.find(L"Error "), std::wstring::npos) << c.Name << ": " << Narrow(text);
    }
  }
}

TEST(ErrorPage, AnErrorStatusShowsTheServersBodyOrAPageNamingItAndF5TriesAgain) {
  HostedRuntime runtime;
  TestHttpServer server;
  server.Serve("/broken.htm", {.Status = 500, .Body = "<title>The server's own</title><p>Sorry.</p>"});
  server.Serve("/gone.htm", {.Status = 404});
  EXPECT_EQ(runtime.Show(server.Url("/broken.htm")), L"The server's own");
  EXPECT_EQ(runtime.Show(server.Url("/gone.htm")), L"The server did not return the page");
  EXPECT_EQ(runtime.Reports.Addresses.back(), server.Url("/gone.htm"));
  TFetchResult answer = runtime.Fetch(server.Url("/gone.htm"));
  std::string page;
  ASSERT_TRUE(ErrorPage(server.Url("/gone.htm"), answer, page));
  EXPECT_NE(PageText(page).find(L"The server at 127.0.0.1 answered with the status 404 (Not Found)."),
            std::wstring::npos);

  // The page comes back; F5 asks for it again, through before-browse like any navigation.
  server.Serve("/gone.htm", {.Body = "<title>Back again</title>"});
  const int browses = runtime.Reports.Browses;
  SendMessageW(runtime.Main().Window(), WM_KEYDOWN, VK_F5, 0);
  EXPECT_TRUE(runtime.Pump([&] { return runtime.Main().Document()->Title() == L"Back again"; }));
  EXPECT_EQ(runtime.Reports.Browses, browses + 1);
  EXPECT_EQ(runtime.Reports.Addresses.back(), server.Url("/gone.htm"));
}

TEST(ErrorPage, TheAddressIsEscaped) {
  // Unescaped, "&lt;" would read as "<" and the markup would be the page's.
  const std::wstring url = L"http://127.0.0.1/find?q=&lt;b&gt;\"x\"";
  std::string page;
  ASSERT_TRUE(ErrorPage(url, Failure(ERROR_WINHTTP_CANNOT_CONNECT), page));
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_NE(PageText(page).find(url), std::wstring::npos);
}
