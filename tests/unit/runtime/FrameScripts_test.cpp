// Scripts across the frames of one window in the real runtime: frames of one origin reach each
// other's documents, functions and variables (an empty frame's too), a frame from another port gets SecurityErrors but
// can still be navigated, a message names the window it came from, and the sample site's frame page marks the topic
// its query opened.
// Pages report what their scripts saw by asking their own server for /report?<text>.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {

TestHttpServer::Response Page(const std::string& html) {
  TestHttpServer::Response response;
  response.Body = html;
  return response;
}

// A script that sends the text to its page's server, as a request the test can read.
const char kReport[] =
    "<script>function report(text) { var x = new XMLHttpRequest(); x.open('GET', '/report?' + encodeURIComponent(text));"
    " x.send(); }</script>";

struct TBoxSearch {
  HWND Owner;
  HWND Found;
};

BOOL CALLBACK FindOwnedBox(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<TBoxSearch*>(data);
  if (GetWindow(window, GW_OWNER) == search.Owner && ClassName(window) == L"#32770") search.Found = window;
  return search.Found ? FALSE : TRUE;
}

// A box of this thread's owned by owner, or null.
HWND OwnedBox(HWND owner) {
  TBoxSearch search{owner, nullptr};
  EnumThreadWindows(GetCurrentThreadId(), FindOwnedBox, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// The host's call while a script's box is up: the browser closed, once the box is there.
tbr_browser* ClosingBrowser = nullptr;
HWND BoxOwner = nullptr;
bool BrowserClosed = false;

void CALLBACK CloseUnderTheBox(HWND, UINT, UINT_PTR timer, DWORD) {
  if (!OwnedBox(BoxOwner)) return;
  KillTimer(nullptr, timer);
  Runtime().browser_close(ClosingBrowser, 0);
  BrowserClosed = true;
}

// The text of the first report the server got, once one came ("" when none came in time).
std::string ReportTo(const TestHttpServer& site) {
  std::string report;
  Pump([&] {
    for (const auto& request : site.Requests())
      if (request.Target.rfind("/report?", 0) == 0) {
        report = request.Target.substr(8);
        return true;
      }
    return false;
  });
  return PercentDecoded(report);
}

TEST(RuntimeFrameScripts, FramesOfOneOriginReachEachOthersDocumentsAndFunctions) {
  TestHttpServer site;
  site.Serve("/outer.html",
             Page("<html><head><title>Outer</title><script>var shared = 'outer';"
                  "window.addEventListener('load', function () { frames['b'].check(); });</script></head>"
                  "<frameset rows='*,*,*'><frame name='a' src='a.html'><frame name='b' src='b.html'><frame name='e'></frameset></html>"));
  site.Serve("/a.html", Page("<html><head><title>A</title><script>"
                             "function sync(mark) { document.getElementById('x').className = mark; return document.title; }"
                             "</script></head><body><p id='x'>from a</p></body></html>"));
  site.Serve("/b.html", Page(std::string("<html><head>") + kReport +
                             "<script>function check() { report([parent.shared, parent.document.title,"
                             " parent.frames['a'].document.getElementById('x').textContent, top.a.sync('marked'),"
                             " parent.a.document.getElementById('x').className, frameElement.getAttribute('name'),"
                             " (parent.e.document.body.innerHTML = '<p>empty frame</p>', parent.e.document.body.textContent)].join('|')); }"
                             "</script></head><body>b</body></html>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/outer.html")));
  EXPECT_EQ(ReportTo(site), "outer|Outer|from a|A|marked|b|empty frame");
}

// Documents without script get their script context only when something needs it; one frame's
// script still finds the documents around it as they were, loaded, even where none of them has a
// script of its own, a scripted page's load handler finds its plain frame's document, and a
// page whose only script is a handler attribute runs it.
TEST(RuntimeFrameScripts, ScriptlessDocumentsAreReachedAsIfTheyHadScripts) {
  TestHttpServer site;
  site.Serve("/outer.html", Page("<html><head><title>Outer</title></head><frameset rows='*,*'>"
                                 "<frame name='a' src='a.html'><frame name='b' src='b.html'></frameset></html>"));
  site.Serve("/a.html", Page("<html><head><title>A</title></head><body><p id='x'>from a</p></body></html>"));
  site.Serve("/b.html", Page(std::string("<html><head>") + kReport +
                             "<script>var wait = setInterval(function () {"
                             " var a = parent.frames['a']; var x = a && a.document.getElementById('x');"
                             " if (!x || a.document.readyState != 'complete' || parent.document.readyState != 'complete') return;"
                             " clearInterval(wait);"
                             " report([parent.document.title, parent.document.readyState, x.textContent].join('|')); }, 20);"
                             "</script></head><body>b</body></html>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/outer.html")));
  EXPECT_EQ(ReportTo(site), "Outer|complete|from a");

  // A scripted page's load handler reaches a frame without scripts at once.
  TestHttpServer scripted;
  scripted.Serve("/outer.html", Page(std::string("<html><head>") + kReport +
                                     "<script>window.onload = function () { report(frames['a'].document."
                                     "getElementById('x').textContent); };</script></head>"
                                     "<frameset rows='*'><frame name='a' src='a.html'></frameset></html>"));
  scripted.Serve("/a.html", Page("<html><body><p id='x'>plain a</p></body></html>"));
  ASSERT_TRUE(browser.LoadAndWait(scripted.Url("/outer.html")));
  EXPECT_EQ(ReportTo(scripted), "plain a");

  TestHttpServer other;
  other.Serve("/handler.html", Page("<html><body onload=\"var x = new XMLHttpRequest(); x.open('GET', '/report?' +"
                                    " document.body.textContent); x.send();\">only a handler</body></html>"));
  ASSERT_TRUE(browser.LoadAndWait(other.Url("/handler.html")));
  EXPECT_EQ(ReportTo(other), "only a handler");
}

TEST(RuntimeFrameScripts, AFrameFromAnotherPortGetsSecurityErrorsButCanBeNavigated) {
  TestHttpServer outer, other;
  const std::wstring innerUrl = other.Url("/inner.html");
  const std::string inner(innerUrl.begin(), innerUrl.end());
  outer.Serve("/outer.html",
              Page(std::string("<html><head><title>Outer</title>") + kReport +
                   "<script>var secret = 'outer';"
                   "window.addEventListener('load', function () {"
                   "  var seen = [];"
                   "  try { seen.push(frames[0].document.title); } catch (e) { seen.push(e.name); }"
                   "  try { seen.push(frames[0].secret); } catch (e) { seen.push(e.name); }"
                   "  seen.push(frames[0].closed, frames.length);"
                   "  report(seen.join('|'));"
                   "  frames[0].location = '" + inner.substr(0, inner.rfind('/')) + "/next.html';"
                   "});</script></head><body><iframe src='" + inner + "'></iframe></body></html>"));
  other.Serve("/inner.html",
              Page(std::string("<html><head><title>Inner</title>") + kReport +
                   "<script>var secret = 'inner';"
                   "window.addEventListener('load', function () {"
                   "  var seen = [];"
                   "  try { seen.push(parent.document.title); } catch (e) { seen.push(e.name); }"
                   "  try { seen.push(top.secret); } catch (e) { seen.push(e.name); }"
                   "  seen.push(String(frameElement), parent !== window);"
                   "  report(seen.join('|'));"
                   "});</script></head><body>inner</body></html>"));
  other.Serve("/next.html", Html("<p>next</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(outer.Url("/outer.html")));
  EXPECT_EQ(ReportTo(outer), "SecurityError|SecurityError|false|1");
  EXPECT_EQ(ReportTo(other), "SecurityError|SecurityError|null|true");
  EXPECT_TRUE(other.WaitForRequest("/next.html"));
  EXPECT_TRUE(client.Has("browse", other.Url("/next.html")));
}

// A message between windows of two origins names its sender's window, which is the receiver's
// own object for that window, and the answer goes back through it.
TEST(RuntimeFrameScripts, AMessageNamesTheWindowItCameFromAndTheAnswerGoesBack) {
  TestHttpServer outer, other;
  const std::wstring innerUrl = other.Url("/inner.html");
  outer.Serve("/outer.html",
              Page(std::string("<html><head>") + kReport +
                   "<script>window.addEventListener('message', function (e) {"
                   "  report([e.data, e.origin === '" + std::string(innerUrl.begin(), innerUrl.begin() + innerUrl.rfind('/')) +
                   "', e.source === frames[0], e.source === document.querySelector('iframe').contentWindow].join('|'));"
                   "  e.source.postMessage('answer', e.origin);"
                   "});</script></head><body><iframe src='" + std::string(innerUrl.begin(), innerUrl.end()) + "'></iframe></body></html>"));
  other.Serve("/inner.html",
              Page(std::string("<html><head>") + kReport +
                   "<script>window.addEventListener('message', function (e) { report([e.data, e.source === parent].join('|')); });"
                   "window.addEventListener('load', function () { parent.postMessage('question', '*'); });"
                   "</script></head><body>inner</body></html>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(outer.Url("/outer.html")));
  EXPECT_EQ(ReportTo(outer), "question|true|true|true");
  EXPECT_EQ(ReportTo(other), "answer|true");
}

TEST(RuntimeFrameScripts, TheSampleFramePageOpensTheTopicAndMarksItInTheContents) {
  TestHttpServer site;
  for (const char* name : {"index.html", "search-index.js", "toc.htm", "welcome.htm", "reports.htm", "topic.js", "help.css"}) {
    std::ifstream file(TAMSA_SAMPLE_SITE "/" + std::string(name), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    TestHttpServer::Response response;
    response.Body = text.str();
    ASSERT_FALSE(response.Body.empty()) << name;
    if (std::string(name).ends_with(".js")) response.ContentType = "text/javascript";
    if (std::string(name).ends_with(".css")) response.ContentType = "text/css";
    // The contents page as shipped, and a watcher that reports the link it marks as current.
    if (std::string(name) == "toc.htm")
      response.Body += std::string(kReport) +
                       "<script>setInterval(function () { var a = document.querySelector('a.current');"
                       " if (a && a.getAttribute('href') !== 'welcome.htm') report(a.getAttribute('href')); }, 50);</script>";
    site.Serve(std::string("/help/") + name, response);
  }
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/help/index.html?reports.htm")));
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/help/reports.htm")) == 1; }));
  EXPECT_EQ(ReportTo(site), "reports.htm");
}

// The host closes the browser from a call that a script's box dispatched: the box ends, the
// script that waited in it goes no further, nothing of the browser goes under it, and the owner
// takes input again.
TEST(RuntimeFrameScripts, ClosingTheBrowserUnderAScriptsBoxEndsTheBoxAndTheScript) {
  TestHttpServer site;
  site.Serve("/box.html", Page(std::string("<html><head>") + kReport +
                               "<script>setTimeout(function () { alert('up'); report('went on');"
                               " document.title = 'after'; }, 10);</script></head><body>box</body></html>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/box.html")));
  ClosingBrowser = browser.Get();
  BoxOwner = browser.Parent();
  BrowserClosed = false;
  // A thread timer of the host's, which the box's loop runs as it runs any message.
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, CloseUnderTheBox);
  ASSERT_NE(timer, 0u);
  EXPECT_TRUE(Pump([] { return BrowserClosed; }));
  KillTimer(nullptr, timer);
  PumpFor(std::chrono::milliseconds(300));
  EXPECT_EQ(OwnedBox(BoxOwner), nullptr);
  EXPECT_TRUE(IsWindowEnabled(BoxOwner));
  for (const auto& request : site.Requests()) EXPECT_NE(request.Target, "/report?went%20on");
}

}  // namespace
