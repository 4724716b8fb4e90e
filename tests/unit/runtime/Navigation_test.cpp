// Loading pages through the real runtime: what the client is asked and told, in what order
// and on which thread, and what the server is (not) asked for.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

// The location goes into the header exactly as given, so a test can pass a rooted path ("/r2"), a
// bare name ("stop2") or a full address, and the runtime has to resolve each against the address
// that redirected.
TestHttpServer::Response Redirect(int status, const std::string& location) {
  TestHttpServer::Response response;
  response.Status = status;
  response.Headers = {{"Location", location}};
  return response;
}
}  // namespace

// The client's events are compared by position: the question ("browse") has to come before the
// report ("address"), and the size check first makes both indexes valid.
TEST(RuntimeNavigation, LoadAsksThenReportsOnTheUiThreadAndPaints) {
  TestHttpServer server;
  server.Serve("/page.html", Html("<p>Hello</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  const std::wstring url = server.Url("/page.html");

  ASSERT_TRUE(browser.LoadAndWait(url));
  const auto events = client.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, "browse");
  EXPECT_EQ(events[0].Url, url);
  EXPECT_TRUE(events[0].Main);
  EXPECT_FALSE(events[0].Redirect);
  EXPECT_EQ(events[1].Kind, "address");
  // The test's own thread created the browser and pumps its messages, so its id is the one each
  // callback must carry.
  for (const auto& event : events) EXPECT_EQ(event.Thread, GetCurrentThreadId());
  EXPECT_STREQ(Runtime().frame_get_url(Runtime().browser_get_main_frame(browser.Get())), url.c_str());
  EXPECT_EQ(WindowText(browser.Window()), url);
  // Painting may come after the address report, so it is pumped for instead of being checked at
  // once.
  EXPECT_TRUE(Pump([&] { return browser.PaintCount() > 0; }));
  EXPECT_EQ(server.Requests().at(0).Header("User-Agent"), Narrow(TestUserAgent));
}

TEST(RuntimeNavigation, AddressesAreCanonicalBeforeTheClientSeesThem) {
  RecordingClient client;
  // Every navigation is refused once it has been asked about, so the addresses are seen in their
  // final form and no page is fetched from the hosts named below.
  client.CancelBrowse = [](const RecordedEvent&) { return true; };
  TestBrowser browser(client);
  const struct {
    const wchar_t* Given;
    const wchar_t* Seen;
  } cases[] = {
      {L"HTTP://Example.COM/a/./b/../c.html", L"http://example.com/a/c.html"},
      {L"http://example.com/a/%2e%2e/b/%2E/c.html", L"http://example.com/b/c.html"},
      {L"http://example.com:80/x", L"http://example.com/x"},
      {L"https://example.com:443/y?q=1#f", L"https://example.com/y?q=1#f"},
      {L"http://example.com:8080", L"http://example.com:8080/"},
  };
  for (const auto& c : cases) {
    // Clearing makes event 0 belong to this case; otherwise the first case's address would be
    // compared each time.
    client.Clear();
    browser.Load(c.Given);
    ASSERT_TRUE(Pump([&] { return !client.Events("browse").empty(); })) << c.Given;
    EXPECT_EQ(client.Events("browse")[0].Url, c.Seen) << c.Given;
  }
}

// A page is loaded first so that there is something to keep: after the refusal the window text and
// the main frame's address must both still name /a.html.
TEST(RuntimeNavigation, CancelledNavigationFetchesNothingAndKeepsThePage) {
  TestHttpServer server;
  server.Serve("/a.html", Html("<p>A</p>"));
  server.Serve("/b.html", Html("<p>B</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/a.html")));

  client.CancelBrowse = [](const RecordedEvent& event) { return event.Url.find(L"/b.html") != std::wstring::npos; };
  client.Clear();
  browser.Load(server.Url("/b.html"));
  ASSERT_TRUE(Pump([&] { return !client.Events("browse").empty(); }));
  // That something does not happen cannot be waited for, so the loop runs for a fixed time in
  // which a wrongly started fetch would reach the server.
  PumpFor(500ms);
  EXPECT_FALSE(server.WasAsked("/b.html"));
  EXPECT_TRUE(client.Events("address").empty());
  EXPECT_EQ(WindowText(browser.Window()), server.Url("/a.html"));
  EXPECT_EQ(Runtime().frame_get_url(Runtime().browser_get_main_frame(browser.Get())), server.Url("/a.html"));
}

TEST(RuntimeNavigation, EachRedirectHopIsAskedAbout) {
  TestHttpServer server;
  server.Serve("/r1", Redirect(302, "/r2"));
  // A full address with "/sub/../" in it: the client must be asked about /final.html, which shows
  // that redirect targets are made canonical just as given addresses are.
  server.Serve("/r2", Redirect(301, Narrow(server.Url("/sub/../final.html"))));
  server.Serve("/final.html", Html("<p>final</p>"));
  // A relative location without a slash: resolved against /stop1 it gives /stop2.
  server.Serve("/stop1", Redirect(307, "stop2"));
  server.Serve("/stop2", Html("<p>never</p>"));
  RecordingClient client;
  TestBrowser browser(client);

  browser.Load(server.Url("/r1"));
  // The address is reported once for the whole chain, after the last hop, so by then all three
  // questions (/r1, /r2, /final.html) have been recorded.
  ASSERT_TRUE(Pump([&] { return !client.Events("address").empty(); }));
  const auto browses = client.Events("browse");
  ASSERT_EQ(browses.size(), 3u);
  EXPECT_EQ(browses[0].Url, server.Url("/r1"));
  EXPECT_FALSE(browses[0].Redirect);
  EXPECT_EQ(browses[1].Url, server.Url("/r2"));
  EXPECT_TRUE(browses[1].Redirect);
  EXPECT_EQ(browses[2].Url, server.Url("/final.html"));
  EXPECT_TRUE(browses[2].Redirect);
  ASSERT_EQ(client.Events("address").size(), 1u);
  EXPECT_EQ(client.Events("address")[0].Url, server.Url("/final.html"));

  // A cancelled hop ends the navigation where it is: the page on show stays.
  client.CancelBrowse = [](const RecordedEvent& event) { return event.Redirect; };
  client.Clear();
  browser.Load(server.Url("/stop1"));
  // Two questions are expected, /stop1 itself and its redirect to /stop2. Only the second has
  // Redirect set, so the first request still goes out and the chain ends at the hop.
  ASSERT_TRUE(Pump([&] { return client.Events("browse").size() == 2; }));
  PumpFor(500ms);
  EXPECT_FALSE(server.WasAsked("/stop2"));
  EXPECT_TRUE(client.Events("address").empty());
  EXPECT_EQ(WindowText(browser.Window()), server.Url("/final.html"));
}

// Two addresses redirect to each other. The first request plus 20 followed redirects makes 21
// requests; the 21st answer is a redirect too, but it is not followed.
TEST(RuntimeNavigation, RedirectLoopEndsAfterTwentyHops) {
  TestHttpServer server;
  server.Serve("/loop", Redirect(302, "/loop?again"));
  server.Serve("/loop?again", Redirect(302, "/loop"));
  server.Serve("/after.html", Html("<p>after</p>"));
  RecordingClient client;
  TestBrowser browser(client);

  browser.Load(server.Url("/loop"));
  // Giving up still ends in an address report, which is what this wait relies on. The load at the
  // end shows that the browser can be used afterwards.
  ASSERT_TRUE(Pump([&] { return !client.Events("address").empty(); }));
  int redirects = 0;
  for (const auto& event : client.Events("browse")) redirects += event.Redirect ? 1 : 0;
  EXPECT_EQ(redirects, 20);
  EXPECT_EQ(server.Requests().size(), 21u);
  EXPECT_TRUE(browser.LoadAndWait(server.Url("/after.html")));
}

TEST(RuntimeNavigation, InnerFramesAskTooButOnlyThePageReportsItsAddress) {
  TestHttpServer site;
  TestHttpServer other;
  site.Serve("/outer.html", Html("<iframe src=\"inner.html\"></iframe>"
                                 "<iframe name=\"x\" src=\"" + Narrow(other.Url("/frame.html")) + "\"></iframe>"));
  site.Serve("/inner.html", Html("<a href=\"#below\">below</a> <a href=\"next.html\">next</a>"
                                 "<p id=\"below\">below</p>"));
  site.Serve("/next.html", Html("<a href=\"top.html\" target=\"_top\">out of the frame</a>"));
  site.Serve("/top.html", Html("<p>top</p>"));
  other.Serve("/frame.html", Html("<p>other site</p>"));
  RecordingClient client;
  const std::wstring otherSite = other.Url("/");
  // rfind from position 0 is a prefix test: whatever lies on the second server is refused, while
  // the first server's pages load.
  client.CancelBrowse = [&](const RecordedEvent& event) { return event.Url.rfind(otherSite, 0) == 0; };
  TestBrowser browser(client);

  ASSERT_TRUE(browser.LoadAndWait(site.Url("/outer.html")));
  // The outer page counts as loaded before its inner frames have to be, so the inner document is
  // waited for separately.
  ASSERT_TRUE(Pump([&] { return FramesShowing(browser.Window(), site.Url("/inner.html")) == 1; }));
  PumpFor(300ms);
  EXPECT_FALSE(other.WasAsked("/frame.html"));
  // The flag is set only if the refused address was asked about at all, and then only if the
  // question was marked as coming from an inner frame.
  bool askedForOther = false;
  for (const auto& event : client.Events("browse"))
    if (event.Url == other.Url("/frame.html")) askedForOther = !event.Main;
  EXPECT_TRUE(askedForOther);
  // Each inner frame is a child window of the browser's own.
  EXPECT_EQ(ChildWindows(browser.Window()).size(), 2u);

  // The inner frame's own moves, within its page and to another, leave the browser's address.
  HWND inner = nullptr;
  // A frame's window text is its address, which tells the two child windows apart; the refused
  // frame does not show inner.html.
  for (HWND child : ChildWindows(browser.Window()))
    if (WindowText(child) == site.Url("/inner.html")) inner = child;
  ASSERT_NE(inner, nullptr);
  // Tab moves the focus to the next link and Enter follows it. In inner.html the first call takes
  // "#below"; the focus stays there, so one more Tab in the second call reaches "next.html".
  const auto follow = [&](int tabs) {
    for (int i = 0; i < tabs; ++i) SendMessageW(inner, WM_KEYDOWN, VK_TAB, 0);
    SendMessageW(inner, WM_KEYDOWN, VK_RETURN, 0);
  };
  follow(1);
  // A move within the document is finished when SendMessageW returns, so no pumping is needed
  // here, unlike for next.html, which has to be fetched.
  EXPECT_EQ(WindowText(inner), site.Url("/inner.html#below"));
  follow(1);
  ASSERT_TRUE(Pump([&] { return WindowText(inner) == site.Url("/next.html"); }));
  // The events were not cleared since the start, so a count of one covers the outer page's load
  // and both moves of the inner frame.
  const auto addresses = client.Events("address");
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_TRUE(addresses[0].Main);
  EXPECT_EQ(addresses[0].Url, site.Url("/outer.html"));
  EXPECT_EQ(WindowText(browser.Window()), site.Url("/outer.html"));
  // A link out of the frame moves the page, which reports.
  follow(1);
  ASSERT_TRUE(Pump([&] { return client.Events("address").size() == 2; }));
  EXPECT_TRUE(client.Events("address")[1].Main);
  EXPECT_EQ(client.Events("address")[1].Url, site.Url("/top.html"));
}

TEST(RuntimeNavigation, AFragmentOfThePageIsAnAddressChangeWithoutAFetch) {
  TestHttpServer server;
  std::string paragraphs;
  // Enough paragraphs to make the page taller than the view; without them "#end" could be reached
  // with the scroll position still at 0.
  for (int i = 0; i < 200; ++i) paragraphs += "<p>paragraph " + std::to_string(i) + "</p>";
  server.Serve("/long.html", Html("<a href=\"#end\">to the end</a>" + paragraphs + "<h2 id=\"end\">End</h2>"));
  RecordingClient client;
  TestBrowser browser(client);
  const HWND view = browser.Window();
  const std::wstring page = server.Url("/long.html");
  ASSERT_TRUE(browser.LoadAndWait(page));

  client.Clear();
  SendMessageW(view, WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(view, WM_KEYDOWN, VK_RETURN, 0);
  // Read without pumping: both events must have been delivered while the key message was handled.
  const auto events = client.Events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].Kind, "browse");
  EXPECT_EQ(events[0].Url, page + L"#end");
  EXPECT_EQ(events[1].Kind, "address");
  EXPECT_EQ(events[1].Url, page + L"#end");
  EXPECT_TRUE(events[1].Main);
  EXPECT_GT(GetScrollPos(view, SB_VERT), 0);
  EXPECT_EQ(WindowText(view), page + L"#end");

  // Back through the history: the same document again, at its top.
  SendMessageW(view, WM_SYSKEYDOWN, VK_LEFT, 1 << 29);
  // Bit 29 in the key message above says that Alt is held, which makes it Alt+Left. Going back
  // reports the address without the fragment, again within the call.
  EXPECT_EQ(client.Events("address").back().Url, page);
  EXPECT_EQ(GetScrollPos(view, SB_VERT), 0);
  EXPECT_EQ(server.Requests().size(), 1u);
  // A fragment-only address given from outside moves within the page as well.
  ASSERT_TRUE(browser.LoadAndWait(page + L"#end"));
  EXPECT_GT(GetScrollPos(view, SB_VERT), 0);
  // Still the one request from the first load: following the link, going back and loading the
  // fragment address all reuse the document.
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(RuntimeNavigation, StopEndsEveryFetchInProgress) {
  const struct {
    const char* Name;
    bool ByKey;
    bool Framed;
  } cases[] = {{"stop-load", false, false}, {"Esc", true, false}, {"inner frame", false, true}};
  // Each case gets its own server and browser, so a request or event left from one stop cannot
  // satisfy the next case's checks.
  for (const auto& c : cases) {
    TestHttpServer server;
    TestHttpServer::Response held = Html("<p>slow</p>");
    held.Hold = true;
    server.Serve("/slow.html", held);
    server.Serve("/framed.html", Html("<iframe src=\"slow.html\"></iframe>"));
    server.Serve("/next.html", Html("<p>next</p>"));
    RecordingClient client;
    TestBrowser browser(client);

    // The framed page loads fully although its inner frame's answer is held back. The else belongs
    // to this if, because the gtest macro is built to leave no open if behind.
    if (c.Framed) ASSERT_TRUE(browser.LoadAndWait(server.Url("/framed.html"))) << c.Name;
    else browser.Load(server.Url("/slow.html"));
    // The stop must come while the fetch is under way, so the request has to have reached the
    // server first.
    ASSERT_TRUE(Pump([&] { return server.WasAsked("/slow.html"); })) << c.Name;
    if (c.ByKey) SendMessageW(browser.Window(), WM_KEYDOWN, VK_ESCAPE, 0);
    else Runtime().browser_stop_load(browser.Get());
    // The answer is let go only after the stop, and the pumping that follows gives it time to show
    // up if the fetch were still alive.
    server.ReleaseHeld();
    PumpFor(700ms);
    EXPECT_FALSE(client.Has("address", server.Url("/slow.html"))) << c.Name;
    // An inner frame reports no address to the client, so the framed case is judged by what the
    // frame windows show.
    EXPECT_EQ(FramesShowing(browser.Window(), server.Url("/slow.html")), 0u) << c.Name;
    EXPECT_TRUE(browser.LoadAndWait(server.Url("/next.html"))) << c.Name;
  }
}

TEST(RuntimeNavigation, LocalAddressesAndEveryKindOfAnswerAreShown) {
  TestHttpServer server;
  TestHttpServer::Response text;
  text.ContentType = "text/plain";
  text.Body = "plain <b>text</b>";
  server.Serve("/text", text);
  TestHttpServer::Response binary;
  binary.ContentType = "application/octet-stream";
  // The length is given because the text starts with a zero byte, which would otherwise end it at
  // once. Seven bytes are written out and the literal's own terminator is the eighth.
  binary.Body = std::string("\0\x01\xff\xfe PK", 8);
  server.Serve("/data.bin", binary);
  TestHttpServer::Response binaryAsHtml = binary;
  binaryAsHtml.ContentType = "text/html";
  // Adds 1000 times 8 bytes, making 8008 with the copied ones: zero bytes, invalid UTF-8 and
  // markup that breaks off, all declared as HTML.
  for (int i = 0; i < 1000; ++i) binaryAsHtml.Body += std::string("\x00\xc3<\xff>&#", 8);
  server.Serve("/garbage.html", binaryAsHtml);
  TestHttpServer::Response dropped;
  dropped.Drop = true;
  server.Serve("/dropped.html", dropped);
  // Thousands of opening brackets, then a table, a link and a run of quotes, none of them closed.
  server.Serve("/malformed.html", Html(std::string(5000, '<') + "<table><tr><td><a href=" + std::string(3000, '"')));
  // Six megabytes (6 << 20 bytes) in one word without a place to break.
  TestHttpServer::Response huge = Html(std::string(6 << 20, 'x'));
  server.Serve("/huge.html", huge);
  TempDir folder;
  WriteFileBytes(folder.File(L"local page.html"), "<html><body><p>local</p></body></html>");
  // Escaping can turn one character into three, as the space in the file name becomes %20, hence
  // three times the path length.
  wchar_t fileUrl[MAX_PATH * 3] = L"";
  DWORD length = MAX_PATH * 3;
  UrlCreateFromPathW(folder.File(L"local page.html").c_str(), fileUrl, &length, 0);

  RecordingClient client;
  TestBrowser browser(client);
  const std::wstring urls[] = {server.Url("/text"), server.Url("/data.bin"), server.Url("/garbage.html"),
                               server.Url("/dropped.html"), server.Url("/missing.html"),
                               server.Url("/malformed.html"), server.Url("/huge.html"), fileUrl,
                               L"about:blank"};
  // One browser goes through all addresses in turn. The dropped connection and the page that is
  // not served must also count as loaded, show the address asked for and paint.
  for (const std::wstring& url : urls) {
    // Taken before the load, so that paints of the previous page do not count for this one.
    const int paints = browser.PaintCount();
    EXPECT_TRUE(browser.LoadAndWait(url)) << Narrow(url);
    EXPECT_EQ(WindowText(browser.Window()), url);
    EXPECT_TRUE(Pump([&] { return browser.PaintCount() > paints; })) << Narrow(url);
  }
}
