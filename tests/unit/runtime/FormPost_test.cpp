// Forms that post, through the real runtime and a loopback server: the click asks
// before-browse like a link, the body arrives, redirects rewrite the method as browsers do,
// and the reload and history steps fetch the result's address again with GET.
#include <gtest/gtest.h>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/unit/runtime/RuntimeHarness.h"

namespace {
using namespace std::chrono_literals;

// A form whose button fills the corner of the page, so that a click at (10, 10) submits it.
const char PostForm[] =
    "<form method=post action=post.html?k=1><input type=hidden name=q value='a b'>"
    "<button style='position:absolute;left:0;top:0;width:120px;height:40px'>Go</button></form>";

// SendMessageW returns only once the window has handled each message, so press and release are
// both over on return. The page that answers comes later, so callers pump until it is reported.
void ClickCorner(HWND window) {
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(10, 10));
}

// The first request whose target equals target, query included, or null. The pointer leads into
// requests, which the caller must keep alive; another call with the same vector refills it and
// ends the earlier pointer.
const TestHttpServer::Request* Asked(const TestHttpServer& server, const std::string& target,
                                     std::vector<TestHttpServer::Request>& requests) {
  requests = server.Requests();
  for (const auto& request : requests)
    if (request.Target == target) return &request;
  return nullptr;
}
}  // namespace

TEST(RuntimeFormPost, APostAsksFirstThenSendsItsBodyAndRedirectsAsBrowsersDo) {
  const struct {
    int Status;  // 0: no redirect
    const char* Method;  // of the request that reaches /done.html
  } cases[] = {{0, nullptr}, {301, "GET"}, {302, "GET"}, {303, "GET"}, {307, "POST"}, {308, "POST"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Status);
    // A server and browser for each case, so that no request or event of the previous status can
    // satisfy this one.
    TestHttpServer server;
    server.Serve("/form.html", Html(PostForm));
    TestHttpServer::Response post = Html("<p>posted</p>");
    if (c.Status) {
      post.Status = c.Status;
      post.Headers = {{"Location", "/done.html"}};
    }
    server.Serve("/post.html", post);
    server.Serve("/done.html", Html("<p>done</p>"));
    RecordingClient client;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(server.Url("/form.html")));
    // Loading the form was itself asked about and reported. Without this, browse[0] below would be
    // the form's own event and not the click's.
    client.Clear();
    ClickCorner(browser.Window());
    // The address to wait for is the one at the end of the chain. A redirected post ends at
    // /done.html without k=1, because the Location header carries no query.
    const std::wstring last = server.Url(c.Status ? "/done.html" : "/post.html?k=1");
    ASSERT_TRUE(Pump([&] { return client.Has("address", last); }));

    const auto browse = client.Events("browse");
    // One question for the click and, with a redirect, a second for the address it leads to.
    ASSERT_EQ(browse.size(), c.Status ? 2u : 1u);
    EXPECT_EQ(browse[0].Url, server.Url("/post.html?k=1"));
    EXPECT_FALSE(browse[0].Redirect);
    if (c.Status) {
      EXPECT_TRUE(browse[1].Redirect);
    }
    std::vector<TestHttpServer::Request> requests;
    const TestHttpServer::Request* sent = Asked(server, "/post.html?k=1", requests);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Method, "POST");
    // The space in 'a b' is sent as a plus sign. The button has no name, so it adds nothing to the
    // body.
    EXPECT_EQ(sent->Body, "q=a+b");
    EXPECT_EQ(sent->Header("Content-Type"), "application/x-www-form-urlencoded");
    // Leaves before c.Method is used: it is null in this case, and a std::string cannot be made
    // from null.
    if (!c.Status) continue;
    // This refills requests, so sent must not be read from here on.
    const TestHttpServer::Request* done = Asked(server, "/done.html", requests);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->Method, c.Method);
    // Body and type go together: after 303 the GET has neither, after 307 the POST repeats both.
    EXPECT_EQ(done->Body, std::string(c.Method) == "POST" ? "q=a+b" : "");
    EXPECT_EQ(done->Header("Content-Type"), std::string(c.Method) == "POST" ? "application/x-www-form-urlencoded" : "");
  }
}

TEST(RuntimeFormPost, ARefusedPostSendsNothing) {
  TestHttpServer server;
  server.Serve("/form.html", Html(PostForm));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/form.html")));
  // Set only after the form has loaded, since it refuses every navigation, the form's own
  // included.
  client.CancelBrowse = [](const RecordedEvent&) { return true; };
  ClickCorner(browser.Window());
  ASSERT_TRUE(Pump([&] { return client.Has("browse", server.Url("/post.html?k=1")); }));
  // A request that must not come cannot be waited for, so the loop runs on for a while to give a
  // wrong one time to reach the server.
  PumpFor(300ms);
  EXPECT_FALSE(server.WasAsked("/post.html?k=1"));
  EXPECT_EQ(WindowText(browser.Window()), server.Url("/form.html"));
}

TEST(RuntimeFormPost, ReloadAndHistoryFetchAPostedPageAgainWithGet) {
  TestHttpServer server;
  server.Serve("/form.html", Html(PostForm));
  server.Serve("/post.html", Html("<p>posted</p>"));
  server.Serve("/other.html", Html("<p>other</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/form.html")));
  const std::wstring result = server.Url("/post.html?k=1");
  ClickCorner(browser.Window());
  ASSERT_TRUE(Pump([&] { return client.Has("address", result); }));
  const auto lastRequest = [&] {
    size_t count = server.Requests().size();
    EXPECT_TRUE(Pump([&] { return server.Requests().size() > count; }));
    return server.Requests().back();
  };

  SendMessageW(browser.Window(), WM_KEYDOWN, VK_F5, 0);
  TestHttpServer::Request reload = lastRequest();
  // The query k=1 belongs to the address and is asked for again; q=a+b was only in the body and is
  // gone.
  EXPECT_EQ(reload.Target, "/post.html?k=1");
  EXPECT_EQ(reload.Method, "GET");
  EXPECT_EQ(reload.Body, "");

  // Back shows it again, from memory or with a GET; the form is not sent again.
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/other.html")));
  // The result's address was already reported after the click, so without this the wait for Back
  // would end at once.
  client.Clear();
  // Alt+Left: bit 29 of the last argument says that Alt is held down.
  SendMessageW(browser.Window(), WM_SYSKEYDOWN, VK_LEFT, 1 << 29);
  EXPECT_TRUE(Pump([&] { return client.Has("address", result); }));
  // Counted over the whole test: the click's post is the one allowed, and a reload or Back that
  // sent the form again would make it two.
  size_t posts = 0;
  for (const auto& request : server.Requests()) posts += request.Method == "POST";
  EXPECT_EQ(posts, 1u);
}

TEST(RuntimeFormPost, ScriptSubmitPostsAsTheReadersClickDoes) {
  const struct {
    const char* Enctype;
    // Only the beginning is compared, as the boundary that follows is chosen by the sender.
    const char* ContentType;  // how it begins
    const char* BodyHolds;
  } cases[] = {
      {"application/x-www-form-urlencoded", "application/x-www-form-urlencoded", "q=a+b&h=1"},
      {"multipart/form-data", "multipart/form-data; boundary=", "Content-Disposition: form-data; name=\"q\"\r\n\r\na b\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Enctype);
    TestHttpServer server;
    // The script stands after the form, so getElementById finds it, and the timer submits without
    // any click. This action has no query, so the target is plain /post.html.
    server.Serve("/form.html", Html(std::string("<form id=f method=post action=post.html enctype=") + c.Enctype +
                                    "><input name=q value='a b'><input type=hidden name=h value=1></form>"
                                    "<script>setTimeout(function () { document.getElementById('f').submit(); }, 0);</script>"));
    server.Serve("/post.html", Html("<p>posted</p>"));
    RecordingClient client;
    TestBrowser browser(client);
    ASSERT_TRUE(browser.LoadAndWait(server.Url("/form.html")));
    // The events are not cleared first: the timer may have submitted the form before LoadAndWait
    // returned, and its address would be lost.
    ASSERT_TRUE(Pump([&] { return client.Has("address", server.Url("/post.html")); }));
    EXPECT_TRUE(client.Has("browse", server.Url("/post.html")));
    std::vector<TestHttpServer::Request> requests;
    const TestHttpServer::Request* sent = Asked(server, "/post.html", requests);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->Method, "POST");
    // Searching backwards from position 0 can match only at the start, so 0 means that the header
    // begins with the expected text.
    EXPECT_EQ(sent->Header("Content-Type").rfind(c.ContentType, 0), 0u) << sent->Header("Content-Type");
    EXPECT_NE(sent->Body.find(c.BodyHolds), std::string::npos) << sent->Body;
  }
}

TEST(RuntimeFormPost, APostIntoANewWindowIsPostedThere) {
  TestHttpServer server;
  std::string form = PostForm;
  // Replaces the six characters of "<form " to add the target and leaves the rest of the form as
  // the other tests use it.
  form.replace(form.find("<form "), 6, "<form target=_blank ");
  server.Serve("/form.html", Html(form));
  server.Serve("/post.html", Html("<p>posted</p>"));
  RecordingClient client;
  TestBrowser browser(client);
  ASSERT_TRUE(browser.LoadAndWait(server.Url("/form.html")));
  ClickCorner(browser.Window());
  // The new window reports to the same client, so its address is found here too.
  ASSERT_TRUE(Pump([&] { return client.Has("address", server.Url("/post.html?k=1")); }));
  EXPECT_EQ(client.Events("popup").size(), 1u);
  std::vector<TestHttpServer::Request> requests;
  const TestHttpServer::Request* sent = Asked(server, "/post.html?k=1", requests);
  ASSERT_TRUE(sent);
  EXPECT_EQ(sent->Method, "POST");
  EXPECT_EQ(sent->Body, "q=a+b");
  // The window that the post opened is closed here, and the test waits until none is left, so that
  // it does not last into the next test.
  for (HWND window : RuntimeTopLevelWindows()) SendMessageW(window, WM_CLOSE, 0, 0);
  EXPECT_TRUE(Pump([] { return RuntimeTopLevelWindows().empty(); }));
}
