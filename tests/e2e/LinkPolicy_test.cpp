// Where the viewer's browser may go, end to end: the real viewer and runtime, help sites on
// loopback servers, and a recorder standing in for the programs the shell would start.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/RotClient.h"
#include "tests/support/ViewerProcess.h"

namespace {

// Gives each test a viewer of its own, already showing the start page, with two servers and an
// empty record of hand-offs. Tests act through the remote object or the keyboard and then look at
// three witnesses: the status line, the servers' request logs and the recorder's file.
class LinkPolicy : public testing::Test {
protected:
  void SetUp() override {
    // Set before the viewer starts, because a process takes its copy of the environment when it is
    // created.
    SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
    help.Serve("/help/", {.Body = "<p>start</p>"});
    uid = L"links-" + std::to_wstring(GetCurrentProcessId());
    viewer = std::make_unique<TestViewer>(uid + L" " + Base());
    object = viewer->WaitForObject(uid);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(viewer->WaitForStatus(Base()));
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT in SetUp has failed, so either pointer may still be null
    // here.
    if (object) CallMethod(object.Get(), L"CloseHelp");
    if (viewer) viewer->Process().WaitForExit(20000);
  }

  std::wstring Base() const { return help.Url("/help/"); }
  // Must match the address HelpCommsOpenHelpPage builds: topic becomes /help/index.html?topic.htm.
  std::wstring Page(const std::string& name) const {
    return help.Url("/help/index.html?" + name + ".htm");
  }
  // Serves a help page and shows it.
  void Show(const std::string& name, const std::string& body) {
    help.Serve("/help/index.html?" + name + ".htm", {.Body = body});
    ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", Widen(name)).Result, S_OK);
    ASSERT_TRUE(viewer->WaitForStatus(Page(name))) << viewer->StatusText();
  }
  std::wstring Handed() const { return ReadFileUtf8(log.File(L"shell.log")); }
  bool WaitForHanded(const std::wstring& address) const {
    // The line end is part of the search, so a longer address that merely begins with this one
    // does not count; either style of line end will do.
    return WaitUntil([&] { return Handed().find(address + L"\n") != std::wstring::npos ||
                                  Handed().find(address + L"\r\n") != std::wstring::npos; });
  }
  // Follows the page's first link by keyboard, as a user would.
  void FollowFirstLink() {
    HWND browser = nullptr;
    for (HWND child : ChildWindows(viewer->WaitForMainWindow()))
      if (WindowText(child) == viewer->StatusText()) browser = child;
    ASSERT_NE(browser, nullptr);
    SetForegroundWindow(viewer->WaitForMainWindow());
    // Tab moves the focus to the page's first link and Enter follows it; posted messages keep
    // their order in the window's queue.
    PostMessageW(browser, WM_KEYDOWN, VK_TAB, 0);
    PostMessageW(browser, WM_KEYUP, VK_TAB, 0);
    PostMessageW(browser, WM_KEYDOWN, VK_RETURN, 0);
    PostMessageW(browser, WM_KEYUP, VK_RETURN, 0);
  }
  int TopLevelWindowCount() {
    int count = 0;
    for (HWND window : TopLevelWindows(viewer->Process().Id()))
      if (IsWindowVisible(window)) ++count;
    return count;
  }

  // Members are destroyed in reverse order: the remote object and the viewer go before the servers
  // and the log directory they use.
  TempDir log;
  TestHttpServer help;
  TestHttpServer other;
  std::wstring uid;
  std::unique_ptr<TestViewer> viewer;
  Microsoft::WRL::ComPtr<IDispatch> object;
};

// Makes a page that moves on by itself after 0 seconds, so that a test needs no click to start a
// navigation.
std::string Refresh(const std::wstring& to) {
  return "<meta http-equiv=\"refresh\" content=\"0; url=" + Narrow(to) + "\"><p>moving</p>";
}

}  // namespace

TEST_F(LinkPolicy, ThePrintWindowGoesOutAndTheBrowserStays) {
  ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"_hm_print_window")).Result,
            S_OK);
  EXPECT_TRUE(WaitForHanded(Page("_hm_print_window")));
  // The page lies below the base address and still goes outside, so the help server must not see a
  // request for it from the browser.
  EXPECT_FALSE(help.WasAsked("/help/index.html?_hm_print_window.htm"));
  EXPECT_EQ(viewer->StatusText(), Base());
}

TEST_F(LinkPolicy, APdfElsewhereGoesOut) {
  // The capital ending shows that .PDF counts as .pdf, and the recorder must receive the address
  // with its letters unchanged.
  const std::wstring pdf = other.Url("/manual.PDF");
  Show("topic", Refresh(pdf));
  EXPECT_TRUE(WaitForHanded(pdf));
  EXPECT_FALSE(other.WasAsked("/manual.PDF"));
  EXPECT_EQ(viewer->StatusText(), Page("topic"));
}

TEST_F(LinkPolicy, ARedirectToAnotherSiteIsRefusedAndThatSiteNeverAsked) {
  help.Serve("/help/index.html?moved.htm",
             {.Status = 302, .Headers = {{"Location", Narrow(other.Url("/away.htm"))}}});
  other.Serve("/away.htm", {.Body = "<p>away</p>"});
  ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"moved")).Result, S_OK);
  // The first address is below the base and is fetched; only the 302 answer leads away. Waiting
  // for this request shows that the redirect was reached before its absence elsewhere is checked.
  ASSERT_TRUE(help.WaitForRequest("/help/index.html?moved.htm"));
  LetTheViewerAct();
  EXPECT_FALSE(other.WasAsked("/away.htm"));
  EXPECT_EQ(viewer->StatusText(), Base());
  EXPECT_EQ(Handed(), L"");
}

TEST_F(LinkPolicy, AnInnerFrameOutsideTheSiteIsNotLoadedWhileThePageIs) {
  help.Serve("/help/inner.htm", {.Body = "<p>inner</p>"});
  other.Serve("/frame.htm", {.Body = "<p>outside</p>"});
  help.Serve("/help/index.html?frames.htm",
             {.Body = "<p>around</p><iframe src=\"" + Narrow(other.Url("/frame.htm")) +
                      "\"></iframe><iframe src=\"../help/inner.htm\"></iframe>"});
  ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"frames")).Result, S_OK);
  // The permitted frame stands after the foreign one in the page, so its request shows that the
  // browser has got as far as loading frames.
  EXPECT_TRUE(help.WaitForRequest("/help/inner.htm"));
  LetTheViewerAct();
  EXPECT_FALSE(other.WasAsked("/frame.htm"));
  // The status line shows the page asked for: an inner frame's address is not the browser's.
  EXPECT_EQ(viewer->StatusText(), Page("frames"));
}

TEST_F(LinkPolicy, APopUpToAHelpPageOpensAWindowOfItsOwn) {
  help.Serve("/help/index.html?target.htm", {.Body = "<p>target</p>"});
  // Counted before the click, so that exactly one more visible window means the pop-up.
  const int before = TopLevelWindowCount();
  Show("popup", "<a href=\"index.html?target.htm\" target=\"_blank\">open</a>");
  FollowFirstLink();
  EXPECT_TRUE(help.WaitForRequest("/help/index.html?target.htm"));
  EXPECT_TRUE(WaitUntil([&] { return TopLevelWindowCount() == before + 1; }));
  // The pop-up reports its address to the same status line.
  EXPECT_TRUE(viewer->WaitForStatus(Page("target")));
}

TEST_F(LinkPolicy, APopUpToAPdfElsewhereGoesOutAndOpensNoWindow) {
  const std::wstring pdf = other.Url("/doc.pdf");
  const int before = TopLevelWindowCount();
  Show("pdfpopup", "<a href=\"" + Narrow(pdf) + "\" target=\"_blank\">pdf</a>");
  FollowFirstLink();
  // The hand-off is awaited first: by then the policy has decided, and the window count can be
  // compared.
  EXPECT_TRUE(WaitForHanded(pdf));
  EXPECT_EQ(TopLevelWindowCount(), before);
  EXPECT_FALSE(other.WasAsked("/doc.pdf"));
}

TEST_F(LinkPolicy, APopUpToAnyOtherSiteOpensNothing) {
  other.Serve("/site.htm", {.Body = "<p>site</p>"});
  const int before = TopLevelWindowCount();
  Show("otherpopup", "<a href=\"" + Narrow(other.Url("/site.htm")) + "\" target=\"_blank\">x</a>");
  FollowFirstLink();
  // Nothing signals a refusal, so the viewer is given time to act before the checks that nothing
  // happened.
  LetTheViewerAct();
  EXPECT_EQ(TopLevelWindowCount(), before);
  EXPECT_FALSE(other.WasAsked("/site.htm"));
  EXPECT_EQ(Handed(), L"");
}

TEST_F(LinkPolicy, OtherSchemesEndingInPdfAreRefused) {
  // The address ends in .pdf, so a rule that looked at the ending alone would hand it out; the
  // scheme must decide.
  Show("scheme", Refresh(L"search-ms:query=x&crumb=location:\\\\127.0.0.1\\share,x.pdf"));
  LetTheViewerAct();
  EXPECT_EQ(Handed(), L"");
  EXPECT_EQ(viewer->StatusText(), Page("scheme"));
}

// Inner frames load without a click: each of these once reached another host or the shell.
TEST(LinkPolicyBoundaries, FramesThatDisguiseAnotherHostFetchNothingAndHandNothingOut) {
  TempDir log;
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
  TestHttpServer help;
  TestHttpServer elsewhere("127.0.0.2");
  const std::wstring base = help.Url("");  // no final slash: the guide allows it
  const std::string host = Narrow(base.substr(7));                  // 127.0.0.1:port
  const std::string other = Narrow(elsewhere.Url("").substr(7));    // 127.0.0.2:port
  // In the first two, the text before @ is user information and the real host follows it; the
  // first even begins with the whole base address, which a plain prefix comparison would accept.
  // The next two carry .pdf in the query or the fragment, not in the path. The last is a genuine
  // page of the site and must load.
  const std::string frames[] = {
      "http://" + host + "@" + other + "/userinfo.htm",
      "http://www.tamsa.com@" + other + "/maker.htm",
      "http://" + other + "/page.htm?x=.pdf",
      "http://" + other + "/page.htm#.pdf",
      "/inner.htm",
  };
  std::string page = "<p>around</p>";
  for (const std::string& frame : frames) page += "<iframe src=\"" + frame + "\"></iframe>";
  help.Serve("/", {.Body = page});
  help.Serve("/inner.htm", {.Body = "<p>inner</p>"});

  const std::wstring uid = L"bounds-" + std::to_wstring(GetCurrentProcessId());
  TestViewer viewer(uid + L" " + base);
  const auto object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  EXPECT_TRUE(help.WaitForRequest("/inner.htm"));
  LetTheViewerAct();
  // The streamed text is evaluated only when the check fails, that is, when there is a first
  // request to name.
  EXPECT_TRUE(elsewhere.Requests().empty()) << elsewhere.Requests()[0].Target;
  EXPECT_EQ(ReadFileUtf8(log.File(L"shell.log")), L"");
  CallMethod(object.Get(), L"CloseHelp");
  viewer.Process().WaitForExit(20000);
}
