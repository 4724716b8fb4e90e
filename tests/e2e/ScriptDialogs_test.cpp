// The boxes of help pages' scripts in the real viewer: alert, confirm and prompt shown as
// boxes owned by the main window, with the page's site as caption; the script goes on with the
// reader's answer; the page stands still while a box is up; the application's calls end a box;
// a page that opens boxes in a loop traps neither the reader nor the application.
// Pages report what their scripts got by asking their server for /help/report?<text>. The keys
// go to the box's controls as the system's dialog manager takes them, not through the shared
// desktop's input, which tests running side by side would fight over.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/RotClient.h"
#include "tests/support/ViewerProcess.h"

namespace {
using Clock = std::chrono::steady_clock;

std::wstring UniqueUid(const wchar_t* name) { return std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()); }

// report() asks later, as pages do; reportNow() before the script goes on.
const char kReport[] =
    "<script>function ask(text, wait) { var x = new XMLHttpRequest();"
    " x.open('GET', '/help/report?' + encodeURIComponent(String(text)), !wait); x.send(); }"
    "function report(text) { ask(text, false); } function reportNow(text) { ask(text, true); }</script>";

TestHttpServer::Response Page(const std::string& body) { return {.Body = std::string(kReport) + body}; }

// The visible box owned by the viewer's main window, or null.
HWND OwnedBox(TestViewer& viewer, HWND main) {
  for (HWND window : TopLevelWindows(viewer.Process().Id()))
    if (GetWindow(window, GW_OWNER) == main && ClassName(window) == L"#32770" && IsWindowVisible(window)) return window;
  return nullptr;
}

HWND WaitForBox(TestViewer& viewer, HWND main) {
  HWND box = nullptr;
  WaitUntil([&] { return (box = OwnedBox(viewer, main)) != nullptr || !viewer.Process().Running(); });
  return box;
}

// A box's controls by what they are.
struct TBoxView {
  std::wstring Message;
  HWND Field = nullptr;
  HWND Check = nullptr;
  HWND Ok = nullptr;
  HWND Cancel = nullptr;
};

TBoxView ReadBox(HWND box) {
  TBoxView view;
  for (HWND child : ChildWindows(box)) {
    const std::wstring kind = ClassName(child), text = WindowText(child);
    if (kind == L"Static") view.Message = text;
    if (kind == L"Edit") view.Field = child;
    if (kind != L"Button") continue;
    if ((GetWindowLongW(child, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX) {
      view.Check = child;
    } else if (text == L"OK") {
      view.Ok = child;
    } else if (text == L"Cancel") {
      view.Cancel = child;
    }
  }
  return view;
}

HWND FocusOf(HWND window) {
  GUITHREADINFO info{};
  info.cbSize = sizeof(info);
  return GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) ? info.hwndFocus : nullptr;
}

// A key pressed on the control that has the focus in the viewer.
void Press(HWND anyOfTheViewers, WORD key) {
  const HWND target = FocusOf(anyOfTheViewers);
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 1 | (3u << 30));
}

void Type(HWND field, const std::wstring& text) {
  for (wchar_t c : text) PostMessageW(field, WM_CHAR, c, 1);
}

void Click(HWND button) { SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_ABORTIFHUNG, 5000, nullptr); }

// The browser's view of the main frame: the first of the class under the main window.
HWND BrowserView(HWND main) {
  for (HWND child : ChildWindows(main))
    if (ClassName(child) == L"TamsaBrowserView") return child;
  return nullptr;
}

// A click of the reader's into the page, which gives the view the focus; x apart from the
// last click's, so that two clicks soon after each other are not a double click.
void ClickPage(HWND view, int x) {
  PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, 200));
  PostMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(x, 200));
}

// What the pages reported, in order.
std::vector<std::string> Reports(const TestHttpServer& server) {
  std::vector<std::string> reports;
  for (const auto& request : server.Requests())
    if (request.Target.rfind("/help/report?", 0) == 0) reports.push_back(PercentDecoded(request.Target.substr(13)));
  return reports;
}

bool WaitForReport(const TestHttpServer& server, const std::string& text) {
  return WaitUntil([&] {
    for (const std::string& report : Reports(server))
      if (report == text) return true;
    return false;
  });
}

// A viewer on a help site whose start page is plain.
struct TDialogSite {
  explicit TDialogSite(const wchar_t* name) : Uid(UniqueUid(name)) {
    Server.Serve("/help/", {.Body = "<p>start</p>"});
    Viewer = std::make_unique<TestViewer>(Uid + L" " + Server.Url("/help/"));
    Object = Viewer->WaitForObject(Uid);
    Main = Viewer->WaitForMainWindow();
  }
  // Serves body as topic name and opens it as the application does.
  bool Open(const std::string& name, const std::string& body) {
    Server.Serve("/help/index.html?" + name + ".htm", Page(body));
    return CallMethod(Object.Get(), L"OpenHelpPage", Widen(name)).Result == S_OK &&
           Viewer->WaitForStatus(Server.Url("/help/index.html?" + name + ".htm"));
  }
  std::wstring Caption() const { return L"127.0.0.1:" + std::to_wstring(Server.Port()) + L" says"; }

  TestHttpServer Server;
  std::wstring Uid;
  std::unique_ptr<TestViewer> Viewer;
  Microsoft::WRL::ComPtr<IDispatch> Object;
  HWND Main = nullptr;
};
}  // namespace

TEST(ScriptDialogs, EachBoxAsksTheReaderAndTheScriptGoesOnWithTheAnswer) {
  TDialogSite site(L"answers");
  ASSERT_NE(site.Main, nullptr);
  enum class TAction { Enter, Escape, ClickOk, ClickCancel, TypeAndEnter };
  const struct {
    const char* Name;
    std::string Ask;  // an expression the page reports on the reader's click
    std::wstring Message;
    std::wstring Value;  // the prompt's field as it opens
    TAction Action;
    std::string Answer;
    bool Long = false;  // wraps to many lines, in a box within the screen
  } cases[] = {
      {"alert", "alert('Saved.\\nLine two & more') + ''", L"Saved.\nLine two & more", L"", TAction::Enter, "undefined"},
      {"confirm-ok", "confirm('Delete?')", L"Delete?", L"", TAction::ClickOk, "true"},
      {"confirm-enter", "confirm('Delete?')", L"Delete?", L"", TAction::Enter, "true"},
      {"confirm-escape", "confirm('Delete?')", L"Delete?", L"", TAction::Escape, "false"},
      {"confirm-cancel", "confirm('Delete?')", L"Delete?", L"", TAction::ClickCancel, "false"},
      {"prompt-typed", "prompt('Name?', 'Reader')", L"Name?", L"Reader", TAction::TypeAndEnter, "Ada"},
      {"prompt-default", "prompt('Name?', 'Reader')", L"Name?", L"Reader", TAction::Enter, "Reader"},
      {"prompt-empty", "prompt('Name?') === '' ? 'empty' : 'not'", L"Name?", L"", TAction::ClickOk, "empty"},
      {"prompt-escape", "prompt('Name?', 'Reader')", L"Name?", L"Reader", TAction::Escape, "null"},
      {"long", "alert(new Array(201).join('word ') + new Array(101).join('x')) + ''",
       [] {
         std::wstring words;
         for (int i = 0; i < 200; ++i) words += L"word ";
         return words + std::wstring(100, L'x');
       }(),
       L"", TAction::Enter, "undefined", true},
  };
  int x = 0;
  for (const auto& test : cases) {
    SCOPED_TRACE(test.Name);
    ASSERT_TRUE(site.Open(test.Name, "<p style='height:400px'>page</p><script>document.onclick = function () {"
                                     " report('" + std::string(test.Name) + ":' + (" + test.Ask + ")); };</script>"));
    const HWND view = BrowserView(site.Main);
    ASSERT_TRUE(WaitUntil([&] { return GetPropW(view, L"TamsaPaintCount") != nullptr; }));
    ClickPage(view, x += 20);
    const HWND box = WaitForBox(*site.Viewer, site.Main);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(WindowText(box), site.Caption());
    TBoxView shown = ReadBox(box);
    EXPECT_EQ(shown.Message, test.Message);
    const bool prompt = test.Ask.find("prompt(") != std::string::npos;
    ASSERT_EQ(shown.Field != nullptr, prompt);
    if (prompt) {
      EXPECT_EQ(WindowText(shown.Field), test.Value);
    }
    EXPECT_EQ(shown.Cancel != nullptr, test.Ask.rfind("alert", 0) != 0);
    EXPECT_EQ(shown.Check, nullptr);  // a first box offers no stop
    EXPECT_EQ(FocusOf(box), prompt ? shown.Field : shown.Ok);
    EXPECT_FALSE(IsWindowEnabled(site.Main));
    if (test.Long) {
      MONITORINFO monitor{};
      monitor.cbSize = sizeof(monitor);
      GetMonitorInfoW(MonitorFromWindow(box, MONITOR_DEFAULTTONEAREST), &monitor);
      RECT frame{}, message{}, button{};
      GetWindowRect(box, &frame);
      for (HWND child : ChildWindows(box))
        if (ClassName(child) == L"Static") GetWindowRect(child, &message);
      GetWindowRect(shown.Ok, &button);
      RECT inside{};
      EXPECT_TRUE(IntersectRect(&inside, &frame, &monitor.rcWork) && EqualRect(&inside, &frame));
      EXPECT_LT(frame.right - frame.left, (monitor.rcWork.right - monitor.rcWork.left) / 2);
      EXPECT_GT(message.bottom - message.top, 4 * (button.bottom - button.top));
    }
    switch (test.Action) {
      case TAction::Enter: Press(box, VK_RETURN); break;
      case TAction::Escape: Press(box, VK_ESCAPE); break;
      case TAction::ClickOk: Click(shown.Ok); break;
      case TAction::ClickCancel: Click(shown.Cancel); break;
      case TAction::TypeAndEnter:
        Type(shown.Field, L"Ada");  // over the default, which the field opens with selected
        Press(box, VK_RETURN);
        break;
    }
    EXPECT_TRUE(WaitForReport(site.Server, std::string(test.Name) + ":" + test.Answer));
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }));
    EXPECT_TRUE(IsWindowEnabled(site.Main));
    EXPECT_TRUE(WaitUntil([&] { return FocusOf(site.Main) == view; }));
  }
  EXPECT_EQ(CallMethod(site.Object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(site.Viewer->Process().WaitForExit(20000));
}

// The box stands up longer than a script may run: neither the run nor the page's timers
// count that time against it, and what the page waits for comes after the box, in order.
TEST(ScriptDialogs, ThePageStandsStillWhileABoxIsUp) {
  TDialogSite site(L"still");
  ASSERT_NE(site.Main, nullptr);
  site.Server.Serve("/help/slow.txt", {.Body = "slow", .DelayMs = 50});
  ASSERT_TRUE(site.Open("still", "<script>setTimeout(function () {"
                                 " setTimeout(function () { report('timer'); }, 50);"
                                 " var x = new XMLHttpRequest(); x.open('GET', '/help/slow.txt');"
                                 " x.onload = function () { report('fetched'); }; x.send();"
                                 " alert('wait'); report('after'); var n = 0; for (var i = 0; i < 1e5; ++i) n += i;"
                                 " setTimeout(function () { report('later'); }, 0); }, 10);</script>"));
  const HWND box = WaitForBox(*site.Viewer, site.Main);
  ASSERT_NE(box, nullptr);
  ASSERT_TRUE(site.Server.WaitForRequest("/help/slow.txt"));
  WaitUntil([] { return false; }, std::chrono::milliseconds(1200));
  EXPECT_TRUE(Reports(site.Server).empty());
  EXPECT_TRUE(IsWindow(box));
  Press(box, VK_RETURN);
  ASSERT_TRUE(WaitForReport(site.Server, "later")) << testing::PrintToString(Reports(site.Server));
  ASSERT_TRUE(WaitForReport(site.Server, "timer"));
  ASSERT_TRUE(WaitForReport(site.Server, "fetched"));
  const std::vector<std::string> reports = Reports(site.Server);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.front(), "after");
  EXPECT_EQ(CallMethod(site.Object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(site.Viewer->Process().WaitForExit(20000));
}

// OpenHelpPage under a box ends it as cancelled, and the page's further boxes return at once,
// so that the page's loop ends at its time limit and the viewer goes to the topic asked for.
TEST(ScriptDialogs, OpenHelpPageEndsTheBoxAndNavigates) {
  TDialogSite site(L"navigate");
  ASSERT_NE(site.Main, nullptr);
  site.Server.Serve("/help/index.html?next.htm", {.Body = "<p>next</p>"});
  ASSERT_TRUE(site.Open("boxes", "<script>setTimeout(function () { reportNow('confirm:' + confirm('Stay?'));"
                                 " for (;;) alert('again'); }, 10);</script>"));
  ASSERT_NE(WaitForBox(*site.Viewer, site.Main), nullptr);
  const auto started = Clock::now();
  EXPECT_EQ(CallMethod(site.Object.Get(), L"OpenHelpPage", std::wstring(L"next")).Result, S_OK);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_TRUE(WaitForReport(site.Server, "confirm:false"));
  EXPECT_TRUE(site.Viewer->WaitForStatus(site.Server.Url("/help/index.html?next.htm")));
  EXPECT_EQ(OwnedBox(*site.Viewer, site.Main), nullptr);
  EXPECT_TRUE(IsWindowEnabled(site.Main));
  EXPECT_EQ(CallMethod(site.Object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(site.Viewer->Process().WaitForExit(20000));
}

TEST(ScriptDialogs, CloseHelpEndsTheBoxAndTheViewerWithinTwoSeconds) {
  TDialogSite site(L"close");
  ASSERT_NE(site.Main, nullptr);
  ASSERT_TRUE(site.Open("loop", "<script>setTimeout(function () { for (;;) alert('again'); }, 10);</script>"));
  ASSERT_NE(WaitForBox(*site.Viewer, site.Main), nullptr);
  const auto started = Clock::now();
  EXPECT_EQ(CallMethod(site.Object.Get(), L"CloseHelp").Result, S_OK);
  ASSERT_TRUE(site.Viewer->Process().WaitForExit(5000));
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2000));
  EXPECT_EQ(site.Viewer->Process().ExitCode(), 0u);
}

// A box that comes on the heels of the page's last one offers to stop them; ticked, the page
// opens no more, its loop ends at its time limit, and the page and the viewer go on.
TEST(ScriptDialogs, APageOpeningBoxesInALoopDoesNotTrapTheReader) {
  TDialogSite site(L"trap");
  ASSERT_NE(site.Main, nullptr);
  ASSERT_TRUE(site.Open("trap", "<script>setTimeout(function () { report('alive'); }, 50);"
                                "var n = 0; for (;;) alert('box ' + ++n);</script>"));
  HWND box = WaitForBox(*site.Viewer, site.Main);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(ReadBox(box).Message, L"box 1");
  EXPECT_EQ(ReadBox(box).Check, nullptr);
  Press(box, VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return IsWindow(box) == FALSE; }));
  box = WaitForBox(*site.Viewer, site.Main);
  ASSERT_NE(box, nullptr);
  const TBoxView again = ReadBox(box);
  EXPECT_EQ(again.Message, L"box 2");
  ASSERT_NE(again.Check, nullptr);
  EXPECT_EQ(WindowText(again.Check), L"Prevent this page from creating additional dialogs");
  Click(again.Check);
  Click(again.Ok);
  EXPECT_TRUE(WaitForReport(site.Server, "alive"));
  EXPECT_EQ(OwnedBox(*site.Viewer, site.Main), nullptr);
  site.Server.Serve("/help/index.html?after.htm", {.Body = "<p>after</p>"});
  EXPECT_EQ(CallMethod(site.Object.Get(), L"OpenHelpPage", std::wstring(L"after")).Result, S_OK);
  EXPECT_TRUE(site.Viewer->WaitForStatus(site.Server.Url("/help/index.html?after.htm")));
  EXPECT_EQ(CallMethod(site.Object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(site.Viewer->Process().WaitForExit(20000));
}
