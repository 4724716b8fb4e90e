// XMLHttpRequest in the real runtime against loopback servers: the methods, bodies and headers
// that reach the server, redirects, synchronous requests bounded by the script's run, and
// another origin (127.0.0.2) reached only where it agrees, asked first where browsers ask.
#include <gtest/gtest.h>

#include <functional>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;
using TRequests = std::vector<TestHttpServer::Request>;

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The request a server got for method and target; an empty one when none.
TestHttpServer::Request Find(const TRequests& requests, const std::string& method, const std::string& target) {
  for (const auto& request : requests)
    if (request.Method == method && request.Target == target) return request;
  return {};
}

TestHttpServer::Response Answer(int status, const std::string& body,
                                std::vector<std::pair<std::string, std::string>> headers = {}) {
  TestHttpServer::Response response;
  response.Status = status;
  response.ContentType = "text/plain";
  response.Body = body;
  response.Headers = std::move(headers);
  return response;
}

struct TXhrCase {
  const char* Name;
  std::string Script;  // ends by calling report(text)
  const char* Reported;
  // What the servers were asked: the page's own, and the other origin.
  std::function<void(const TRequests& own, const TRequests& other)> Check;
};
}  // namespace

TEST(RuntimeXmlHttpRequest, RequestsReachTheServerAsBrowsersSendThem) {
  const std::string on = "x.onload = x.onerror = function () { report(x.status + ' ' + x.responseText); };";
  const TXhrCase cases[] = {
      {"GET", "var x = new XMLHttpRequest(); x.open('GET', 'data.txt');"
              "x.onload = function () { report(x.status + ' ' + x.statusText + ' ' + x.responseText + ' ' +"
              " x.getResponseHeader('x-extra') + ' ' + /x-extra: 1/.test(x.getAllResponseHeaders())); }; x.send();",
       "200 OK hello 1 true", nullptr},
      {"HEAD", "var x = new XMLHttpRequest(); x.open('HEAD', 'data.txt');" + on + "x.send('ignored');", "200 ",
       [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "HEAD", "/data.txt").Body, ""); }},
      {"POST a string", "var x = new XMLHttpRequest(); x.open('post', 'echo');" + on + "x.send('a=1 \\u00e9');",
       "200 echo", [](const TRequests& own, const TRequests&) {
         const auto sent = Find(own, "POST", "/echo");
         EXPECT_EQ(sent.Body, "a=1 \xC3\xA9");
         EXPECT_EQ(sent.Header("Content-Type"), "text/plain;charset=UTF-8");
       }},
      {"PUT with its own type", "var x = new XMLHttpRequest(); x.open('PUT', 'echo');" + on +
                                    "x.setRequestHeader('Content-Type', 'application/json'); x.send('{}');",
       "200 echo", [](const TRequests& own, const TRequests&) {
         const auto sent = Find(own, "PUT", "/echo");
         EXPECT_EQ(sent.Body, "{}");
         EXPECT_EQ(sent.Header("Content-Type"), "application/json");
       }},
      {"DELETE, OPTIONS and another method as written",
       "var n = 0; ['delete', 'Options', 'patch'].forEach(function (m) { var x = new XMLHttpRequest(); x.open(m, 'echo');"
       " x.onload = function () { if (++n === 3) report('done'); }; x.send(); });",
       "done", [](const TRequests& own, const TRequests&) {
         for (const char* method : {"DELETE", "OPTIONS", "patch"}) EXPECT_EQ(Find(own, method, "/echo").Method, method);
       }},
      {"forbidden methods throw, forbidden headers are dropped",
       "var names = []; ['TRACE', 'connect', 'track'].forEach(function (m) { try { new XMLHttpRequest().open(m, 'echo'); }"
       " catch (e) { names.push(e.name); } });"
       "var x = new XMLHttpRequest(); x.open('GET', 'echo');"
       "['Cookie', 'Referer', 'Sec-Test', 'Proxy-Test', 'Content-Length', 'X-HTTP-Method-Override'].forEach(function (h) {"
       " x.setRequestHeader(h, h === 'X-HTTP-Method-Override' ? 'TRACE' : '1'); });"
       "x.setRequestHeader('X-Ok', '1'); x.setRequestHeader('x-ok', '2');"
       "try { x.setRequestHeader('Bad Name', '1'); } catch (e) { names.push(e.name); }"
       "x.onload = function () { report(names.join(' ')); }; x.send();",
       "SecurityError SecurityError SecurityError SyntaxError", [](const TRequests& own, const TRequests&) {
         const auto sent = Find(own, "GET", "/echo");
         EXPECT_EQ(sent.Header("X-Ok"), "1, 2");
         for (const char* header : {"Cookie", "Referer", "Sec-Test", "Proxy-Test", "X-HTTP-Method-Override"})
           EXPECT_EQ(sent.Header(header), "") << header;
       }},
      {"303 turns a POST into a GET", "var x = new XMLHttpRequest(); x.open('POST', 'see-other');"
                                      "x.onload = function () { report(x.status + ' ' + x.responseText + ' ' + x.responseURL.slice(-9)); };"
                                      "x.send('body');",
       "200 hello /data.txt", [](const TRequests& own, const TRequests&) {
         EXPECT_EQ(Find(own, "GET", "/data.txt").Target, "/data.txt");
         EXPECT_EQ(Find(own, "GET", "/data.txt").Body, "");
       }},
      {"307 repeats the POST", "var x = new XMLHttpRequest(); x.open('POST', 'temporary');" + on + "x.send('again');",
       "200 echo", [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "POST", "/echo").Body, "again"); }},
      {"a body over the bound is not sent",
       "var body = 'a'; for (var i = 0; i < 24; i++) body += body; body += 'a';"
       "var x = new XMLHttpRequest(); x.open('POST', 'echo');" + on + "x.send(body);",
       "0 ", [](const TRequests& own, const TRequests&) { EXPECT_EQ(Find(own, "POST", "/echo").Method, ""); }},
      {"synchronous", "var x = new XMLHttpRequest(); x.open('GET', 'data.txt', false); x.send();"
                      "report(x.readyState + ' ' + x.status + ' ' + x.responseText);",
       "4 200 hello", nullptr},
      {"synchronous past the script's time fails as a network error, in time",
       "var x = new XMLHttpRequest(), start = Date.now(), events = 0; x.open('GET', 'slow', false);"
       "x.onreadystatechange = function () { events++; };"
       "try { x.send(); report('sent'); } catch (e) { report(e.name + ' ' + x.status + ' ' + x.readyState + ' ' + events + ' ' + (Date.now() - start < 400)); }",
       "NetworkError 0 4 0 true", nullptr},
      {"another origin that allows it", "var x = new XMLHttpRequest(); x.open('GET', OTHER + '/open');" + on + "x.send();",
       "200 open", [](const TRequests&, const TRequests& other) {
         EXPECT_NE(Find(other, "GET", "/open").Header("Origin"), "");
       }},
      {"another origin that does not", "var x = new XMLHttpRequest(); x.open('GET', OTHER + '/closed');" + on + "x.send();",
       "0 ", nullptr},
      {"a preflight that agrees", "var x = new XMLHttpRequest(); x.open('PUT', OTHER + '/agrees');" + on +
                                      "x.setRequestHeader('X-Custom', '1'); x.send('data');",
       "200 agreed", [](const TRequests&, const TRequests& other) {
         const auto asked = Find(other, "OPTIONS", "/agrees");
         EXPECT_EQ(asked.Header("Access-Control-Request-Method"), "PUT");
         EXPECT_EQ(asked.Header("Access-Control-Request-Headers"), "x-custom");
         EXPECT_EQ(Find(other, "PUT", "/agrees").Body, "data");
       }},
      {"a simple request redirected to another origin that allows it",
       "var x = new XMLHttpRequest(); x.open('GET', 'to-other?open');" + on + "x.send();", "200 open", nullptr},
      {"a request that needs agreement is not redirected to another origin",
       "var x = new XMLHttpRequest(); x.open('PUT', 'to-other?agrees');" + on + "x.send('data');",
       "0 ", [](const TRequests& own, const TRequests& other) {
         EXPECT_EQ(Find(own, "PUT", "/to-other?agrees").Body, "data");
         EXPECT_TRUE(other.empty());
       }},
      {"a preflight that does not agree", "var x = new XMLHttpRequest(); x.open('DELETE', OTHER + '/open');" + on + "x.send();",
       "0 ", [](const TRequests&, const TRequests& other) {
         EXPECT_EQ(Find(other, "OPTIONS", "/open").Method, "OPTIONS");
         EXPECT_EQ(Find(other, "DELETE", "/open").Method, "");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestHttpServer site, other("127.0.0.2");
    site.Serve("/data.txt", Answer(200, "hello", {{"X-Extra", "1"}}));
    site.Serve("/echo", Answer(200, "echo"));
    site.Serve("/see-other", Answer(303, "", {{"Location", "/data.txt"}}));
    site.Serve("/temporary", Answer(307, "", {{"Location", "/echo"}}));
    TestHttpServer::Response slow = Answer(200, "late");
    slow.DelayMs = 3000;
    site.Serve("/slow", slow);
    site.Serve("/report", Html("reported"));
    for (const char* to : {"open", "agrees"})
      site.Serve(std::string("/to-other?") + to, Answer(307, "", {{"Location", Narrow(other.Url(std::string("/") + to))}}));
    other.Serve("/open", Answer(200, "open", {{"Access-Control-Allow-Origin", "*"}}));
    other.Serve("/closed", Answer(200, "secret"));
    other.Serve("/agrees", Answer(200, "agreed", {{"Access-Control-Allow-Origin", Narrow(site.Url(""))},
                                                  {"Access-Control-Allow-Methods", "GET, PUT"},
                                                  {"Access-Control-Allow-Headers", "X-Custom"}}));
    const std::string page = "var OTHER = '" + Narrow(other.Url("")) + "';"
                             "function report(text) { location.href = '/report?' + encodeURIComponent(text); }" + c.Script;
    site.Serve("/page.html", Html("<script>" + page + "</script>"));
    RecordingClient client;
    TestBrowser browser(client);
    browser.Load(site.Url("/page.html"));
    std::string reported;
    EXPECT_TRUE(Pump([&] {
      for (const auto& request : site.Requests())
        if (request.Target.rfind("/report?", 0) == 0) reported = PercentDecoded(request.Target.substr(8));
      return !reported.empty();
    }));
    EXPECT_EQ(reported, c.Reported);
    if (c.Check) c.Check(site.Requests(), other.Requests());
  }
}
