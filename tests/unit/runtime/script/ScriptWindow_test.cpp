// The window: timers on the queue the page drives, every navigation handed to the host and
// none performed here, location's parts, navigator, cookies and storage in memory,
// XMLHttpRequest with the same-origin rule, boxes and messages.
#include <gtest/gtest.h>

#include "ScriptPage.h"
#include "runtime/script/WebStorage.h"

namespace {

using script_test::TScriptPage;

TEST(ScriptWindow, TimersRunInOrderOfTheirTime) {
  TScriptPage page(L"<body>");
  // Delays count from the host's clock, 1000 at the start. The cleared timer would be due at 1005,
  // so if it survived it would show up in the slice at 1010.
  page.Run(L"var log = [];"
           L"setTimeout(function () { log.push('b20'); }, 20);"
           L"setTimeout(function (x, y) { log.push('a10 ' + x + y); }, 10, 'p', 'q');"
           L"var cleared = setTimeout(function () { log.push('cleared'); }, 5);"
           L"setTimeout(function () { log.push('c20'); }, 20);"
           L"var n = 0; var every = setInterval(function () { log.push('i' + ++n); if (n === 3) clearInterval(every); }, 15);"
           L"setTimeout(\"log.push('string')\", 0);"
           L"clearTimeout(cleared);");
  // The slice at 1020 finds three timers due: the interval since 1015 and both 20 ms ones. They
  // run by due time, giving i1 first, and the two equal times keep the order in which they were
  // set, b20 before c20.
  for (uint64_t time : {1000, 1010, 1020, 1030, 1045, 1060, 1100}) {
    page.Host.Clock = time;
    page.Context->RunTimers();
  }
  EXPECT_EQ(page.Eval(L"log.join()"), L"string,a10 pq,i1,b20,c20,i2,i3");
  // The interval clears itself on its third run, and by 1100 everything else has run, so nothing
  // may be left in the queue.
  EXPECT_FALSE(page.Context->NextTimer().has_value());
}

TEST(ScriptWindow, ATimerThatRearmsItselfRunsOncePerSlice) {
  TScriptPage page(L"<body>");
  // The function calls itself once straight away, so runs is already 1 before the first slice
  // while ticks is still 0. Three slices then make 4 and 3.
  page.Run(L"var runs = 0; (function again() { runs++; setTimeout(again, 0); })();"
           L"var ticks = 0; setInterval(function () { ticks++; }, 0);");
  for (int slice = 0; slice < 3; ++slice) page.Context->RunTimers();
  // Each slice runs only what was due when it began; nested timers are clamped to 4 ms after five.
  EXPECT_EQ(page.Eval(L"runs + ' ' + ticks"), L"4 3");
  // Four milliseconds cover a clamped timer as well as an unclamped one, so a single slice raises
  // each count by one.
  page.Host.Clock += 4;
  page.Context->RunTimers();
  EXPECT_EQ(page.Eval(L"runs + ' ' + ticks"), L"5 4");
  // NextTimer gives a point in time, not a delay: a value equal to the clock means that a timer is
  // due already.
  EXPECT_EQ(page.Context->NextTimer(), page.Host.Clock + 0);
}

TEST(ScriptWindow, AnimationFramesRunBeforeThePaint) {
  TScriptPage page(L"<body>");
  EXPECT_FALSE(page.Context->WantsAnimationFrame());
  // The second request is cancelled in the same expression, so only the first callback keeps the
  // page wanting a frame.
  page.Run(L"var frames = []; var id = requestAnimationFrame(function (t) { frames.push('a ' + t); requestAnimationFrame(function () { frames.push('next'); }); });"
           L"cancelAnimationFrame(requestAnimationFrame(function () { frames.push('cancelled'); }));");
  EXPECT_TRUE(page.Context->WantsAnimationFrame());
  // A callback requested while frames run waits for the next round, which is why 'next' is missing
  // from the first result. The time handed to the callback is the host's clock, 1000.
  page.Context->RunAnimationFrames();
  EXPECT_EQ(page.Eval(L"frames.join()"), L"a 1000");
  EXPECT_TRUE(page.Context->WantsAnimationFrame());
  page.Context->RunAnimationFrames();
  EXPECT_EQ(page.Eval(L"frames.join()"), L"a 1000,next");
}

TEST(ScriptWindow, NavigationsReachTheHostAndAreNotPerformedHere) {
  // The base address differs from the document's own so that the cases can tell them apart.
  // Relative addresses resolve against /help/sub/, whereas setting hash or search edits the
  // document's address: hash keeps ?x=1 and search keeps #top.
  const wchar_t* page_ =
      L"<head><base href=http://127.0.0.1:8080/help/sub/></head><body>"
      L"<a id=a href=next.htm>n</a><form id=f action=find.htm><input name=q></form>";
  struct {
    const wchar_t* Script;
    const wchar_t* Call;
  } cases[] = {
      {L"location.href = 'other.htm'", L"navigate http://127.0.0.1:8080/help/sub/other.htm"},
      {L"location = 'http://example.com/'", L"navigate http://example.com/"},
      {L"document.location = '/root.htm'", L"navigate http://127.0.0.1:8080/root.htm"},
      {L"location.assign('a.htm?x')", L"navigate http://127.0.0.1:8080/help/sub/a.htm?x"},
      {L"location.replace('b.htm')", L"replace http://127.0.0.1:8080/help/sub/b.htm"},
      {L"location.hash = 'part'", L"navigate http://127.0.0.1:8080/help/topic.htm?x=1#part"},
      {L"location.search = 'topic=2'", L"navigate http://127.0.0.1:8080/help/topic.htm?topic=2#top"},
      {L"location.reload()", L"reload"},
      {L"history.back()", L"history -1"},
      {L"history.go(2)", L"history 2"},
      {L"document.getElementById('f').submit()", L"submit f"},
      {L"document.getElementById('a').click()", L"follow a"},
      {L"window.open('pop.htm', 'help')", L"open http://127.0.0.1:8080/help/sub/pop.htm help"},
      {L"window.open('http://example.com/')", L"open http://example.com/ _blank"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    // Calls only grows, so each case needs a page of its own for the comparison with a single
    // entry.
    TScriptPage page(page_);
    page.Run(c.Script);
    // Compares the whole list, so a second call to the host fails the case as much as a wrong one.
    EXPECT_EQ(page.Host.Calls, std::vector<std::wstring>{c.Call});
    // The document's address is whatever the page makes of the request: here it stays.
    EXPECT_EQ(page.Eval(L"location.href"), L"http://127.0.0.1:8080/help/topic.htm?x=1#top");
  }
  // javascript: addresses run here and reach no one.
  TScriptPage page(page_);
  // The first address sets ran to 1 and the second raises it to 2, so the result shows that both
  // ran, in this order.
  page.Run(L"var ran = 0; location.href = 'javascript:ran = 1'; location.assign('javascript:ran++');");
  EXPECT_EQ(page.Eval(L"ran"), L"2");
  // Eval reports through Output, not Calls, so using it first doesn't disturb this check.
  EXPECT_TRUE(page.Host.Calls.empty());
}

TEST(ScriptWindow, TheWindowsValues) {
  // Some results come from joining strings: "51k" is the stored '5', a length of 1 and the key
  // 'k'. Setting cookie a again moves it behind b, and an expiry date in the past removes it. The
  // 40 is the vertical scroll position in the host's View, and the prompt gives the host's
  // "answer" rather than the suggested 'x'.
  struct {
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {L"[location.protocol, location.host, location.hostname, location.port, location.pathname, location.search, location.hash, location.origin].join(' ')",
       L"http: 127.0.0.1:8080 127.0.0.1 8080 /help/topic.htm ?x=1 #top http://127.0.0.1:8080"},
      {L"window === self && window === top && window === parent && frames.window === window && window.document === document", L"true"},
      {L"navigator.userAgent + ' | ' + navigator.platform + ' ' + navigator.language + ' ' + navigator.cookieEnabled",
       L"Mozilla/5.0 (Windows NT 10.0) TamsaHelpViewer | Win32 en-US true"},
      {L"document.cookie = 'a=1'; document.cookie = 'b=2; path=/'; document.cookie = 'a=3'; document.cookie", L"b=2; a=3"},
      {L"document.cookie = 'a=1'; document.cookie = 'a=; expires=Thu, 01 Jan 1970 00:00:00 GMT'; document.cookie", L""},
      {L"localStorage.length + ' ' + sessionStorage.length + ' ' + localStorage.getItem('x')", L"0 0 null"},
      {L"localStorage.setItem('k', 5); localStorage.setItem('j', 'v'); localStorage.removeItem('j'); localStorage.getItem('k') + localStorage.length + localStorage.key(0)",
       L"51k"},
      {L"JSON.stringify({a: [1, 'x']}) + JSON.parse('{\"b\": 2}').b", L"{\"a\":[1,\"x\"]}2"},
      {L"innerWidth + 'x' + innerHeight + ' ' + pageYOffset + ' ' + devicePixelRatio", L"800x600 40 1"},
      {L"history.pushState({n: 1}, '', 'pushed.htm'); location.pathname + ' ' + history.state.n", L"/help/pushed.htm 1"},
      {L"try { history.pushState(null, '', 'http://example.com/') } catch (e) { e.name }", L"SecurityError"},
      {L"alert('hi'); confirm('sure?') + ' ' + prompt('name', 'x')", L"true answer"},
      {L"typeof Promise + ' ' + typeof Proxy + ' ' + typeof console.log", L"undefined function function"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    // Each page has its own storage, so the cookies and items of one case can't be seen by the
    // next.
    TScriptPage page(L"<body>");
    EXPECT_EQ(page.Eval(c.Script), c.Expected);
  }
}

TEST(ScriptWindow, StorageAndCookiesAreSharedByAnOriginsDocuments) {
  // Declared before the pages so that it is destroyed after them, since all three work on this one
  // object.
  script::TWebStorage storage;
  // Each page takes its settings by value, so changing Url between the pages leaves the earlier
  // ones at their own address.
  auto settings = TScriptPage::Settings();
  TScriptPage first(L"<body>", settings, &storage);
  first.Run(L"localStorage.setItem('toc', 'open'); sessionStorage.setItem('s', 1); document.cookie = 'seen=yes; max-age=600';");
  // Only the path differs, so this document has the same origin as the first and must see its
  // items, session storage included.
  settings.Url = L"http://127.0.0.1:8080/help/other.htm";
  TScriptPage second(L"<body>", settings, &storage);
  EXPECT_EQ(second.Eval(L"localStorage.getItem('toc') + ' ' + sessionStorage.getItem('s') + ' ' + document.cookie"), L"open 1 seen=yes");
  // Another port is enough to make another origin. The cookie is expected to stay behind too, so
  // here cookies are kept apart by port as well.
  settings.Url = L"http://127.0.0.1:9090/help/topic.htm";
  TScriptPage elsewhere(L"<body>", settings, &storage);
  EXPECT_EQ(elsewhere.Eval(L"localStorage.length + ' ' + localStorage.getItem('toc') + ' [' + document.cookie + ']'"), L"0 null []");
  // An origin's area has a bound; past it the script gets the standard's error.
  EXPECT_EQ(second.Eval(L"var big = 'x'; for (var i = 0; i < 21; i++) big += big;"
                        L"localStorage.setItem('a', big); localStorage.setItem('b', big);"
                        L"try { localStorage.setItem('c', big); 'stored' } catch (e) { e.name }"),
            L"QuotaExceededError");
  // The keys are toc, a and b, so key(2) is b, and the refused 'c' left nothing behind. Doubling
  // 'x' 21 times makes 2,097,152 characters: two such values fit beside toc and a third doesn't.
  // Reading from the first page shows that it sees what the second one stored.
  EXPECT_EQ(first.Eval(L"localStorage.length + ' ' + localStorage.key(2)"), L"3 b");
}

TEST(ScriptWindow, MediaQueriesFollowTheViewport) {
  TScriptPage page(L"<body>");
  // At the initial width of 800 the three queries give false, true and false. The second query
  // list is kept in no variable, yet its onchange handler must still be called later.
  page.Run(L"var log = []; var narrow = matchMedia('(max-width: 600px)');"
           L"narrow.addListener(function (e) { log.push('narrow ' + e.matches); });"
           L"matchMedia('screen and (min-width: 700px)').onchange = function (e) { log.push('wide ' + e.matches); };"
           L"log.push(narrow.matches + ' ' + matchMedia('(min-width: 700px)').matches + ' ' + matchMedia('print').matches);");
  // Changing the host's width alone tells the scripts nothing; the resize event makes them look at
  // the queries again.
  page.Host.View.Width = 500;
  page.Context->DispatchEvent(nullptr, L"resize", false, false);
  // A second resize at the same width must add no entries, because listeners hear only of a
  // changed result.
  page.Context->DispatchEvent(nullptr, L"resize", false, false);
  EXPECT_EQ(page.Eval(L"log.join('; ')"), L"false true false; narrow true; wide false");
}

TEST(ScriptWindow, AFragmentNavigationChangesTheAddressAndTellsTheDocument) {
  TScriptPage page(L"<body>");
  // Setting the hash just asks the host to navigate. The handler has nothing to log until the host
  // reports the navigation as done.
  page.Run(L"var log = []; window.onhashchange = function (e) { log.push(e.oldURL.slice(-4) + ' ' + e.newURL.slice(-6) + ' ' + location.hash); };"
           L"location.hash = 'part2';");
  ASSERT_EQ(page.Host.Calls, std::vector<std::wstring>{L"navigate http://127.0.0.1:8080/help/topic.htm?x=1#part2"});
  // Plays the host's part after it has moved to the fragment; this call updates the address and
  // fires hashchange.
  page.Context->FragmentNavigated(L"http://127.0.0.1:8080/help/topic.htm?x=1#part2");
  // The first three words come from the handler: the end of the old address, the end of the new
  // one and location.hash, which is already up to date when the handler runs. The last is
  // document.URL afterwards.
  EXPECT_EQ(page.Eval(L"log.join('; ') + ' ' + document.URL.slice(-6)"), L"#top #part2 #part2 #part2");
}

TEST(ScriptWindow, ScrollingAndMessagesGoThroughTheHost) {
  TScriptPage page(L"<body>");
  // The second message names an origin that isn't this page's, so it must not arrive; if it did,
  // it would overwrite got.
  page.Run(L"scrollTo(0, 100); scrollBy(5, 5); alert(1); console.log('to the debug output');"
           L"var got = ''; addEventListener('message', function (e) { got = e.data + ' ' + e.origin + ' ' + (e.source === window); });"
           L"postMessage('hello', '*'); postMessage('elsewhere', 'http://example.com');");
  // scrollBy starts from the View's position of 0, 40 and so asks for 5, 45. The earlier scrollTo
  // was only recorded and moved nothing.
  EXPECT_EQ(page.Host.Calls, (std::vector<std::wstring>{L"scroll 0 100", L"scroll 5 45", L"alert 1"}));
  // Has to come before the Eval below, which clears the debug output.
  EXPECT_TRUE(page.Host.Said(L"console.log: to the debug output"));
  // postMessage returns before the message is delivered, so a slice must run before got is read.
  page.Context->RunTimers();
  EXPECT_EQ(page.Eval(L"got"), L"hello http://127.0.0.1:8080 true");
}

// The hit test is the host's, for points inside the viewport only.
TEST(ScriptWindow, ElementFromPointAsksTheHostInsideTheViewport) {
  TScriptPage page(L"<body><p id=first></p><p id=last></p>");
  // In the 800 by 600 viewport x = 800 and y = 600 are just outside, as is -1. Those three give
  // null, which join() turns into empty strings, hence "last,,,".
  EXPECT_EQ(page.Eval(L"[document.elementFromPoint(5.5, 7).id, document.elementFromPoint(-1, 5), document.elementFromPoint(800, 5),"
                      L" document.elementFromPoint(5, 600)].join()"),
            L"last,,,");
  // One entry shows that the outside points never reached the host. The log cuts 5.5 down to 5.
  EXPECT_EQ(page.Host.Calls, (std::vector<std::wstring>{L"hit 5 7"}));
}

TEST(ScriptWindow, XMLHttpRequestFollowsTheSameOriginRule) {
  TScriptPage page(L"<body>");
  // The body holds bytes: C3 A9 is the UTF-8 form of é, so the result also shows that the response
  // text is decoded. The third answer lacks the header that would let this page read it, and
  // missing.txt has no entry at all.
  page.Host.Responses = {
      {L"http://127.0.0.1:8080/help/data.json", {200, L"OK", {{L"Content-Type", L"application/json"}}, "{\"topic\": \"caf\xC3\xA9\"}", L""}},
      {L"http://other.test/open.txt", {200, L"OK", {{L"Access-Control-Allow-Origin", L"*"}}, "open", L""}},
      {L"http://other.test/closed.txt", {200, L"OK", {}, "secret", L""}},
  };
  // The synchronous request finishes inside send(), so its line comes first in the log; the three
  // asynchronous ones can only log after 'sent'.
  page.Run(L"var log = [];"
           L"var sync = new XMLHttpRequest(); sync.open('GET', 'data.json', false); sync.send();"
           L"log.push(sync.readyState + ' ' + sync.status + ' ' + JSON.parse(sync.responseText).topic + ' ' + sync.getResponseHeader('content-type'));"
           L"['http://other.test/open.txt', 'http://other.test/closed.txt', 'missing.txt'].forEach(function (url) {"
           L"  var x = new XMLHttpRequest(); x.open('GET', url);"
           L"  x.onreadystatechange = function () { if (x.readyState === 4) log.push(url.slice(-10) + ' ' + x.status + ' ' + x.responseText); };"
           L"  x.onerror = function () { log.push('error'); };"
           L"  x.send(); });"
           L"log.push('sent');");
  // Requests another origin would first have to agree to: it is asked (OPTIONS), and says nothing of the method or header.
  page.Run(L"var put = new XMLHttpRequest(); put.open('PUT', 'http://other.test/open.txt'); put.onerror = function () { log.push('put refused'); }; put.send('x');"
           L"var custom = new XMLHttpRequest(); custom.open('GET', 'http://other.test/open.txt', false); custom.setRequestHeader('X-Custom', '1');"
           L"try { custom.send(); } catch (e) { log.push(e.name); }");
  // Neither refused request may send its real fetch from here: both were asked about with OPTIONS,
  // and that answer doesn't allow them.
  for (auto& answer : page.Host.PendingFetches) answer();
  page.Context->RunTimers();
  // The reason for a refusal goes to the debug output; the script itself sees only status 0 and an
  // error event.
  EXPECT_TRUE(page.Host.Said(L"refused by the same-origin rule"));
  // One synchronous fetch, three asynchronous ones and two OPTIONS requests make six. The PUT and
  // the GET with the custom header are not among them.
  EXPECT_EQ(page.Host.Calls.size(), 6u);
  EXPECT_EQ(page.Host.Calls[4], L"fetch OPTIONS http://other.test/open.txt");
  // The addresses are cut to their last ten characters, so missing.txt shows as issing.txt.
  // closed.txt reports status 0 and no text although the host answered 200 with a body.
  // NetworkError comes before the answers because the synchronous send() throws while the script
  // is still running.
  EXPECT_EQ(page.Eval(L"log.join('; ')"),
            L"4 200 caf\u00e9 application/json; sent; NetworkError; t/open.txt 200 open; closed.txt 0 ; error; issing.txt 0 ; error; put refused");
}

// A request's life as the reference browser tells it: every state and progress event, an abort
// under way and after, a time limit, the response types, the headers scripts may read.
TEST(ScriptWindow, XMLHttpRequestTellsEveryStepOfARequest) {
  TScriptPage page(L"<body>");
  // X-B appears twice and x-a is in lower case to show that names are matched without regard to
  // case, repeated values are joined with a comma and the list comes out sorted.
  const script::THeaders headers = {{L"Content-Type", L"application/json"}, {L"X-B", L"two"}, {L"x-a", L"one"},
                                    {L"X-B", L"three"}, {L"Set-Cookie", L"k=v"}, {L"Content-Length", L"8"}};
  page.Host.Responses = {{L"http://127.0.0.1:8080/help/data", {200, L"OK", headers, "{\"a\": 1}", L""}},
                         {L"http://other.test/data", {200, L"OK", headers, "{\"a\": 1}", L""}}};
  // Only the other origin's answer gets the two access headers. They open it to this page and
  // expose X-A, so X-B must stay hidden there.
  for (auto& answer : page.Host.Responses)
    if (answer.first.find(L"other") != std::wstring::npos)
      answer.second.Headers.insert(answer.second.Headers.end(),
                                   {{L"Access-Control-Allow-Origin", L"*"}, {L"Access-Control-Expose-Headers", L"X-A"}});
  // The listeners are added before open(), otherwise state1 would be missed. setUp runs between
  // open() and send(), where the response type and the time limit are set.
  page.Run(L"var log = {};"
           L"function request(name, url, setUp) { var x = new XMLHttpRequest(), seen = log[name] = [];"
           L"  ['readystatechange', 'loadstart', 'progress', 'load', 'loadend', 'abort', 'error', 'timeout'].forEach(function (t) {"
           L"    x.addEventListener(t, function (e) { seen.push(t === 'readystatechange' ? 'state' + x.readyState : t + '(' + e.loaded + '/' + e.total + ')'); }); });"
           L"  x.open('GET', url); if (setUp) setUp(x); x.send(); return x; }"
           L"var plain = request('plain', 'data'), other = request('other', 'http://other.test/data');"
           L"var json = request('json', 'data', function (x) { x.responseType = 'json'; });"
           L"var stopped = request('stopped', 'data'); stopped.abort(); log.stopped.push(stopped.readyState);"
           L"var late = request('late', 'data', function (x) { x.timeout = 100; });");
  // Moves past the 100 ms limit of 'late' and runs the timers before any answer is given. With the
  // answers first, that request would have finished instead of timing out.
  page.Host.Clock += 150;
  page.Context->RunTimers();
  // The answers for 'stopped' and 'late' are given as well, although both have already ended;
  // their logs must not grow from this.
  for (auto& answer : page.Host.PendingFetches) answer();
  // The body {"a": 1} is 8 bytes long, hence 8/8, while requests that end early report 0/0.
  // Set-Cookie is hidden even from the page's own origin. Aborting 'plain' after it is done resets
  // its state and text but fires nothing, so its log keeps its eight entries.
  struct {
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {L"log.plain.join(' ')", L"state1 loadstart(0/0) state2 state3 progress(8/8) state4 load(8/8) loadend(8/8)"},
      {L"JSON.stringify(plain.getAllResponseHeaders()) + ' ' + plain.getResponseHeader('set-cookie') + ' ' + plain.getResponseHeader('x-b')",
       L"\"content-length: 8\\r\\ncontent-type: application/json\\r\\nx-a: one\\r\\nx-b: two, three\\r\\n\" null two, three"},
      // Of another origin's answer only the plain headers and those it exposes.
      {L"JSON.stringify(other.getAllResponseHeaders()) + ' ' + other.getResponseHeader('x-b')",
       L"\"content-length: 8\\r\\ncontent-type: application/json\\r\\nx-a: one\\r\\n\" null"},
      {L"var text; try { text = json.responseText; } catch (e) { text = e.name; } json.response.a + ' ' + text", L"1 InvalidStateError"},
      {L"try { json.responseType = 'text'; } catch (e) { e.name }", L"InvalidStateError"},
      // An abort under way ends it as DONE and leaves it UNSENT; the answer that comes later is dropped.
      {L"log.stopped.join(' ') + ' ' + stopped.status", L"state1 loadstart(0/0) state4 abort(0/0) loadend(0/0) 0 0"},
      {L"log.late.join(' ') + ' ' + late.readyState + ' ' + late.status", L"state1 loadstart(0/0) state4 timeout(0/0) loadend(0/0) 4 0"},
      {L"plain.abort(); plain.readyState + ' ' + plain.status + ' [' + plain.responseText + '] ' + log.plain.length", L"0 0 [] 8"},
      {L"var s = new XMLHttpRequest(); s.timeout = 5; try { s.open('GET', 'data', false); } catch (e) { e.name }", L"InvalidAccessError"},
      {L"var t = new XMLHttpRequest(); t.responseType = 'bogus'; '[' + t.responseType + '] ' + typeof t.upload + ' ' + t.response",
       L"[] object "},
  };
  // All cases share one page and depend on their order: the one that aborts 'plain' wipes its
  // response, so it must follow those that read the headers.
  for (const auto& c : cases) EXPECT_EQ(page.Eval(c.Script), c.Expected) << c.Script;
}

// The upload object hears of a body sent when it has listeners or handlers: loadstart, then
// progress, load and loadend before the answer's own events.
TEST(ScriptWindow, XMLHttpRequestUploadHearsOfTheBody) {
  TScriptPage page(L"<body>");
  page.Host.Responses = {{L"http://127.0.0.1:8080/help/echo", {200, L"OK", {}, "ok", L""}}};
  // The upload handlers are in place before send(), as they must be to hear of the body. Both
  // objects write to the same list, so the result shows how their events interleave.
  page.Run(L"var seen = [], x = new XMLHttpRequest(); x.open('POST', 'echo');"
           L"['loadstart', 'progress', 'load', 'loadend'].forEach(function (t) {"
           L"  x.upload['on' + t] = function () { seen.push('upload ' + t); }; x.addEventListener(t, function () { seen.push(t); }); });"
           L"x.send('body');");
  // No timer slice follows: once the answer is given, the log must already be complete.
  for (auto& answer : page.Host.PendingFetches) answer();
  EXPECT_EQ(page.Eval(L"seen.join(', ')"),
            L"loadstart, upload loadstart, upload progress, upload load, upload loadend, progress, load, loadend");
}

}  // namespace
