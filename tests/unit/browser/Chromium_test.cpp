// The browser control over the real runtime (bin/libcef.dll): its window and browser, the
// events it passes on and the answers it passes back, and what destroying it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <string>
#include <vector>

#include "browser/Chromium.h"
#include "toolkit/Exception.h"
#include "tests/support/HostWindow.h"
#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"

namespace {
using namespace std::chrono_literals;

// To see that something did not happen: the runtime acts on an answer (a fetch, a menu, a
// window) within a few 10 ms ticks of its loop, so a missing action shows within this time.
void LetTheRuntimeAct() { WaitUntil([] { return false; }, 300ms); }

// The runtime is initialised once per process; shut it down as the viewer's main routine does.
class RuntimeEnvironment : public testing::Environment {
public:
  void TearDown() override { ShutdownBrowserRuntime(); }
};
const auto* const Environment = testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

TestHttpServer::Response Html(const std::string& body) {
  TestHttpServer::Response response;
  response.Body = "<html><head><title>t</title></head><body>" + body + "</body></html>";
  return response;
}

// Records what reaches the handlers; the pop-up comes on a runtime thread, hence the lock.
class Recorder : public TObject {
public:
  bool CancelBrowse = false;
  bool CancelPopup = false;
  bool ClearMenu = false;
  bool FailBrowse = false;
  bool FailPopup = false;
  TObject* ExpectedSender = nullptr;

  void BeforeBrowse(TObject* sender, TBrowser* browser, TFrame* frame, const TRequest* request,
                    bool isRedirect, bool& Result) {
    Note(sender, Result, L"browse " + request->Url() + (isRedirect ? L" redirect" : L"") +
                             (frame->IsMain() ? L"" : L" inner") + (browser ? L"" : L" no browser"));
    if (FailBrowse) throw Exception(L"before-browse failed");
    Result = CancelBrowse;
  }
  void AddressChange(TObject* sender, TBrowser*, TFrame* frame, const std::wstring& url) {
    Note(sender, false, L"address " + url + (frame->IsMain() ? L"" : L" inner"));
  }
  void BeforeContextMenu(TObject* sender, TBrowser*, TFrame*, const TContextMenuParams* params,
                         TMenuModel* model) {
    ASSERT_NE(model, nullptr);
    const int count = model->Count();
    const bool cleared = ClearMenu && model->Clear();
    Note(sender, false, L"menu " + std::to_wstring(count) + (params ? L" params" : L"") +
                            (cleared ? L" cleared" : L""));
  }
  void BeforePopup(TObject* sender, TBrowser*, TFrame*, const std::wstring& targetUrl,
                   const std::wstring&, TPopupFeatures&, TWindowInfo&, TBrowserClient&,
                   TBrowserSettings&, bool&, bool& Result) {
    {
      std::lock_guard lock(Lock);
      PopupThread = GetCurrentThreadId();
    }
    Note(sender, Result, L"popup " + targetUrl);
    if (FailPopup) throw Exception(L"before-popup failed");
    Result = CancelPopup;
  }

  std::vector<std::wstring> Log() const {
    std::lock_guard lock(Lock);
    return FLog;
  }
  bool Has(const std::wstring& entry) const {
    const auto log = Log();
    return std::find(log.begin(), log.end(), entry) != log.end();
  }
  mutable std::mutex Lock;
  DWORD PopupThread = 0;  // under Lock

private:
  void Note(TObject* sender, bool presetResult, const std::wstring& entry) {
    std::lock_guard lock(Lock);
    // Every event names the control as its sender and comes with Result preset to false.
    FLog.push_back((sender == ExpectedSender ? L"" : L"wrong sender: ") +
                   std::wstring(presetResult ? L"preset true: " : L"") + entry);
  }
  std::vector<std::wstring> FLog;  // under Lock
};

// A form with a client-aligned control whose events go to a recorder.
struct ControlOnForm {
  THostWindow Form{500, 400};
  TChromium* Control = new TChromium(&Form);
  Recorder Events;

  ControlOnForm() {
    Control->Align = TAlign::alClient;
    Control->SetParent(&Form);
    Events.ExpectedSender = Control;
    Control->OnBeforeBrowse = TOnBeforeBrowse(&Events, &Recorder::BeforeBrowse);
    Control->OnAddressChange = TOnAddressChange(&Events, &Recorder::AddressChange);
    Control->OnBeforeContextMenu = TOnBeforeContextMenu(&Events, &Recorder::BeforeContextMenu);
    Control->OnBeforePopup = TOnBeforePopup(&Events, &Recorder::BeforePopup);
  }
  HWND BrowserWindow() const { return Control->Browser()->WindowHandle(); }
};

// Tab to the page's first link, Enter to follow it.
void FollowTheFirstLink(HWND browser) {
  SendMessageW(browser, WM_KEYDOWN, VK_TAB, 0);
  SendMessageW(browser, WM_KEYDOWN, VK_RETURN, 0);
}

// The whole window: the browser's scroll bar lies inside it.
bool SameSize(HWND window, const RECT& expected) {
  RECT actual;
  GetWindowRect(window, &actual);
  return actual.right - actual.left == expected.right - expected.left &&
         actual.bottom - actual.top == expected.bottom - expected.top;
}

TEST(Chromium, BrowserIsAVisibleChildKeptAtTheControlsSizeAndGetsTheFocus) {
  ControlOnForm f;
  EXPECT_EQ(f.Control->Browser(), nullptr);
  f.Form.HandleNeeded();
  ASSERT_NE(f.Control->Browser(), nullptr);
  const HWND browser = f.BrowserWindow();
  EXPECT_EQ(GetParent(browser), f.Control->Handle());
  EXPECT_TRUE(IsWindowVisible(browser));
  EXPECT_TRUE(SameSize(browser, f.Control->ClientRect()));
  // Nothing loaded yet: the browser starts empty.
  EXPECT_EQ(f.Control->Browser()->MainFrame()->Url(), L"");

  f.Form.SetBounds(20, 20, 640, 480);
  EXPECT_TRUE(WaitUntil([&] { return SameSize(browser, f.Control->ClientRect()); }));
  RECT form;
  GetClientRect(f.Form.Handle(), &form);
  EXPECT_TRUE(SameSize(browser, form));

  SetFocus(f.Control->Handle());
  const HWND focus = GetFocus();
  EXPECT_TRUE(focus == browser || IsChild(browser, focus));
}

TEST(Chromium, LoadAsksBeforeBrowseThenReportsTheAddress) {
  TestHttpServer server;
  server.Serve("/p", Html("<p>page</p>"));
  const std::wstring url = server.Url("/p");
  ControlOnForm f;
  // Load creates the window and browser itself when they do not exist yet.
  f.Control->Load(url);
  ASSERT_TRUE(WaitUntil([&] { return f.Events.Log().size() >= 2; }));
  EXPECT_EQ(f.Events.Log(), (std::vector<std::wstring>{L"browse " + url, L"address " + url}));
  EXPECT_EQ(f.Control->Browser()->MainFrame()->Url(), url);
  EXPECT_TRUE(f.Control->Browser()->MainFrame()->IsMain());
}

TEST(Chromium, BeforeBrowseAnsweredTrueCancelsAndAnEmptySlotAnswersFalse) {
  TestHttpServer server;
  server.Serve("/p", Html("<p>page</p>"));
  const std::wstring url = server.Url("/p");
  {
    ControlOnForm f;
    f.Events.CancelBrowse = true;
    f.Control->Load(url);
    ASSERT_TRUE(WaitUntil([&] { return f.Events.Has(L"browse " + url); }));
    LetTheRuntimeAct();
    EXPECT_EQ(f.Events.Log(), std::vector<std::wstring>{L"browse " + url});
    EXPECT_FALSE(server.WasAsked("/p"));
  }
  {
    ControlOnForm f;
    f.Control->OnBeforeBrowse = TOnBeforeBrowse();
    f.Control->Load(url);
    EXPECT_TRUE(WaitUntil([&] { return f.Events.Has(L"address " + url); }));
    EXPECT_TRUE(server.WasAsked("/p"));
  }
}

TEST(Chromium, AContextMenuModelClearedByTheHandlerShowsNoMenu) {
  TestHttpServer server;
  server.Serve("/p", Html("<p>page</p>"));
  ControlOnForm f;
  f.Events.ClearMenu = true;
  f.Control->Load(server.Url("/p"));
  ASSERT_TRUE(WaitUntil([&] { return f.Events.Has(L"address " + server.Url("/p")); }));
  // A menu would run its own loop inside the runtime; a watcher notes and ends it.
  std::atomic<bool> menuSeen{false}, done{false};
  std::thread watcher([&] {
    while (!done) {
      for (HWND window : TopLevelWindows(GetCurrentProcessId()))
        if (ClassName(window) == L"#32768" && IsWindowVisible(window)) {
          menuSeen = true;
          PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
        }
      std::this_thread::sleep_for(20ms);
    }
  });
  POINT point{50, 50};
  ClientToScreen(f.BrowserWindow(), &point);
  PostMessageW(f.BrowserWindow(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(f.BrowserWindow()),
               MAKELPARAM(point.x, point.y));
  const bool asked = WaitUntil([&] { return f.Events.Log().size() >= 3; });
  LetTheRuntimeAct();
  done = true;
  watcher.join();
  ASSERT_TRUE(asked);
  const auto log = f.Events.Log();
  EXPECT_EQ(log[2].rfind(L"menu ", 0), 0u);
  EXPECT_NE(log[2], L"menu 0 params cleared");  // the runtime offered items
  EXPECT_NE(log[2].find(L" params cleared"), std::wstring::npos);
  EXPECT_FALSE(menuSeen);
}

TEST(Chromium, PopupIsAskedOnTheRuntimesThreadAndACancelOpensNoWindow) {
  TestHttpServer server;
  server.Serve("/p", Html("<p><a href=\"/pop\" target=\"_blank\">pop</a></p>"));
  server.Serve("/pop", Html("<p>pop</p>"));
  ControlOnForm f;
  f.Events.CancelPopup = true;
  f.Control->Load(server.Url("/p"));
  ASSERT_TRUE(WaitUntil([&] { return f.Events.Has(L"address " + server.Url("/p")); }));
  const auto windowsBefore = TopLevelWindows(GetCurrentProcessId()).size();
  FollowTheFirstLink(f.BrowserWindow());
  ASSERT_TRUE(WaitUntil([&] { return f.Events.Has(L"popup " + server.Url("/pop")); }));
  LetTheRuntimeAct();
  EXPECT_EQ(TopLevelWindows(GetCurrentProcessId()).size(), windowsBefore);
  EXPECT_FALSE(server.WasAsked("/pop"));
  {
    std::lock_guard lock(f.Events.Lock);
    EXPECT_NE(f.Events.PopupThread, GetCurrentThreadId());
  }
  for (const auto& entry : f.Events.Log()) EXPECT_EQ(entry.find(L"wrong sender"), std::wstring::npos);
}

// Watches for the standard error box of this process, notes its text and thread, closes it.
class ErrorBoxWatcher {
public:
  ErrorBoxWatcher()
      : FThread([this] {
          while (!FDone) {
            for (HWND window : TopLevelWindows(GetCurrentProcessId()))
              if (ClassName(window) == L"#32770" && IsWindowVisible(window)) Note(window);
            std::this_thread::sleep_for(20ms);
          }
        }) {}
  ~ErrorBoxWatcher() {
    FDone = true;
    FThread.join();
  }
  // "<text> on <thread id>" for each box seen.
  std::vector<std::wstring> Seen() const {
    std::lock_guard lock(FLock);
    return FSeen;
  }

private:
  void Note(HWND box) {
    wchar_t text[200] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, 200);  // the box's static text
    std::lock_guard lock(FLock);
    FSeen.push_back(std::wstring(text) + L" on " +
                    std::to_wstring(GetWindowThreadProcessId(box, nullptr)));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  }
  std::atomic<bool> FDone{false};
  mutable std::mutex FLock;
  std::vector<std::wstring> FSeen;
  std::thread FThread;
};

TEST(Chromium, AFailingHandlerCancelsAndItsErrorIsShownOnTheMainThread) {
  TestHttpServer server;
  server.Serve("/p", Html("<p><a href=\"/pop\" target=\"_blank\">pop</a></p>"));
  server.Serve("/pop", Html("<p>pop</p>"));
  server.Serve("/next", Html("<p>next</p>"));
  ControlOnForm f;
  f.Control->Load(server.Url("/p"));
  ASSERT_TRUE(WaitUntil([&] { return f.Events.Has(L"address " + server.Url("/p")); }));
  const auto windowsBefore = TopLevelWindows(GetCurrentProcessId()).size();
  const std::wstring mainThread = std::to_wstring(GetCurrentThreadId());
  ErrorBoxWatcher boxes;

  // The pop-up is asked on a runtime thread; its failure is shown on the main thread.
  f.Events.FailPopup = true;
  FollowTheFirstLink(f.BrowserWindow());
  ASSERT_TRUE(WaitUntil([&] { return boxes.Seen().size() == 1; }));
  EXPECT_EQ(boxes.Seen()[0], L"before-popup failed on " + mainThread);

  f.Events.FailBrowse = true;
  f.Control->Load(server.Url("/next"));
  ASSERT_TRUE(WaitUntil([&] { return boxes.Seen().size() == 2; }));
  EXPECT_EQ(boxes.Seen()[1], L"before-browse failed on " + mainThread);
  LetTheRuntimeAct();
  EXPECT_FALSE(server.WasAsked("/pop"));
  EXPECT_FALSE(server.WasAsked("/next"));
  EXPECT_EQ(TopLevelWindows(GetCurrentProcessId()).size(), windowsBefore);
  EXPECT_FALSE(f.Events.Has(L"address " + server.Url("/next")));
}

TEST(Chromium, APopUpThatOutlivesItsControlMayGoNowhere) {
  TestHttpServer server;
  server.Serve("/p", Html("<p><a href=\"/pop\" target=\"_blank\">pop</a></p>"));
  server.Serve("/pop", Html("<p><a href=\"/next\">next</a></p>"));
  server.Serve("/next", Html("<p>next</p>"));
  ControlOnForm f;
  f.Control->Load(server.Url("/p"));
  ASSERT_TRUE(WaitUntil([&] { return f.Events.Has(L"address " + server.Url("/p")); }));
  const auto before = TopLevelWindows(GetCurrentProcessId());
  FollowTheFirstLink(f.BrowserWindow());
  ASSERT_TRUE(WaitUntil([&] { return f.Events.Has(L"address " + server.Url("/pop")); }));
  HWND popup = nullptr;
  for (HWND window : TopLevelWindows(GetCurrentProcessId()))
    if (std::find(before.begin(), before.end(), window) == before.end()) popup = window;
  ASSERT_NE(popup, nullptr);

  delete f.Control;
  // The pop-up's link now finds no control to ask: the navigation is cancelled.
  FollowTheFirstLink(popup);
  LetTheRuntimeAct();
  EXPECT_FALSE(server.WasAsked("/next"));
  PostMessageW(popup, WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(popup); }));
}

TEST(Chromium, DestroyingTheControlClosesItsBrowserAndNoLaterEventReachesIt) {
  TestHttpServer server;
  TestHttpServer::Response slow = Html("<p>slow</p>");
  slow.Hold = true;
  server.Serve("/slow", slow);
  ControlOnForm f;
  f.Control->Load(server.Url("/slow"));
  ASSERT_TRUE(WaitUntil([&] { return server.WasAsked("/slow"); }));
  const HWND browser = f.BrowserWindow();
  const auto logBefore = f.Events.Log();
  delete f.Control;
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(browser); }));
  server.ReleaseHeld();
  LetTheRuntimeAct();
  EXPECT_EQ(f.Events.Log(), logBefore);
  EXPECT_EQ(ChildWindows(f.Form.Handle()).size(), 0u);
}

TEST(Chromium, SecondaryProcessStartReturnsTheRuntimesCodeAndOpensNoWindow) {
  TestProcess probe(BinDir() + L"\\browser_probe.exe", L"--type=renderer");
  bool windowSeen = false;
  WaitUntil([&] {
    windowSeen = windowSeen || MainWindowOf(probe.Id()) != nullptr;
    return !probe.Running();
  }, 60s);
  ASSERT_FALSE(probe.Running());
  EXPECT_EQ(probe.ExitCode(), 0u);  // this runtime's secondary start has no work of its own
  EXPECT_FALSE(windowSeen);
}

}  // namespace
