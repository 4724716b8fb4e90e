// Pages' scripts in the real runtime: every navigation a script starts asks the client as a
// click does, inner frames are reached through the frame tree, external scripts hold the
// parser, and a script that never ends leaves the runtime working.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

// The source goes in as it is, so it must not contain a closing script tag, which would end the
// element early.
std::string Script(const std::string& source) { return "<script>" + source + "</script>"; }

// Reads in binary so that the bytes served are the bytes on disk. A file that cannot be opened
// gives an empty string, not an error, so the caller has to check for that. TAMSA_SAMPLE_SITE must
// be a string literal, since it is joined to the slash at compile time.
std::string SampleFile(const std::string& name) {
  std::ifstream file(TAMSA_SAMPLE_SITE "/" + name, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
}  // namespace

// Every case runs twice on a fresh server and browser: once with the client refusing next.html,
// once with it allowed. The refused run shows that the client is asked before anything is fetched
// or changed; the allowed run shows that the same script does navigate.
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
      // Refuses next.html alone, so that the load of start.html goes through in both runs. It is
      // set before the browser exists, because the page's script may navigate as soon as it is
      // parsed.
      client.CancelBrowse = [&](const RecordedEvent& event) {
        return refuse && event.Url.find(L"/next.html") != std::wstring::npos;
      };
      TestBrowser browser(client);
      ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
      // The first request for next.html decides: the wait succeeds only if it came from the main
      // frame. The address is searched for the name rather than compared whole, because the
      // submitted form adds its field and asks for next.html?q=x.
      ASSERT_TRUE(Pump([&] {
        for (const auto& event : client.Events("browse"))
          if (event.Url.find(L"/next.html") != std::wstring::npos) return event.Main;
        return false;
      }));
      if (refuse) {
        // Something that must not happen cannot be waited for, so the queue is turned for a while
        // to give a wrongly started request time to reach the server.
        PumpFor(300ms);
        EXPECT_FALSE(site.WasAsked("/next.html"));
        // The one address is that of start.html; a second would mean that the refused navigation
        // had been committed.
        EXPECT_EQ(client.Events("address").size(), 1u);
        EXPECT_EQ(WindowText(browser.Window()), site.Url("/start.html"));
      } else {
        EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()).find(L"/next.html") != std::wstring::npos; }));
      }
    }
  }
}

// The popup is refused, so the test looks at what the client was told, the resolved address and
// the window name, and then checks that neither a request nor a top-level window came of it.
TEST(RuntimePageScripts, WindowOpenAsksBeforePopup) {
  TestHttpServer site;
  site.Serve("/start.html", Html(Script("window.open('other.html', 'side');")));
  site.Serve("/other.html", Html("<p>other</p>"));
  RecordingClient client;
  client.CancelPopup = true;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
  // This has to be an ASSERT: the next line takes the first popup event, and there is none if the
  // wait failed.
  ASSERT_TRUE(Pump([&] { return client.Has("popup", site.Url("/other.html")); }));
  EXPECT_EQ(client.Events("popup")[0].Name, L"side");
  PumpFor(300ms);
  EXPECT_FALSE(site.WasAsked("/other.html"));
  EXPECT_TRUE(RuntimeTopLevelWindows().empty());
}

// The parent reaches the inner frame by its name through window.frames and replaces its document.
// The client must see that as a navigation of an inner frame, and the main frame's address must
// stay as it was.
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
  // Stays false if b.html was never asked about, so the check below fails both for a navigation
  // that passed the client by and for one reported as the main frame's.
  bool askedInner = false;
  for (const auto& event : client.Events("browse"))
    if (event.Url == site.Url("/b.html")) askedInner = !event.Main;
  EXPECT_TRUE(askedInner);
  EXPECT_EQ(WindowText(browser.Window()), site.Url("/outer.html"));
}

// The inline script uses FRAME, which only slow.js defines. Were it run before slow.js, it would
// throw a ReferenceError and write no iframe, so the frame showing written.html proves both the
// order and that the written markup was parsed.
TEST(RuntimePageScripts, AnExternalScriptHoldsTheParserAndDocumentWriteWritesIntoIt) {
  TestHttpServer site;
  site.Serve("/page.html", Html("<script src=\"slow.js\"></script>" +
                                Script("document.write('<iframe src=\"' + FRAME + '\"></iframe>');")));
  TestHttpServer::Response slow;
  slow.ContentType = "text/javascript";
  slow.Body = "var FRAME = 'written.html';";
  // The delay makes the order visible: a parser that did not wait would reach the inline script
  // well before this answer came.
  slow.DelayMs = 300;
  site.Serve("/slow.js", slow);
  site.Serve("/written.html", Html("<p>written</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/page.html")));
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/written.html")) == 1; }));
}

// Two kinds of endless script are tried in one browser: a loop that never returns, which has to be
// interrupted, and a timer that sets itself again each time, which has to share the queue. In both
// pages the iframe stands after the script, so it shows only if parsing went on.
TEST(RuntimePageScripts, AScriptThatNeverEndsIsStoppedAndTheRuntimeGoesOn) {
  TestHttpServer site;
  site.Serve("/loop.html", Html(Script("for (;;) {}") + "<iframe src=\"after.html\"></iframe>"));
  site.Serve("/spin.html", Html(Script("function again() { setTimeout(again, 0); } again();") +
                                "<iframe src=\"after.html\"></iframe>"));
  site.Serve("/after.html", Html("<p>after</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  // Taken before the load, so the 4 second limit below covers the interrupted script as well as
  // the frame after it. The 5 seconds of the wait start only once the load has returned and would
  // not bound the whole.
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/loop.html")));
  // Interrupted; the rest of the page is parsed and shown.
  ASSERT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/after.html")) == 1; }, 5s));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  // Timers that re-arm themselves at once leave room for the rest of the work.
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/spin.html")));
  EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/after.html")) == 1; }, 5s));
}

// Serves the sample help pages and opens the index with a topic in its query. A topic that is
// served is shown in the inner frame; one that is not, nosuch.htm, ends at welcome.htm.
TEST(RuntimePageScripts, TheSampleFramePageShowsTheTopicItsQueryNames) {
  TestHttpServer site;
  for (const char* name : {"index.html", "search-index.js", "toc.htm", "welcome.htm", "reports.htm", "help.css"}) {
    TestHttpServer::Response file;
    file.Body = SampleFile(name);
    // An empty body means that the sample file was not read. Stopping here names the file, where
    // going on would only show up later as a frame that never appears.
    ASSERT_FALSE(file.Body.empty()) << name;
    // Scripts and style sheets get their own content type; the other files keep the response's
    // default.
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

// The click is sent to the window as a mouse message, so it passes through hit testing, the
// listeners and then the default action. Asked says whether next.html is expected in the end; a
// listener that returns false must keep the client from even being asked.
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
    // The large text is what makes the fixed click point work: with the body's margin of 8 the
    // first line runs from 8 to beyond 40 pixels down, so the point (20, 25) falls on its first
    // letter in every case.
    site.Serve("/start.html", Html("<div style=\"font-size:40px\">" + c.Body + "</div>"));
    site.Serve("/next.html", Html("<p>next</p>"));
    RecordingClient client;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
    // A click is matched against the laid-out page, so it has to wait until the page has been
    // painted once.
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

namespace {
// What a page's script reported by going to report.html?<encoded text>: the client records the
// address and refuses it, so the page stays.
struct TReport {
  // Must outlive the browser that is given it, so the tests declare the TReport before the
  // TestBrowser.
  RecordingClient Client;
  TReport() {
    Client.CancelBrowse = [](const RecordedEvent& event) { return event.Url.find(L"/report.html") != std::wstring::npos; };
  }
  // Looks through the recorded events on each turn until one carries a report; the last one found
  // counts. The 13 is the length of "/report.html?", so an address ending in
  // report.html?200px%2030px gives 200px%2030px, decoded to "200px 30px". An empty value looks
  // like no report at all and ends in nullopt after the wait.
  std::optional<std::wstring> Wait() {
    std::wstring found;
    const bool came = Pump([&] {
      for (const auto& event : Client.Events("browse"))
        if (size_t at = event.Url.find(L"/report.html?"); at != std::wstring::npos) found = event.Url.substr(at + 13);
      return !found.empty();
    });
    if (!came) return std::nullopt;
    // The report is ASCII, percent-encoded.
    const std::string text = PercentDecoded(std::string(found.begin(), found.end()));
    return std::wstring(text.begin(), text.end());
  }
};

// Builds script source that evaluates the expression and navigates to the report address. An
// exception is reported as "error ..." so that the test shows its text instead of running out of
// time. The expression is pasted after an equals sign, so one that uses the comma operator needs
// parentheses of its own.
std::string Report(const std::string& expression) {
  return "var value; try { value = " + expression + "; } catch (e) { value = 'error ' + e; }"
         "location.href = 'report.html?' + encodeURIComponent(value);";
}

// The release is the name of a folder under TAMSA_JQUERY_FOLDER. As with SampleFile, a file that
// cannot be read gives an empty string.
std::string JQuery(const char* release) {
  std::ifstream file(std::string(TAMSA_JQUERY_FOLDER) + "/" + release + "/dist/jquery.js", std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}
}  // namespace

// Frames and a refresh that a script adds or re-points are navigations like any other: asked
// about first, and a refused one loads nothing.
TEST(RuntimePageScripts, FramesAndRefreshesAScriptMakesAskBeforeBrowse) {
  const struct {
    const char* Name;
    std::string Script;
    bool Frame;  // the inner frame is the one that navigates, else the main frame
  } cases[] = {
      {"src set", "document.getElementById('f').src = 'next.html';", true},
      {"frame added", "var f = document.createElement('iframe'); f.src = 'next.html'; document.body.appendChild(f);", true},
      {"meta added", "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
                     "m.content = '0; url=next.html'; document.head.appendChild(m);", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    for (bool refuse : {true, false}) {
      TestHttpServer site;
      // The change is made from a timer set in the load handler, so start.html and first.html have
      // both loaded before the script touches anything, and the navigation is separate from the
      // page's own loading.
      site.Serve("/start.html", Html("<iframe id=\"f\" src=\"first.html\"></iframe>" +
                                     Script("window.onload = function () { setTimeout(function () {" + c.Script + "}, 10); };")));
      site.Serve("/first.html", Html("<p>first</p>"));
      site.Serve("/next.html", Html("<p>next</p>"));
      RecordingClient client;
      client.CancelBrowse = [&](const RecordedEvent& event) {
        return refuse && event.Url.find(L"/next.html") != std::wstring::npos;
      };
      TestBrowser browser(client);
      ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
      ASSERT_TRUE(Pump([&] { return client.Has("browse", site.Url("/next.html")); }));
      // Goes on turning the queue after the first request, so that a second one for the same
      // address, or a fetch despite the refusal, has time to show before the counts are checked.
      PumpFor(300ms);
      size_t asked = 0;
      for (const auto& event : client.Events("browse"))
        if (event.Url == site.Url("/next.html")) {
          ++asked;
          // The new and the re-pointed iframe navigate as inner frames, while the refresh takes
          // the whole page and so must be reported for the main frame.
          EXPECT_EQ(event.Main, !c.Frame);
        }
      EXPECT_EQ(asked, 1u);
      if (refuse) {
        EXPECT_FALSE(site.WasAsked("/next.html"));
        EXPECT_EQ(WindowText(browser.Window()), site.Url("/start.html"));
        // In all three cases the frame from the markup still shows first.html: refusing a
        // re-pointed frame leaves its old document in place, and the other two never touched it.
        EXPECT_EQ(FramesShowing(browser.Window(), site.Url("/first.html")), 1u);
      } else if (c.Frame) {
        EXPECT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/next.html")) == 1; }));
      } else {
        EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()) == site.Url("/next.html"); }));
      }
    }
  }
}

// A link a script adds is a link like the parser's: Tab reaches it and Enter clicks it, whose
// listeners run first and may cancel it.
TEST(RuntimePageScripts, TabAndEnterReachALinkAScriptAddedAndItsListenersComeFirst) {
  const struct {
    const char* Name;
    const char* Listener;
    bool Followed;
  } cases[] = {{"followed", "clicks++;", true}, {"cancelled", "clicks++; event.preventDefault();", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestHttpServer site;
    // The link is the only thing on the page that Tab can reach, so a single Tab must land on it.
    // It is made in the load handler, which means the parser never saw it.
    site.Serve("/start.html", Html(Script(std::string("var clicks = 0; window.onload = function () {"
                                                      "var a = document.createElement('a'); a.href = 'next.html';"
                                                      "a.textContent = 'next'; a.onclick = function (event) {") +
                                          c.Listener + "}; document.body.appendChild(a); };")));
    site.Serve("/next.html", Html("<p>next</p>"));
    RecordingClient client;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
    ASSERT_TRUE(Pump([&] { return browser.PaintCount() > 0; }));
    // The first paint may come before the load handler has added the link, so the page gets a
    // little longer to take it in.
    PumpFor(100ms);
    // SendMessageW returns only when the window has handled the message, so Tab has moved to the
    // link before Enter arrives.
    SendMessageW(browser.Window(), WM_KEYDOWN, VK_TAB, 0);
    SendMessageW(browser.Window(), WM_KEYDOWN, VK_RETURN, 0);
    if (c.Followed) {
      EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()) == site.Url("/next.html"); }));
    } else {
      PumpFor(300ms);
      EXPECT_FALSE(client.Has("browse", site.Url("/next.html")));
    }
  }
}

// getComputedStyle as browsers write the values; what a script changes after the load is
// styled and laid out again before it reads them.
TEST(RuntimePageScripts, GetComputedStyleAnswersTheComputedAndUsedValues) {
  // Each case gets a page of its own, so those that hide or show elements do not affect the next.
  // The box is 200px wide without its padding and border, and 30px high from its single line. The
  // border-box element answers 226px, its 20px of padding and 6px of border included. The one with
  // display: none has no layout, so its width stays the 50% that was written.
  const struct {
    const char* Expression;
    const wchar_t* Expected;
  } cases[] = {
      {"s(box).display", L"block"},
      {"s(box).width + ' ' + s(box).height", L"200px 30px"},
      {"s(box).paddingTop + ' ' + s(box).paddingLeft + ' ' + s(box).padding", L"10px 5px 10px 5px"},
      {"s(box).marginTop + ' ' + s(box).marginLeft + ' ' + s(box).marginBottom", L"4px 8px 0px"},
      {"s(box).borderTopWidth + ' ' + s(box).borderTopStyle + ' ' + s(box).borderTopColor", L"2px solid rgb(255, 0, 0)"},
      {"s(box).color + '/' + s(box).backgroundColor + '/' + s(document.body).backgroundColor",
       L"rgba(0, 0, 255, 0.5)/rgb(0, 255, 0)/rgba(0, 0, 0, 0)"},
      {"[s(box).cssFloat, s(box).position, s(box).zIndex, s(box).opacity, s(box).overflow].join()",
       L"left,relative,3,0.25,hidden"},
      {"[s(box).fontStyle, s(box).fontWeight, s(box).fontSize, s(box).lineHeight, s(box).fontFamily].join('/')",
       L"italic/700/20px/30px/\"Times New Roman\", serif"},
      {"s(box).getPropertyValue('font-size') + ' ' + s(box)['border-left-width']", L"20px 2px"},
      {"s(byId('sized')).width", L"226px"},  // border-box: padding and border inside
      {"s(byId('inline')).width + ' ' + s(byId('hidden')).visibility", L"auto hidden"},
      {"s(byId('gone')).display + ' ' + s(byId('gone')).width", L"none 50%"},
      {"added()", L"123px 0px block"},
      {"(box.style.display = 'none', box.offsetWidth + ' ' + s(box).display)", L"0 none"},
      {"$('#gone').is(':visible') + ' ' + $('#box').is(':visible') + ' ' + $('#box').css('padding-left')",
       L"false true 5px"},
      {"$('#gone').show().css('display') + ' ' + $('#box').hide().css('display')", L"block none"},
  };
  TestHttpServer site;
  TestHttpServer::Response script;
  script.ContentType = "text/javascript";
  script.Body = JQuery("jquery3");
  // Without jQuery every case that uses $ would report an error about that instead of its value;
  // the size check catches a missing or cut-off file first.
  ASSERT_GT(script.Body.size(), 100000u);
  site.Serve("/jquery.js", script);
  const std::string page =
      "<style>#box { display: block; width: 200px; padding: 10px 5px; margin: 4px auto 0 8px;"
      " border: 2px solid #f00; color: rgba(0, 0, 255, .5); background-color: #0f0; float: left;"
      " position: relative; z-index: 3; opacity: .25; overflow: hidden;"
      " font: italic bold 20px/30px 'Times New Roman', serif }"
      " #sized { box-sizing: border-box; width: 226px; padding: 0 10px; border: 3px solid }"
      " #hidden { visibility: hidden } .none { display: none }</style>"
      "<div id=\"box\">box</div><div id=\"sized\">sized</div><span id=\"inline\">inline</span>"
      "<p id=\"hidden\">hidden</p><p class=\"none\" id=\"gone\" style=\"width: 50%\">gone</p>"
      "<script src=\"jquery.js\"></script>" +
      Script("var box = document.getElementById('box'), byId = document.getElementById.bind(document);"
             "function s(e) { return getComputedStyle(e); }"
             "function added() { var d = document.createElement('div'); d.style.width = '123px';"
             "  document.body.appendChild(d); return [s(d).width, s(d).height, s(d).display].join(' '); }");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Expression);
    // The expression runs in the load handler, when the elements and scripts above it are there.
    // Serving the same path again puts this case's page in place of the last one.
    site.Serve("/start.html", Html(page + Script(std::string("window.onload = function () {") + Report(c.Expression) + "};")));
    TReport report;
    TestBrowser browser(report.Client);
    ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
    EXPECT_EQ(report.Wait(), std::optional<std::wstring>(c.Expected));
  }
  // jQuery's ready handlers already find the page styled.
  site.Serve("/start.html", Html(page + Script("$(function () {" +
                                               Report("$('#gone').is(':visible') + ' ' + $('#gone').show().css('display')") +
                                               "});")));
  TReport report;
  TestBrowser browser(report.Client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
  EXPECT_EQ(report.Wait(), std::optional<std::wstring>(L"false block"));
}

// history counts the browser's entries, and a move of several entries asks before-browse as
// Back does.
TEST(RuntimePageScripts, HistoryCountsTheSessionAndGoesSeveralEntriesThroughBeforeBrowse) {
  TestHttpServer site;
  site.Serve("/a.html", Html("<p>a</p>"));
  site.Serve("/b.html", Html("<p>b</p>"));
  // One page plays both parts. Without a query it reports the number of entries; with one it goes
  // back two. The report's navigation is refused, so it adds no entry of its own.
  site.Serve("/c.html", Html(Script("window.onload = function () { if (location.search) history.go(-2);"
                                    "else " + Report("history.length") + " };")));
  TReport report;
  TestBrowser browser(report.Client);
  for (const char* page : {"/a.html", "/b.html", "/c.html"}) ASSERT_TRUE(browser.LoadAndWait(site.Url(page)));
  EXPECT_EQ(report.Wait(), std::optional<std::wstring>(L"3"));
  // b.html was already asked about when it was first loaded. Without clearing the events the last
  // check would pass on that old one.
  report.Client.Clear();
  // The entries are now a, b, c and c?back, so going back two from the fourth lands on the second,
  // b.html.
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/c.html?back")));
  EXPECT_TRUE(Pump([&] { return WindowText(browser.Window()) == site.Url("/b.html"); }));
  EXPECT_TRUE(report.Client.Has("browse", site.Url("/b.html")));
}

// Images tell their listeners whether they came, the page's and those a script made, before
// the document's load; a broken or missing one is an error.
TEST(RuntimePageScripts, ImagesFireLoadOrErrorBeforeTheDocumentsLoad) {
  TestHttpServer site;
  TestHttpServer::Response gif;
  gif.ContentType = "image/gif";
  // The length is given because the data contains zero bytes; without it the string would end at
  // the first of them.
  gif.Body = std::string("\x47\x49\x46\x38\x39\x61\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF\x21\xF9\x04\x01\x00"
                         "\x00\x00\x00\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x01\x44\x00\x3B", 42);
  site.Serve("/dot.gif", gif);
  site.Serve("/made.gif", gif);
  // This answer arrives like any image but cannot be decoded, whereas missing.gif is not served at
  // all. Both ways of failing must reach onerror.
  site.Serve("/broken.gif", {.ContentType = "image/gif", .Body = "not an image"});
  // The images may finish in any order, so the list is sorted before it is joined and the expected
  // text is alphabetical. It is read in the window's load handler: an image that fired later would
  // be missing from the report. The function saw is defined ahead of the images so that their
  // handlers find it.
  site.Serve("/start.html",
             Html(Script("var seen = []; function saw(what) { seen.push(what); }") +
                  "<img src=\"dot.gif\" onload=\"saw('page load')\" onerror=\"saw('page error')\">"
                  "<img src=\"missing.gif\" onload=\"saw('missing load')\" onerror=\"saw('missing error')\">"
                  "<img src=\"broken.gif\" onload=\"saw('broken load')\" onerror=\"saw('broken error')\">" +
                  Script("var made = new Image(); made.onload = function () { saw('made load'); };"
                         "made.src = 'made.gif';"
                         "window.onload = function () { " + Report("seen.sort().join() + ', then the document'") + " };")));
  TReport report;
  TestBrowser browser(report.Client);
  ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
  EXPECT_EQ(report.Wait(), std::optional<std::wstring>(L"broken error,made load,missing error,page load, then the document"));
}

// The sheet before a parser's script that is still on its way is asked for at once: it loads
// while the script does, not after it.
TEST(RuntimePageScripts, TheSheetsBeforeAScriptOnItsWayLoadMeanwhile) {
  TestHttpServer site;
  // The answer is held back until ReleaseHeld is called below, so the script is certain to be
  // still on its way when the style sheet is checked.
  site.Serve("/held.js", {.ContentType = "text/javascript", .Body = "var held = 1;", .Hold = true});
  site.Serve("/a.css", {.ContentType = "text/css", .Body = "#box { width: 230px; display: block }"});
  site.Serve("/start.html", Html("<link rel=\"stylesheet\" href=\"a.css\"><script src=\"held.js\"></script>"
                                 "<span id=\"box\">box</span>"));
  RecordingClient client;
  TestBrowser browser(client);
  // Load is used here instead of LoadAndWait, because the page cannot finish until the script is
  // released further down.
  browser.Load(site.Url("/start.html"));
  // Must come before the release: once the script has run, the parser would reach the rest anyway
  // and the request would prove nothing.
  EXPECT_TRUE(Pump([&] { return site.WasAsked("/a.css"); }, std::chrono::seconds(5)));
  site.ReleaseHeld();
  EXPECT_TRUE(Pump([&] { return client.Has("address", site.Url("/start.html")); }));
}

// A parser's script waits for the style sheets before it, linked or imported, however slowly
// they come, so that it and DOMContentLoaded's listeners measure the page styled; a sheet
// that fails holds nothing back.
TEST(RuntimePageScripts, ScriptsWaitForTheStyleSheetsBeforeThem) {
  const struct {
    const char* Name;
    std::string Sheets;  // before the scripts
    // Empty for the deferred case, where measure.js makes the report itself.
    std::string Script;  // reports what the page saw
  } cases[] = {
      {"linked, at DOMContentLoaded", "<link rel=\"stylesheet\" href=\"slow.css\">",
       Script("document.addEventListener('DOMContentLoaded', function () {" + Report("box().offsetWidth") + "});")},
      {"imported by a <style>, jQuery's ready", "<style>@import url(slow.css);</style>",
       "<script src=\"jquery.js\"></script>" + Script("$(function () {" + Report("$('#box').outerWidth()") + "});")},
      {"deferred", "<link rel=\"stylesheet\" href=\"slow.css\"><script defer src=\"measure.js\"></script>", ""},
      {"a sheet that fails", "<link rel=\"stylesheet\" href=\"missing.css\"><link rel=\"stylesheet\" href=\"slow.css\">",
       Script("document.addEventListener('DOMContentLoaded', function () {" + Report("box().offsetWidth") + "});")},
  };
  TestHttpServer site;
  TestHttpServer::Response slow;  // imports another that comes as slowly
  slow.ContentType = "text/css";
  // The width is only in deep.css, so a script that waited for slow.css but not for its import
  // would measure the wrong box. An import is known only once its parent has come, so the two
  // delays of 400 ms add up to about 800.
  slow.Body = "@import url(deep.css); #box { height: 20px }";
  slow.DelayMs = 400;
  site.Serve("/slow.css", slow);
  // Without this rule the box is a plain inline span as wide as its text. Display: block is needed
  // as well, since a width has no effect on an inline element. The same response object is used
  // again, so deep.css keeps the type and the delay of slow.css.
  slow.Body = "#box { width: 230px; display: block }";
  site.Serve("/deep.css", slow);
  // Stands before the slow sheet in its case: the failure must not hold the script back, nor end
  // the wait for the sheet that follows it.
  site.Serve("/missing.css", {.Status = 404, .ContentType = "text/html", .Body = "gone"});
  site.Serve("/jquery.js", {.ContentType = "text/javascript", .Body = JQuery("jquery3")});
  site.Serve("/measure.js", {.ContentType = "text/javascript", .Body = Report("box().offsetWidth")});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // The helper box() comes before the sheets, so its own script has none to wait for. The box
    // has no padding or border, so offsetWidth and jQuery's outerWidth both give 230.
    site.Serve("/start.html", Html(Script("function box() { return document.getElementById('box'); }") + c.Sheets +
                                   "<span id=\"box\">box</span>" + c.Script));
    TReport report;
    TestBrowser browser(report.Client);
    ASSERT_TRUE(browser.LoadAndWait(site.Url("/start.html")));
    EXPECT_EQ(report.Wait(), std::optional<std::wstring>(L"230"));
  }
}
