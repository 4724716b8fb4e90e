// The bounds of a script context: scripts that never end, recurse without end or allocate
// without bound are stopped, errors are reported to the debug output only, and the scripts,
// timers and events after them still run.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "ScriptPage.h"

namespace {

using script_test::TScriptPage;

TEST(ScriptBounds, RunawayScriptsAreStoppedAndTheNextStillRuns) {
  struct {
    const wchar_t* Name;
    const wchar_t* Source;
    const wchar_t* Reported;
    bool Fails = true;  // the script as a whole; a listener's failure is only reported
  } cases[] = {
      {L"endless loop", L"for (;;) {}", L"ran past its time"},
      {L"loop that catches its interruption", L"for (;;) { try { for (;;) {} } catch (e) {} }", L"ran past its time"},
      {L"endless recursion", L"function f() { return f() + 1; } f();", L"RangeError"},
      {L"recursion through getters", L"var o = {}; Object.defineProperty(o, 'x', {get: function () { return this.x; }}); o.x;",
       L"RangeError"},
      {L"recursion through the bindings",
       L"function f() { document.body.appendChild(document.createElement('b')).onclick = f; document.body.lastChild.click(); } f();",
       L"RangeError", false},
      {L"allocation without bound", L"var a = []; for (;;) a.push({n: a.length, s: 'item ' + a.length});", L"alloc"},
      {L"small blocks up to the cap", L"var h = null; for (;;) h = {next: h, n: 1};", L"used up its memory"},
      {L"allocation in native code", L"var a = []; for (;;) a.push(new Array(10000).join('x') + a.length);", L"script: "},
      {L"nodes without bound", L"var s = new Array(1001).join('<b></b>'); var d = document.createElement('div'); for (;;) d.innerHTML = s;",
       L"too many nodes"},
      {L"string doubling", L"var s = 'x'; for (;;) s = s + s;", L"Error"},
      {L"syntax error", L"var f = () => 1;", L"SyntaxError"},
      {L"uncaught exception", L"throw new TypeError('thrown on purpose');", L"thrown on purpose"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptPage page(L"<body><p id=p>text</p>");
    ULONGLONG start = GetTickCount64();
    EXPECT_EQ(page.Run(c.Source), !c.Fails);
    // The time limit is half a second in these tests; stopped means well within seconds, even
    // on a machine busy with other tests.
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_TRUE(page.Host.Said(c.Reported));
    EXPECT_LE(page.Context->HeapUsed(), size_t(16) << 20);
    EXPECT_EQ(page.Eval(L"document.getElementById('p').textContent + 1"), L"text1");
  }
}

TEST(ScriptBounds, ErrorsInListenersAndTimersDoNotStopTheOthers) {
  TScriptPage page(L"<body><p id=p>text</p>");
  page.Run(L"var log = [];"
           L"document.body.addEventListener('click', function () { throw new Error('first'); });"
           L"document.body.addEventListener('click', function () { log.push('second'); });"
           L"setTimeout(function () { for (;;) {} }, 0);"
           L"setTimeout(function () { log.push('timer'); }, 0);");
  page.Context->Click(*page.Document->Body());
  page.Context->RunTimers();
  EXPECT_TRUE(page.Host.Said(L"first"));
  EXPECT_EQ(page.Eval(L"log.join()"), L"second,timer");
}

TEST(ScriptBounds, StopEndsARunningScriptFromAnotherThread) {
  auto settings = TScriptPage::Settings();
  settings.TimeLimit = 60000;
  TScriptPage page(L"<body>", settings);
  std::thread stopper([&] {
    Sleep(200);
    page.Context->Stop();
  });
  ULONGLONG start = GetTickCount64();
  EXPECT_FALSE(page.Run(L"for (;;) {}"));
  stopper.join();
  EXPECT_LT(GetTickCount64() - start, 5000u);
  // Once stopped, nothing more runs.
  EXPECT_FALSE(page.Run(L"var x = 1;"));
}

}  // namespace
