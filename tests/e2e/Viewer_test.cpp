// The viewer end to end: the real program under Wine, a help site on a loopback server, and
// this test as the controlling application in another process.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/RotClient.h"
#include "tests/support/ViewerProcess.h"
#include "toolkit/Controls.h"
#include "toolkit/Exception.h"

namespace {

const std::wstring kRotPrefix = HelpViewerRotPrefix;

// A uid no other test running at the same time uses.
std::wstring UniqueUid(const wchar_t* name) {
  // The process id keeps apart test processes running in parallel, the name keeps apart the tests
  // within one. The same name gives the same uid again, so a loop that reuses one lets each viewer
  // exit before it starts the next.
  return std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId());
}

// Counts rather than finds, so that a leftover (0 expected) and a double registration (2 expected)
// can both be told from a single one. An item moniker's display name begins with its "!"
// delimiter, hence the two spellings.
int RotEntries(const std::wstring& name) {
  int count = 0;
  for (const std::wstring& entry : RotDisplayNames())
    if (entry == name || entry == L"!" + name) ++count;
  return count;
}

class Viewer : public testing::Test {
protected:
  // Runs before each test with a fresh server. A test that needs another answer for one of these
  // paths serves it again before it starts its viewer.
  void SetUp() override {
    server.Serve("/help/", {.Body = "<title>Start</title><p>Welcome</p>"});
    server.Serve("/help/index.html", {.Body = "<p>Topic</p>"});
  }
  // The closing slash matters: the viewer appends the page's file name directly to this address.
  std::wstring Base() const { return server.Url("/help/"); }

  // As a fixture member the server outlives the viewers, which are locals of the test bodies, so
  // no viewer loses its site while it runs.
  TestHttpServer server;
};

}  // namespace

TEST_F(Viewer, RegistersUnderItsUidAndShowsTheBaseAddress) {
  // Blanks inside the quotes stay part of the uid.
  for (const std::wstring& uid : {UniqueUid(L"42"), L" " + UniqueUid(L"a") + L" "}) {
    // Without the quotes the blanks around the second uid would only separate arguments.
    TestViewer viewer(Quoted(uid) + L" " + Base() + L" -1");
    ASSERT_NE(viewer.WaitForObject(uid), nullptr) << "uid '" << uid << "'";
    EXPECT_EQ(RotEntries(kRotPrefix + uid), 1);
    ASSERT_NE(viewer.WaitForMainWindow(), nullptr);
    EXPECT_EQ(WindowText(viewer.WaitForMainWindow()), L"Tamsa Help");
    EXPECT_TRUE(viewer.WaitForStatus(Base()));
    ASSERT_EQ(CallMethod(viewer.WaitForObject(uid).Get(), L"CloseHelp").Result, S_OK);
    // The name is counted again only after the process has ended, because CloseHelp returns before
    // the shutdown is complete.
    ASSERT_TRUE(viewer.Process().WaitForExit(20000));
    EXPECT_EQ(RotEntries(kRotPrefix + uid), 0);
  }
}

TEST_F(Viewer, MissingArgumentsReadAsEmpty) {
  // No arguments: the empty uid registers the prefix alone, and the empty base loads nothing.
  // That name is shared by every viewer started so: only this test uses it.
  TestViewer bare(L"");
  ASSERT_NE(bare.WaitForObject(L""), nullptr);
  ASSERT_NE(bare.WaitForMainWindow(), nullptr);
  EXPECT_EQ(bare.StatusText(), L"Loading...");
  // An empty pair of quotes in front is skipped: the next argument is the uid.
  const std::wstring uid = UniqueUid(L"quotes");
  // With process id 1234 the command line begins with "" quotes-1234, and the object has to appear
  // under quotes-1234, not under the empty uid.
  TestViewer quoted(L"\"\" " + uid + L" " + Base());
  ASSERT_NE(quoted.WaitForObject(uid), nullptr);
  EXPECT_TRUE(quoted.WaitForStatus(Base()));
}

TEST_F(Viewer, StatusLineReadsLoadingUntilTheFirstAddressArrives) {
  server.Serve("/help/", {.Body = "<p>late</p>", .Hold = true});
  const std::wstring uid = UniqueUid(L"loading");
  TestViewer viewer(uid + L" " + Base());
  ASSERT_NE(viewer.WaitForMainWindow(), nullptr);
  // Once the request is in and held, the load is certainly under way, so the text read next
  // belongs to a running load and not to the moment before it.
  ASSERT_TRUE(server.WaitForRequest("/help/"));
  EXPECT_EQ(viewer.StatusText(), L"Loading...");
  server.ReleaseHeld();
  EXPECT_TRUE(viewer.WaitForStatus(Base()));
}

TEST_F(Viewer, OpenHelpPageLoadsTheBaseJoinedWithThePageName) {
  struct Case {
    std::string BasePath;  // the base address's path on the server
    std::wstring Page;
    std::string Asked;     // what the server is asked for
  };
  // The address asked for is the base, then "index.html?", the page name and ".htm", with nothing
  // put between base and file name. So "/help" and "topic" give "/helpindex.html?topic.htm". The
  // expected targets all differ, so a request from an earlier turn cannot satisfy a later one.
  const Case cases[] = {
      {"/help/", L"topic", "/help/index.html?topic.htm"},
      {"/help", L"topic", "/helpindex.html?topic.htm"},  // no slash: joined onto the segment
      {"/help/", L"", "/help/index.html?.htm"},
      {"/help/", L"a&b=c", "/help/index.html?a&b=c.htm"},
  };
  for (const Case& c : cases) {
    server.Serve(c.BasePath, {.Body = "<p>base</p>"});
    server.Serve(c.Asked, {.Body = "<p>page</p>"});
    const std::wstring uid = UniqueUid(L"page");
    TestViewer viewer(uid + L" " + server.Url(c.BasePath));
    auto object = viewer.WaitForObject(uid);
    ASSERT_NE(object, nullptr);
    // The base address has to be showing before the call, so that the later change of the status
    // line can only come from the page request.
    ASSERT_TRUE(viewer.WaitForStatus(server.Url(c.BasePath)));
    EXPECT_EQ(CallMethod(object.Get(), L"OpenHelpPage", c.Page).Result, S_OK);
    EXPECT_TRUE(server.WaitForRequest(c.Asked)) << c.Asked;
    EXPECT_TRUE(viewer.WaitForStatus(server.Url(c.Asked))) << viewer.StatusText();
    CallMethod(object.Get(), L"CloseHelp");
    // The next turn uses the same uid; a viewer still running would leave two objects under one
    // name.
    EXPECT_TRUE(viewer.Process().WaitForExit(20000));
  }
}

TEST_F(Viewer, PageNamesGoIntoTheAddressUnescaped) {
  // Blanks and number signs are not escaped by the viewer: what follows "#" is a fragment,
  // which a browser does not send, and the blank is the browser's to encode.
  server.Serve("/help/index.html?a b", {.Body = "<p>page</p>"});
  server.Serve("/help/index.html?a%20b", {.Body = "<p>page</p>"});
  const std::wstring uid = UniqueUid(L"unescaped");
  TestViewer viewer(uid + L" " + Base());
  auto object = viewer.WaitForObject(uid);
  ASSERT_TRUE(viewer.WaitForStatus(Base()));
  EXPECT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"a b#c")).Result, S_OK);
  // Either spelling of the blank is accepted.
  EXPECT_TRUE(WaitUntil([&] {
    return server.WasAsked("/help/index.html?a%20b") || server.WasAsked("/help/index.html?a b");
  }));
  // The name "a b#c" becomes "index.html?a b#c.htm", so the added ".htm" ends up in the fragment.
  // The server never sees that part, which is why it is looked for in the status line.
  EXPECT_TRUE(WaitUntil([&] { return viewer.StatusText().ends_with(L"#c.htm"); }))
      << viewer.StatusText();
}

TEST_F(Viewer, OpenHelpChangesNothingAndSucceeds) {
  const std::wstring uid = UniqueUid(L"openhelp");
  TestViewer viewer(uid + L" " + Base());
  auto object = viewer.WaitForObject(uid);
  ASSERT_TRUE(viewer.WaitForStatus(Base()));
  // Taken after the base page has loaded, so that its own request is already in the count.
  const size_t asked = server.Requests().size();
  EXPECT_EQ(CallMethod(object.Get(), L"OpenHelp", 17).Result, S_OK);
  // That nothing happens cannot be waited for as an event; the viewer gets time to act before the
  // count and the status are compared.
  LetTheViewerAct();
  EXPECT_EQ(server.Requests().size(), asked);
  EXPECT_EQ(viewer.StatusText(), Base());
}

TEST_F(Viewer, APageRequestStopsTheLoadInProgress) {
  server.Serve("/help/index.html?slow.htm", {.Body = "<p>slow</p>", .Hold = true});
  const std::wstring uid = UniqueUid(L"stop");
  TestViewer viewer(uid + L" " + Base());
  auto object = viewer.WaitForObject(uid);
  ASSERT_TRUE(viewer.WaitForStatus(Base()));
  CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"slow"));
  // Without this wait the second call could arrive before the first load had begun, and there
  // would be nothing to stop.
  ASSERT_TRUE(server.WaitForRequest("/help/index.html?slow.htm"));
  CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"fast"));
  EXPECT_TRUE(viewer.WaitForStatus(server.Url("/help/index.html?fast.htm")));
  // The slow answer is let go only after the fast page shows. If the first load were still alive,
  // it would now finish and put its own address in the status line.
  server.ReleaseHeld();
  LetTheViewerAct();
  EXPECT_EQ(viewer.StatusText(), server.Url("/help/index.html?fast.htm"));
}

TEST_F(Viewer, CloseHelpDuringALoadEndsTheProgramAndWithdrawsTheName) {
  server.Serve("/help/", {.Body = "<p>never</p>", .Hold = true});
  const std::wstring uid = UniqueUid(L"close");
  TestViewer viewer(uid + L" " + Base());
  auto object = viewer.WaitForObject(uid);
  ASSERT_TRUE(server.WaitForRequest("/help/"));
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);  // returns before the end
  ASSERT_TRUE(viewer.Process().WaitForExit(20000));
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
  EXPECT_EQ(RotEntries(kRotPrefix + uid), 0);
  // The object outlives the window for a caller that kept it; its calls never reach the
  // destroyed window, and with the process gone they fail cleanly.
  const HRESULT late = CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"x")).Result;
  // The process may be gone or not quite gone, so success and failure both pass; only another
  // success code such as S_FALSE does not.
  EXPECT_TRUE(late == S_OK || FAILED(late));
  server.ReleaseHeld();
}

TEST_F(Viewer, CallsAfterTheCloseNeverCrashOrHang) {
  // A client that keeps its reference calls on while the viewer shuts down.
  const std::wstring uid = UniqueUid(L"late");
  TestViewer viewer(uid + L" " + Base());
  auto object = viewer.WaitForObject(uid);
  ASSERT_TRUE(viewer.WaitForStatus(Base()));
  ASSERT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  int calls = 0;
  // The limit ends the loop if the viewer goes on answering; the wait below then decides whether
  // it really closes.
  while (viewer.Process().Running() && calls < 2000) {
    const HRESULT result = CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"p")).Result;
    EXPECT_TRUE(result == S_OK || FAILED(result));
    ++calls;
  }
  ASSERT_TRUE(viewer.Process().WaitForExit(20000));
  // A crash would also show up as failed calls, which the loop accepts, so the exit code is what
  // tells an orderly end from a crash.
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
}

TEST_F(Viewer, TheCloseButtonEndsTheProgramToo) {
  const std::wstring uid = UniqueUid(L"button");
  TestViewer viewer(uid + L" " + Base());
  ASSERT_NE(viewer.WaitForObject(uid), nullptr);
  HWND window = viewer.WaitForMainWindow();
  ASSERT_NE(window, nullptr);
  // This is the command a click on the title bar's close button produces. It is posted, not sent,
  // so the test does not wait inside the viewer's shutdown.
  PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
  ASSERT_TRUE(viewer.Process().WaitForExit(20000));
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
  EXPECT_EQ(RotEntries(kRotPrefix + uid), 0);
}

TEST_F(Viewer, TwoViewersWithTheSameUidBothRun) {
  const std::wstring uid = UniqueUid(L"twice");
  TestViewer first(uid + L" " + Base());
  ASSERT_NE(first.WaitForObject(uid), nullptr);
  TestViewer second(uid + L" " + Base());
  // Counted instead of waiting for the object, because a lookup by this uid could be answered by
  // the first viewer. The running object table accepts a second entry under a name already taken.
  ASSERT_TRUE(WaitUntil([&] { return RotEntries(kRotPrefix + uid) == 2; }));
  EXPECT_NE(second.WaitForMainWindow(), nullptr);
  EXPECT_TRUE(first.Process().Running());
}

TEST_F(Viewer, OpensMaximizedOnTheRequestedMonitor) {
  const auto monitors = Screen::Monitors();
  if (monitors.size() < 2) GTEST_SKIP() << "needs two monitors";
  struct Case {
    const wchar_t* Argument;
    int Monitor;  // -1: the designed window
  };
  // The quotes keep the blanks, so the viewer receives " 1 " and still reads it as 1. Text that is
  // no number, and a missing argument, leave the designed window.
  const Case cases[] = {{L"1", 1}, {L"0", 0}, {L"\" 1 \"", 1}, {L"$1", 1},
                        {L"-1", -1}, {L"x", -1}, {L"", -1}, {L"2", -1}};
  for (const Case& c : cases) {
    const std::wstring uid = UniqueUid(L"monitor");
    TestViewer viewer(uid + L" " + Base() + L" " + c.Argument);
    HWND window = viewer.WaitForMainWindow();
    ASSERT_NE(window, nullptr) << c.Argument;
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the structure's length to be set beforehand.
    placement.length = sizeof(placement);
    GetWindowPlacement(window, &placement);
    RECT client;
    GetClientRect(window, &client);
    if (c.Monitor < 0) {
      EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL)) << c.Argument;
      // A client rectangle starts at 0,0, so its right and bottom are the width and height,
      // whatever the thickness of the window's frame.
      EXPECT_EQ(client.right, 966) << c.Argument;
      EXPECT_EQ(client.bottom, 643) << c.Argument;
    } else {
      EXPECT_TRUE(IsZoomed(window)) << c.Argument;
      RECT frame;
      GetWindowRect(window, &frame);
      // A maximized frame can stick out past its monitor, so the corners prove little. On a
      // monitor from 1920 to 3840 a frame from 1912 to 3848 still has its centre at 2880.
      POINT centre{(frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2};
      EXPECT_TRUE(PtInRect(&monitors[c.Monitor].BoundsRect, centre)) << c.Argument;
      // Restored, the window's left edge lies 100 pixels into the monitor. (Wine without a
      // window manager reports the maximized frame as the normal position, so the test
      // restores the window and looks instead.)
      SendMessageTimeoutW(window, WM_SYSCOMMAND, SC_RESTORE, 0, SMTO_ABORTIFHUNG, 5000, nullptr);
      EXPECT_TRUE(WaitUntil([&] { return !IsZoomed(window); })) << c.Argument;
      GetWindowRect(window, &frame);
      // For a monitor that begins at 1920 the restored window's left edge is at 2020.
      EXPECT_EQ(frame.left, monitors[c.Monitor].BoundsRect.left + 100) << c.Argument;
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(viewer.Process().WaitForExit(20000));
  }
}

TEST_F(Viewer, WithoutItsRuntimeItShowsTheSystemsTextAndEnds) {
  // Declared before the viewer and so destroyed after it: a program file cannot be deleted while
  // it runs.
  TempDir folder;
  const std::wstring copy = folder.File(L"TamsaHelpViewer.exe");
  ASSERT_TRUE(CopyFileW((BinDir() + L"\\TamsaHelpViewer.exe").c_str(), copy.c_str(), FALSE));
  const std::wstring uid = UniqueUid(L"noruntime");
  TestViewer viewer(uid + L" " + Base(), copy);
  ASSERT_NE(viewer.WaitForObject(uid), nullptr);  // registered during creation
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = viewer.ErrorBox()) != nullptr; }));
  bool sawText = false;
  // The message is the text of a control inside the box. It is compared with the system's own
  // wording, so the check does not depend on the system's language.
  for (HWND child : ChildWindows(box))
    if (WindowText(child) == SystemMessage(ERROR_MOD_NOT_FOUND)) sawText = true;
  EXPECT_TRUE(sawText);
  // Stands in for pressing OK; the box is modal, and the program goes on to its end only once it
  // is dismissed.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(viewer.Process().WaitForExit(20000));
  EXPECT_NE(viewer.Process().ExitCode(), 0u);
  EXPECT_EQ(RotEntries(kRotPrefix + uid), 0);
}

TEST_F(Viewer, AFailedStartUpShowsTheErrorAndEndsWithoutAWindow) {
  // A copy whose type library is damaged cannot build its remote-control object; its
  // runtime lies beside it, so only the start-up itself can fail.
  TempDir folder;
  const std::wstring copy = folder.File(L"TamsaHelpViewer.exe");
  ASSERT_TRUE(CopyFileW((BinDir() + L"\\TamsaHelpViewer.exe").c_str(), copy.c_str(), FALSE));
  ASSERT_TRUE(CopyFileW((BinDir() + L"\\libcef.dll").c_str(), folder.File(L"libcef.dll").c_str(),
                        FALSE));
  // FALSE keeps the copy's other resources, so the type library is the only one that changes.
  HANDLE update = BeginUpdateResourceW(copy.c_str(), FALSE);
  ASSERT_NE(update, nullptr);
  char damaged[] = "not a type library";
  // A resource is replaced only where type, name and language all match; under another language
  // this would be added beside the existing one.
  ASSERT_TRUE(UpdateResourceW(update, L"TYPELIB", MAKEINTRESOURCEW(1),
                              MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), damaged, sizeof damaged));
  // The file is written only here, so the viewer has to be started afterwards.
  ASSERT_TRUE(EndUpdateResourceW(update, FALSE));
  const std::wstring uid = UniqueUid(L"notypelib");
  TestViewer viewer(uid + L" " + Base(), copy);
  HWND box = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (box = viewer.ErrorBox()) != nullptr; }));
  // A main window that exists but is hidden is allowed; what must not happen is that one is shown.
  for (HWND window : TopLevelWindows(viewer.Process().Id()))
    EXPECT_FALSE(ClassName(window) == L"TfMain" && IsWindowVisible(window));
  EXPECT_EQ(RotEntries(kRotPrefix + uid), 0);
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(viewer.Process().WaitForExit(20000));
  EXPECT_EQ(viewer.Process().ExitCode(), 1u);
}

TEST_F(Viewer, RightClickShowsNoMenu) {
  const std::wstring uid = UniqueUid(L"menu");
  TestViewer viewer(uid + L" " + Base());
  HWND window = viewer.WaitForMainWindow();
  ASSERT_TRUE(viewer.WaitForStatus(Base()));
  HWND browser = nullptr;
  for (HWND child : ChildWindows(window))
    if (WindowText(child) == Base()) browser = child;
  ASSERT_NE(browser, nullptr);
  // Two routes to a menu are tried: a right click, from whose release default handling makes a
  // context menu message, and that message directly. The click's coordinates are relative to the
  // window, the menu message's to the screen.
  PostMessageW(browser, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(20, 20));
  PostMessageW(browser, WM_RBUTTONUP, 0, MAKELPARAM(20, 20));
  PostMessageW(browser, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(browser), MAKELPARAM(30, 30));
  LetTheViewerAct();
  // "#32768" is the system's window class for menus, and an open menu is a top-level window of its
  // process.
  for (HWND top : TopLevelWindows(viewer.Process().Id()))
    EXPECT_FALSE(ClassName(top) == L"#32768" && IsWindowVisible(top)) << "a menu is shown";
}

TEST_F(Viewer, NothingTheBrowserStoresReachesTheNextRun) {
  // Max-Age makes the cookie last an hour. One without a lifetime would be dropped at the end of
  // the first run anyway and would prove nothing.
  server.Serve("/help/", {.Body = "<p>cookie</p>", .Headers = {{"Set-Cookie", "visit=1; Max-Age=3600"}}});
  for (int run = 0; run < 2; ++run) {
    const std::wstring uid = UniqueUid(L"cookie");
    TestViewer viewer(uid + L" " + Base());
    auto object = viewer.WaitForObject(uid);
    ASSERT_TRUE(viewer.WaitForStatus(Base()));
    CallMethod(object.Get(), L"CloseHelp");
    ASSERT_TRUE(viewer.Process().WaitForExit(20000));
  }
  const auto requests = server.Requests();
  // Both runs must really have asked the server; with fewer requests the check for cookies would
  // say nothing about the second run.
  ASSERT_GE(requests.size(), 2u);
  for (const auto& request : requests) EXPECT_EQ(request.Header("Cookie"), "") << request.Target;
}
