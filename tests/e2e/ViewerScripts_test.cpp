// The viewer with help pages' scripts: one that never ends leaves the application's calls
// answered and CloseHelp working; the navigations scripts start meet the link policy as clicks do.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <tuple>

#include "tests/support/HttpServer.h"
#include "tests/support/Process.h"
#include "tests/support/RotClient.h"
#include "tests/support/ViewerProcess.h"

namespace {
using Clock = std::chrono::steady_clock;

std::wstring UniqueUid(const wchar_t* name) { return std::wstring(name) + L"-" + std::to_wstring(GetCurrentProcessId()); }
}  // namespace

TEST(ViewerScripts, RemoteCallsAreAnsweredAndCloseHelpEndsTheViewerWhileAScriptLoops) {
  TestHttpServer server;
  // A loop at once, and again from a timer, so that the script is running when the calls come.
  const std::string loop = "<script>function spin() { for (;;) {} }"
                           "setInterval(spin, 10); spin();</script><p>looping</p>";
  server.Serve("/help/", {.Body = loop});
  server.Serve("/help/index.html?loop.htm", {.Body = loop});
  const std::wstring uid = UniqueUid(L"loop");
  TestViewer viewer(uid + L" " + server.Url("/help/"));
  auto object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(server.WaitForRequest("/help/"));

  auto started = Clock::now();
  EXPECT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"loop")).Result, S_OK);
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(1000));
  ASSERT_TRUE(server.WaitForRequest("/help/index.html?loop.htm"));

  started = Clock::now();
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  ASSERT_TRUE(viewer.Process().WaitForExit(5000));
  EXPECT_LT(Clock::now() - started, std::chrono::milliseconds(2000));
  EXPECT_EQ(viewer.Process().ExitCode(), 0u);
}

// A frame's src set by script and a refresh a script inserts: to the help site they load, to
// another site nothing is asked, a PDF elsewhere reaches the shell once.
TEST(ViewerScripts, FramesAndRefreshesFromScriptMeetTheLinkPolicy) {
  TempDir log;
  SetEnvironmentVariableW(L"TAMSA_RECORDER_LOG", log.File(L"shell.log").c_str());
  TestHttpServer help, other;
  help.Serve("/help/", {.Body = "<p>start</p>"});
  help.Serve("/help/inner.htm", {.Body = "<p>inner</p>"});
  for (const char* page : {"/help/frame.htm", "/help/refresh.htm", "/frame.htm", "/refresh.htm"})
    (page[1] == 'h' ? help : other).Serve(page, {.Body = "<p>there</p>"});
  const std::wstring uid = UniqueUid(L"scripted");
  TestViewer viewer(uid + L" " + help.Url("/help/"));
  auto object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  ASSERT_TRUE(viewer.WaitForStatus(help.Url("/help/")));
  const struct {
    const char* Name;
    std::string Script;  // goes to TO
  } ways[] = {
      {"frame", "document.getElementById('f').src = TO;"},
      {"refresh", "var m = document.createElement('meta'); m.httpEquiv = 'refresh'; m.content = '0; url=' + TO;"
                  "document.head.appendChild(m);"},
  };
  enum class TOutcome { Loaded, Refused, Handed };
  struct TDestination {
    const char* Name;
    std::wstring To;
    std::string Asked;  // the path the destination's server sees
    TOutcome Outcome;
  };
  int page = 0;
  for (const auto& way : ways) {
    // Each way to addresses of its own, so that what the shell got tells the ways apart.
    const std::string own = std::string("/") + way.Name;
    const TDestination destinations[] = {
        {"help page", help.Url("/help" + own + ".htm"), "/help" + own + ".htm", TOutcome::Loaded},
        {"other site", other.Url(own + ".htm"), own + ".htm", TOutcome::Refused},
        {"pdf elsewhere", other.Url(own + ".pdf"), own + ".pdf", TOutcome::Handed},
    };
    for (const auto& to : destinations) {
      SCOPED_TRACE(std::string(way.Name) + " to " + to.Name);
      const std::string name = "page" + std::to_string(++page);
      const std::wstring address = help.Url("/help/index.html?" + name + ".htm");
      help.Serve("/help/index.html?" + name + ".htm",
                 {.Body = "<iframe id=\"f\" src=\"inner.htm\"></iframe><script>var TO = '" + Narrow(to.To) +
                          "'; window.onload = function () { setTimeout(function () {" + way.Script + "}, 10); };</script>"});
      ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", Widen(name)).Result, S_OK);
      ASSERT_TRUE(viewer.WaitForStatus(address));
      TestHttpServer& server = to.Outcome == TOutcome::Loaded ? help : other;
      if (to.Outcome == TOutcome::Loaded) EXPECT_TRUE(server.WaitForRequest(to.Asked));
      if (to.Outcome == TOutcome::Handed)
        EXPECT_TRUE(WaitUntil([&] { return ReadFileUtf8(log.File(L"shell.log")).find(to.To) != std::wstring::npos; }));
      LetTheViewerAct();
      if (to.Outcome != TOutcome::Loaded) EXPECT_FALSE(server.WasAsked(to.Asked));
      const std::wstring shell = ReadFileUtf8(log.File(L"shell.log"));
      size_t count = 0;
      for (size_t at = shell.find(to.To); at != std::wstring::npos; at = shell.find(to.To, at + 1)) ++count;
      EXPECT_EQ(count, to.Outcome == TOutcome::Handed ? 1u : 0u);
      // The browser's address moves only for a refresh to the help site.
      const bool moved = to.Outcome == TOutcome::Loaded && std::string(way.Name) == "refresh";
      EXPECT_EQ(viewer.StatusText(), moved ? to.To : address);
    }
  }
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(viewer.Process().WaitForExit(20000));
}

// The reader's Tab and clicks in the real window reach the page's scripts: focus and blur
// where the focus goes, mousedown, mouseup, click and dblclick on whatever is under the mouse, a label's
// click focusing and checking its box after the label's own click, and a press the page cancels keeping the focus where it was.
TEST(ViewerScripts, TheReadersTabsAndClicksAreToldToThePage) {
  TestHttpServer help;
  help.Serve("/help/", {.Body = "<p>start</p>"});
  help.Serve("/help/report", {.Body = "ok"});
  help.Serve("/help/index.html?input.htm", {.Body = R"(<style>body { margin: 0 } .at { position: absolute; left: 0;
      width: 100px; height: 20px; display: block; margin: 0 } #q:focus { background-color: #ff0000 }</style>
    <a class=at id=a href="#x" style="top: 0">link</a><input class=at id=q style="top: 40px">
    <label class=at id=l for=c style="top: 80px">box</label><input type=checkbox class=at id=c style="top: 80px; left: 150px; width: auto">
    <input class=at id=stop style="top: 120px"><div class=at id=bg style="top: 200px"></div><button class=at id=done style="top: 300px">done</button>
    <script>var log = [], styles = [], q = document.getElementById('q');
    ['focus', 'blur', 'focusin', 'focusout', 'mousedown', 'mouseup', 'click', 'dblclick', 'change'].forEach(function (type) {
      document.addEventListener(type, function (e) { log.push(type + ' ' + e.target.id); }, type === 'focus' || type === 'blur');
    });
    q.addEventListener('focus', function () { styles.push(getComputedStyle(q).backgroundColor); });
    document.getElementById('stop').onmousedown = function () { return false; };
    document.getElementById('done').onclick = function () { setTimeout(function () {
      var x = new XMLHttpRequest(); x.open('POST', 'report');
      x.send(log.join('; ') + ' | ' + document.activeElement.id + ' ' + document.getElementById('c').checked + ' ' + styles.join());
    }, 0); };</script>)"});
  const std::wstring uid = UniqueUid(L"input");
  TestViewer viewer(uid + L" " + help.Url("/help/"));
  auto object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"input")).Result, S_OK);
  const std::wstring address = help.Url("/help/index.html?input.htm");
  ASSERT_TRUE(viewer.WaitForStatus(address));
  HWND view = nullptr;
  for (HWND child : ChildWindows(viewer.WaitForMainWindow()))
    if (WindowText(child) == address) view = child;
  ASSERT_NE(view, nullptr);
  for (int tab = 0; tab < 2; ++tab) {
    PostMessageW(view, WM_KEYDOWN, VK_TAB, 0);
    PostMessageW(view, WM_KEYUP, VK_TAB, 0);
  }
  for (const POINT at : {POINT{20, 90}, POINT{20, 210}, POINT{20, 50}, POINT{20, 130}, POINT{20, 210}, POINT{20, 210}, POINT{20, 310}}) {
    PostMessageW(view, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    PostMessageW(view, WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  }
  ASSERT_TRUE(help.WaitForRequest("/help/report"));
  std::string told;
  for (const auto& request : help.Requests())
    if (request.Target == "/help/report") told = request.Body;
  EXPECT_EQ(told,
            "focus a; focusin a; blur a; focusout a; focus q; focusin q; "
            "mousedown l; blur q; focusout q; mouseup l; click l; focus c; focusin c; click c; change c; "
            "mousedown bg; blur c; focusout c; mouseup bg; click bg; "
            "mousedown q; focus q; focusin q; mouseup q; click q; "
            "mousedown stop; mouseup stop; click stop; "
            // A double click that selects a word is no second click, but a dblclick.
            "mousedown bg; blur q; focusout q; mouseup bg; click bg; mousedown bg; mouseup bg; dblclick bg; "
            "mousedown done; focus done; focusin done; mouseup done; click done"
            " | done true rgb(255, 0, 0),rgb(255, 0, 0)");
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(viewer.Process().WaitForExit(20000));
}

// The reader's keys reach the page as keydown, keypress and keyup at the focused field; a
// key whose keydown the page cancels types nothing and moves no focus.
TEST(ViewerScripts, TheReadersKeysAreToldToThePage) {
  TestHttpServer help;
  help.Serve("/help/", {.Body = "<p>start</p>"});
  help.Serve("/help/report", {.Body = "ok"});
  help.Serve("/help/index.html?keys.htm", {.Body = R"(<input id=q><input id=next>
    <script>var log = [], q = document.getElementById('q');
    ['keydown', 'keypress', 'keyup'].forEach(function (type) { document.addEventListener(type, function (e) {
      log.push(type + ' ' + e.target.id + ' ' + e.key + ' ' + e.code + ' ' + e.keyCode + ' ' + e.which + (e.shiftKey ? ' shift' : ''));
    }); });
    q.onkeydown = function (e) { if (e.key === 'b' || e.key === 'Tab') e.preventDefault(); };
    q.onkeyup = function (e) { if (e.key === 'Enter') setTimeout(function () {
      var x = new XMLHttpRequest(); x.open('POST', 'report'); x.send(log.join('; ') + ' | ' + q.value + ' ' + document.activeElement.id); }, 0); };
    q.focus();</script>)"});
  const std::wstring uid = UniqueUid(L"keys");
  TestViewer viewer(uid + L" " + help.Url("/help/"));
  auto object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"keys")).Result, S_OK);
  const std::wstring address = help.Url("/help/index.html?keys.htm");
  ASSERT_TRUE(viewer.WaitForStatus(address));
  HWND view = nullptr;
  for (HWND child : ChildWindows(viewer.WaitForMainWindow()))
    if (WindowText(child) == address) view = child;
  ASSERT_NE(view, nullptr);
  // Sent, not posted: the viewer's message loop would make characters of posted keys itself.
  // Each key as TranslateMessage makes it: its character after its WM_KEYDOWN.
  for (const auto& [key, character] : {std::pair<WPARAM, WPARAM>{'A', L'a'}, {'B', L'b'}, {VK_TAB, L'\t'}, {VK_RETURN, L'\r'}}) {
    for (const auto& [message, wParam, lParam] : {std::tuple<UINT, WPARAM, LPARAM>{WM_KEYDOWN, key, 1}, {WM_CHAR, character, 1},
                                                   {WM_KEYUP, key, static_cast<LPARAM>(1 | (1u << 30) | (1u << 31))}}) {
      DWORD_PTR answer = 0;
      SendMessageTimeoutW(view, message, wParam, lParam, SMTO_ABORTIFHUNG, 5000, &answer);
    }
  }
  ASSERT_TRUE(help.WaitForRequest("/help/report"));
  std::string told;
  for (const auto& request : help.Requests())
    if (request.Target == "/help/report") told = request.Body;
  EXPECT_EQ(told,
            "keydown q a KeyA 65 65; keypress q a  97 97; keyup q a KeyA 65 65; "
            "keydown q b KeyB 66 66; keyup q b KeyB 66 66; keydown q Tab Tab 9 9; keyup q Tab Tab 9 9; "
            "keydown q Enter Enter 13 13; keypress q Enter  13 13; keyup q Enter Enter 13 13 | a q");
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(viewer.Process().WaitForExit(20000));
}

// The mouse moving over the page: a term's pop-up shown on mouseover and hidden on mouseout,
// as help pages' glossary terms do.
TEST(ViewerScripts, TheMouseMovingOverThePageIsToldToIt) {
  TestHttpServer help;
  help.Serve("/help/", {.Body = "<p>start</p>"});
  help.Serve("/help/report", {.Body = "ok"});
  help.Serve("/help/index.html?hover.htm", {.Body = R"(<style>body { margin: 0 } .at { position: absolute; left: 0;
      width: 100px; height: 20px }</style><span class=at id=term style="top: 0">term</span><div class=at id=tip style="left: 200px">tip</div>
    <div class=at id=done style="top: 300px">done</div>
    <script>var log = [], term = document.getElementById('term'), tip = document.getElementById('tip');
    tip.style.display = 'none';
    term.onmouseover = function (e) { tip.style.display = 'block'; log.push('over ' + e.clientX + ',' + e.clientY); };
    term.onmouseout = function (e) { tip.style.display = 'none'; log.push('out to ' + e.relatedTarget.id); };
    term.addEventListener('mouseenter', function () { log.push('enter ' + getComputedStyle(tip).display); });
    document.getElementById('done').onmouseover = function () { setTimeout(function () {
      var x = new XMLHttpRequest(); x.open('POST', 'report'); x.send(log.join('; ') + ' | ' + tip.style.display + ' ' + document.elementFromPoint(20, 310).id); }, 0); };</script>)"});
  const std::wstring uid = UniqueUid(L"hover");
  TestViewer viewer(uid + L" " + help.Url("/help/"));
  auto object = viewer.WaitForObject(uid);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(CallMethod(object.Get(), L"OpenHelpPage", std::wstring(L"hover")).Result, S_OK);
  const std::wstring address = help.Url("/help/index.html?hover.htm");
  ASSERT_TRUE(viewer.WaitForStatus(address));
  HWND view = nullptr;
  for (HWND child : ChildWindows(viewer.WaitForMainWindow()))
    if (WindowText(child) == address) view = child;
  ASSERT_NE(view, nullptr);
  for (const POINT at : {POINT{20, 10}, POINT{30, 12}, POINT{20, 310}})
    PostMessageW(view, WM_MOUSEMOVE, 0, MAKELPARAM(at.x, at.y));
  ASSERT_TRUE(help.WaitForRequest("/help/report"));
  std::string told;
  for (const auto& request : help.Requests())
    if (request.Target == "/help/report") told = request.Body;
  EXPECT_EQ(told, "over 20,10; enter block; out to done | none done");
  EXPECT_EQ(CallMethod(object.Get(), L"CloseHelp").Result, S_OK);
  EXPECT_TRUE(viewer.Process().WaitForExit(20000));
}
