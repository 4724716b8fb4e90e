// Pages' scripts in the real runtime: every navigation a script starts asks the client as a
// click does, inner frames are reached through the frame tree, external scripts hold the
// parser, and a script that never ends leaves the runtime working.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

std::string Script(const std::string& source) { return "<script>" + source + "</script>"; }

std::string SampleFile(const std::string& name) {
  std::ifstream file(TAMSA_SAMPLE_SITE "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
}  // namespace

TEST(RuntimePageScripts, ScriptNavigationsAskBeforeBrowseAndARefusedOneChangesNothing) {
  const struct {
    const char* Name;
    std::string Page;
  } cases[] = {
      {"location.href", Script("location.href = 'next.html';")},
      {"location.assign", Script("location.assign('next.html');")},
      {"location.replace", Script("location.replace('next.html');")},
      {"a.click", "<a id=\"a\" href=\"next.html\">next</a>" + Script("document.getElementById('a').click();")},
      {"form.submit", "<form id=\"f\" action=\"next.html\"><input name=\"q\" value=\"x\"></form>" +
                          Script("document.getElementById('f').submit();")},
      {"timer", Script("setTimeout(function () { location.href = 'next.html'; }, 50);")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (bool refuse : {true, false}) {
      TestHttpServer site;
      site.Serve("/start.html", Html(c.Page));
      site.Serve("/next.html", Html("<p>next</p>"));
      RecordingClient client;
      client.CancelBrowse = [&](const RecordedEvent& event) {
        return refuse && event.Url.find(L"/next.html") != std::wstring::npos;
      };
      TestBrowser browser(client);
      ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
      ASSERT_TRUE(Pump([&] {
        for (const auto& event : client.Events("browse"))
          if (event.Url.find(L"/next.html") != std::wstring::npos) return event.Main;
        return false;
      }));
      if (refuse) {
        PumpFor(300ms);
        EXPECT_FALSE(site.WasAsked("/next.html"));
        EXPECT_EQ(client.Events("address").size(), 1u);
        EXPECT_EQ(WindowText(browser.Window()), site.Url("/start.html"));
      } else {
        EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()).find(L"/next.html") != std::wstring::npos; }));
      }
    }
  }
}

TEST(RuntimePageScripts, WindowOpenAsksBeforePopup) {
  TestHttpServer site;
  site.Serve("/start.html", Html(Script("window.open('other.html', 'side');")));
  site.Serve("/other.html", Html("<p>other</p>"));
  RecordingClient client;
  client.CancelPopup = true;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
  ASSERT_TRUE(Pump([&] { return client.Has("popup", site.Url("/other.html")); }));
  EXPECT_EQ(client.Events("popup")[0].Name, L"side");
  PumpFor(300ms);
  EXPECT_FALSE(site.WasAsked("/other.html"));
  EXPECT_TRUE(RuntimeTopLevelWindows().empty());
}

TEST(RuntimePageScripts, TheParentsLoadHandlerNavigatesAnInnerFrameThroughBeforeBrowse) {
  TestHttpServer site;
  site.Serve("/outer.html",
             Html(Script("window.addEventListener('load', function () {"
                         "  window.frames['content'].location.replace('b.html'); });") +
                  "<iframe name=\"content\" src=\"a.html\"></iframe>"));
  site.Serve("/a.html", Html("<p>a</p>"));
  site.Serve("/b.html", Html("<p>b</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/outer.html")));
  ASSERT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/b.html")) == 1; }));
  // load waits for the inner frame's document, so a.html came first.
  EXPECT_TRUE(site.WasAsked("/a.html"));
  bool askedInner = false;
  for (const auto& event : client.Events("browse"))
    if (event.Url == site.Url("/b.html")) askedInner = !event.Main;
  EXPECT_TRUE(askedInner);
  EXPECT_EQ(WindowText(browser.Window()), site.Url("/outer.html"));
}

TEST(RuntimePageScripts, AnExternalScriptHoldsTheParserAndDocumentWriteWritesIntoIt) {
  TestHttpServer site;
  site.Serve("/page.html", Html("<script src=\"slow.js\"></script>" +
                                Script("document.write('<iframe src=\"' + FRAME + '\"></iframe>');")));
  TestHttpServer::Response slow;
  slow.ContentType = "text/javascript";
  slow.Body = "var FRAME = 'written.html';";
  slow.DelayMs = 300;
  site.Serve("/slow.js", slow);
  site.Serve("/written.html", Html("<p>written</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/page.html")));
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/written.html")) == 1; }));
}

TEST(RuntimePageScripts, AScriptThatNeverEndsIsStoppedAndTheRuntimeGoesOn) {
  TestHttpServer site;
  site.Serve("/loop.html", Html(Script("for (;;) {}") + "<iframe src=\"after.html\"></iframe>"));
  site.Serve("/spin.html", Html(Script("function again() { setTimeout(again, 0); } again();") +
                                "<iframe src=\"after.html\"></iframe>"));
  site.Serve("/after.html", Html("<p>after</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/loop.html")));
  // Interrupted; the rest of the page is parsed and shown.
  ASSERT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/after.html")) == 1; }, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  // Timers that re-arm themselves at once leave room for the rest of the work.
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/spin.html")));
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/after.html")) == 1; }, 5s));
}

TEST(RuntimePageScripts, TheSampleFramePageShowsTheTopicItsQueryNames) {
  TestHttpServer site;
  for (const char* name : {"index.html", "search-index.js", "toc.htm", "welcome.htm", "reports.htm", "help.css"}) {
    TestHttpServer::Response file;
    file.Body = SampleFile(name);
    ASSERT_FALSE(file.Body.empty()) << name;
    if (std::string(name).ends_with(".js")) file.ContentType = "text/javascript";
    if (std::string(name).ends_with(".css")) file.ContentType = "text/css";
    site.Serve(std::string("/help/") + name, file);
  }
  const struct {
    const wchar_t* Query;
    const char* Topic;
  } cases[] = {{L"?reports.htm", "/help/reports.htm"}, {L"?nosuch.htm", "/help/welcome.htm"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Topic);
    RecordingClient client;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(site.Url("/help/index.html") + c.Query));
    EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url(c.Topic)) == 1; }));
  }
}

TEST(RuntimePageScripts, AClickRunsTheListenersAndTheirDefaultAction) {
  const struct {
    const char* Name;
    std::string Body;
    bool Asked;
  } cases[] = {
      {"handler navigates", "<span onclick=\"location.href='next.html'\">click</span>", true},
      {"link followed", "<a href=\"next.html\">click</a>", true},
      {"default prevented", "<a href=\"next.html\" onclick=\"return false\">click</a>", false},
      {"javascript: link", "<a href=\"javascript:location.href='next.html'\">click</a>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestHttpServer site;
    site.Serve("/start.html", Html("<div style=\"font-size:40px\">" + c.Body + "</div>"));
    site.Serve("/next.html", Html("<p>next</p>"));
    RecordingClient client;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
    ASSERT_TRUE(Pump([&] { return browser.PaintCount() > 0; }));
    SendMessageW(browser.Window(), WM_LBUTTONUP, 0, MAKELPARAM(20, 25));
    if (c.Asked) {
      EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()) == site.Url("/next.html"); }));
    } else {
      PumpFor(300ms);
      EXPECT_FALSE(client.Has("browse", site.Url("/next.html")));
    }
  }
}
