// Events: the order of capturing and bubbling listeners, cancelling and stopping, handler
// attributes, the document's load events, and a click's default action left to the page.
#include <gtest/gtest.h>

#include "ScriptPage.h"

namespace {

using script_test::TScriptPage;

const wchar_t kPage[] =
    L"<body id=body><div id=outer><p id=inner><a id=link href=next.htm>next</a></p></div>"
    L"<a id=js href=\"javascript:log.push('ran%20' + 1)\">run</a>"
    L"<form id=f action=find.htm><input id=c type=checkbox><input id=go type=submit></form>"
    L"<button id=b onclick=\"log.push('attribute ' + this.id + ' ' + event.type)\">b</button>"
    L"<script>var log = [];"
    L"function listen(id, capture) { document.getElementById(id).addEventListener('click', function (e) {"
    L"  log.push(id + (capture ? ' capture ' : ' bubble ') + e.eventPhase + ' ' + e.target.id + ' ' + e.currentTarget.id); }, capture); }"
    L"</script></body>";

TEST(ScriptEvents, CaptureThenTargetThenBubble) {
  TScriptPage page(kPage);
  page.Run(L"listen('outer', false); listen('outer', true); listen('inner', false); listen('inner', true);"
           L"document.addEventListener('click', function () { log.push('document'); });"
           L"window.addEventListener('click', function () { log.push('window'); }, true);");
  page.Context->Click(*page.ById(L"inner"));
  EXPECT_EQ(page.Eval(L"log.join('; ')"),
            L"window; outer capture 1 inner outer; inner capture 2 inner inner; inner bubble 2 inner inner; "
            L"outer bubble 3 inner outer; document");
}

TEST(ScriptEvents, StoppingCancellingAndRemoving) {
  struct {
    const wchar_t* Setup;
    const wchar_t* Log;
    size_t Follows;  // how often the link was followed
  } cases[] = {
      {L"listen('outer', false); document.getElementById('inner').addEventListener('click', function (e) { e.stopPropagation(); log.push('stop'); });",
       L"stop", 1},
      {L"document.getElementById('inner').addEventListener('click', function (e) { e.stopImmediatePropagation(); log.push('one'); });"
       L"document.getElementById('inner').addEventListener('click', function (e) { log.push('two'); });",
       L"one", 1},
      {L"document.body.addEventListener('click', function (e) { e.preventDefault(); log.push(e.defaultPrevented); });", L"true", 0},
      {L"document.getElementById('link').onclick = function () { log.push('property'); return false; };", L"property", 0},
      {L"function f() { log.push('removed?'); } listen('outer', false); document.body.addEventListener('click', f); document.body.removeEventListener('click', f);",
       L"outer bubble 3 link outer", 1},
      {L"document.body.addEventListener('click', function () { log.push('once'); }, {once: true}); document.getElementById('link').click();",
       L"once", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setup);
    TScriptPage page(kPage);
    page.Run(c.Setup);
    page.Context->Click(*page.ById(L"link"));
    EXPECT_EQ(page.Eval(L"log.join('; ')"), c.Log);
    size_t follows = 0;
    for (const auto& call : page.Host.Calls) follows += call == L"follow link";
    EXPECT_EQ(follows, c.Follows);
  }
}

TEST(ScriptEvents, HandlerAttributesAndSyntheticEvents) {
  TScriptPage page(kPage);
  page.Context->Click(*page.ById(L"b"));
  page.Run(L"var e = document.createEvent('MouseEvents'); e.initMouseEvent('click', true, true, window, 1, 0, 0, 5, 6, false, false, false, false, 0, null);"
           L"log.push('clientX ' + e.clientX + ' ' + document.getElementById('b').dispatchEvent(e));"
           L"document.body.addEventListener('custom', function (e) { log.push(e.type + ' ' + e.detail + ' ' + e.bubbles); });"
           L"document.getElementById('outer').dispatchEvent(new CustomEvent('custom', {bubbles: true, detail: 7}));"
           L"var k = new KeyboardEvent('keydown', {key: 'Enter', keyCode: 13}); log.push(k.key + ' ' + k.which);"
           L"document.getElementById('b').setAttribute('onclick', 'log.push(\"changed\")'); document.getElementById('b').click();"
           L"try { document.createEvent('Nonsense') } catch (e) { log.push(e.name) }");
  EXPECT_EQ(page.Eval(L"log.join('; ')"),
            L"attribute b click; attribute b click; clientX 5 true; custom 7 true; Enter 13; changed; NotSupportedError");
}

TEST(ScriptEvents, LoadEventsComeInOrder) {
  TScriptPage page(
      L"<body onload=\"log.push('body onload ' + document.readyState)\"><script>var log = [document.readyState];"
      L"document.addEventListener('DOMContentLoaded', function () { log.push('DOMContentLoaded ' + document.readyState); });"
      L"document.onreadystatechange = function () { log.push('readystatechange ' + document.readyState); };"
      L"window.addEventListener('load', function (e) { log.push('load ' + (e.target === document)); });"
      L"</script></body>");
  EXPECT_EQ(page.Eval(L"log.join('; ')"),
            L"loading; readystatechange interactive; DOMContentLoaded interactive; readystatechange complete; "
            L"body onload complete; load true");
}

// The document's load tells whether a listener heard it: a load nobody heard changed nothing
// for the frame to lay out or paint again.
TEST(ScriptEvents, LoadTellsWhetherAListenerHeardIt) {
  struct {
    const wchar_t* Page;
    bool Heard;
  } cases[] = {
      {L"<body><script>var x = 1;</script></body>", false},
      {L"<body onload='x = 2'><script>var x = 1;</script></body>", true},
      {L"<body><script>addEventListener('pageshow', function () {});</script></body>", true},
      {L"<body><script>document.onreadystatechange = function () { throw new Error('x'); };</script></body>", true},
  };
  for (const auto& c : cases) {
    TScriptPage page(c.Page);
    EXPECT_EQ(page.Context->DocumentLoaded(), c.Heard) << testing::PrintToString(std::wstring(c.Page));
  }
}

// Every move of the page's focus, the reader's (the form state's) or a script's, is told as
// blur and focusout where it left and focus and focusin where it went, with the other as the
// related target; document.activeElement and :focus follow.
TEST(ScriptEvents, FocusMovesAreToldWhereverTheyComeFrom) {
  TScriptPage page(kPage);
  page.Run(L"['blur', 'focusout', 'focus', 'focusin'].forEach(function (type) { document.addEventListener(type, function (e) {"
           L"  log.push(type + ' ' + e.target.id + (e.relatedTarget ? '>' + e.relatedTarget.id : '') + (e.eventPhase === 3 ? ' bubbled' : ''));"
           L" }, type === 'focus' || type === 'blur'); });");
  page.Host.Forms().SetFocus(page.ById(L"c"));  // the reader clicked the box
  page.Run(L"document.getElementById('link').focus();");
  EXPECT_EQ(page.Eval(L"document.activeElement.id + ' ' + document.querySelector(':focus').id"), L"link link");
  page.Host.Forms().SetFocus(nullptr);  // and then the page's background
  EXPECT_EQ(page.Eval(L"log.join('; ') + '; ' + document.activeElement.tagName"),
            L"focus c; focusin c bubbled; blur c>link; focusout c>link bubbled; focus link>c; focusin link>c bubbled; "
            L"blur link; focusout link bubbled; BODY");

  // What cannot take the focus does not, and blur() on what has none does nothing.
  EXPECT_EQ(page.Eval(L"log = []; document.getElementById('outer').focus(); document.getElementById('go').blur();"
                      L" var loose = document.createElement('input'); loose.focus(); log.length + ' ' + document.activeElement.tagName"),
            L"0 BODY");
  // A listener that moves the focus on leaves no focus event for the element it passed.
  page.Run(L"document.getElementById('go').onfocus = function () { document.getElementById('b').focus(); };"
           L"document.getElementById('c').focus(); log = []; document.getElementById('go').focus();");
  EXPECT_EQ(page.Eval(L"document.activeElement.id + ': ' + log.join('; ')"),
            L"b: blur c>go; focusout c>go bubbled; focus go>c; blur go>b; focusout go>b bubbled; focus b>go; focusin b>go bubbled");
}

TEST(ScriptEvents, DefaultActionsGoToTheHost) {
  TScriptPage page(kPage);
  // A javascript: link runs in the page and never reaches the host.
  page.Context->Click(*page.ById(L"js"));
  page.Run(L"document.getElementById('c').click();"
           L"document.getElementById('f').addEventListener('submit', function (e) { log.push('submit ' + e.cancelable); });"
           L"document.getElementById('go').click();"
           L"document.getElementById('f').submit();");
  EXPECT_EQ(page.Eval(L"log.join('; ') + ' ' + document.getElementById('c').checked"), L"ran 1; submit true true");
  EXPECT_EQ(page.Host.Calls, (std::vector<std::wstring>{L"submit f", L"submit f"}));
  // A cancelled click on a checkbox leaves it as it was.
  page.Run(L"document.getElementById('c').onclick = function () { return false; }; document.getElementById('c').click();");
  EXPECT_EQ(page.Eval(L"document.getElementById('c').checked"), L"true");
}

// The mouse moving from one element to another: mouseout and mouseleave on what it left (from
// the innermost out, not the ancestors it stays in), mouseover and mouseenter on what it came
// to (from the outermost in), each with the other as related target; then mousemove.
TEST(ScriptEvents, TheMouseMovingBetweenElements) {
  TScriptPage page(kPage);
  page.Run(L"['mouseout', 'mouseleave', 'mouseover', 'mouseenter', 'mousemove'].forEach(function (type) {"
           L"  document.addEventListener(type, function (e) { log.push(type + ' ' + e.target.id + '>' + (e.relatedTarget ? e.relatedTarget.id : '')"
           L"    + ' ' + e.clientX + (e.bubbles ? '' : ' own')); }, true); });");
  page.Context->PointerMoved(nullptr, page.ById(L"inner"), 5, 6);
  page.Context->PointerMoved(page.ById(L"inner"), page.ById(L"link"), 7, 8);
  page.Context->PointerMoved(page.ById(L"link"), page.ById(L"b"), 9, 10);
  EXPECT_EQ(page.Eval(L"log.join('; ')"),
            L"mouseover inner> 5; mouseenter > 5 own; mouseenter body> 5 own; mouseenter outer> 5 own; mouseenter inner> 5 own; mousemove inner> 5; "
            L"mouseout inner>link 7; mouseover link>inner 7; mouseenter link>inner 7 own; mousemove link> 7; "
            L"mouseout link>b 9; mouseleave link>b 9 own; mouseleave inner>b 9 own; mouseleave outer>b 9 own; "
            L"mouseover b>link 9; mouseenter b>link 9 own; mousemove b> 9");
}

}  // namespace
