// The documents of one browser window in one script heap: a frame reaches another frame's
// document, functions and variables when both have the same origin and gets a SecurityError
// otherwise, what is safe across origins stays, and a document that goes leaves references
// that answer errors or stale values. The bounds of a run hold across frames.
#include <gtest/gtest.h>

#include <windows.h>

#include "ScriptPage.h"

namespace {

using script_test::TScriptPage;

// index.htm (1) with the frames toc (2), content (3) and ad (4); ad comes from another port.
struct TFrameSpec {
  script::TWindowId Id, Parent;
  const wchar_t* Name;
  const wchar_t* Url;
  const wchar_t* Html;
};

const TFrameSpec kFramePage[] = {
    {1, 0, L"", L"http://127.0.0.1:8080/help/index.htm?t=topic.htm",
     L"<title>Help</title><frameset cols='*,*,*'><frame name=toc><frame name=content><frame name=ad></frameset>"},
    {2, 1, L"toc", L"http://127.0.0.1:8080/help/toc.htm", L"<body><ul id=list><li>topic</ul>"},
    {3, 1, L"content", L"http://127.0.0.1:8080/help/topic.htm", L"<title>Topic</title><body><p id=t>text</p>"},
    {4, 1, L"ad", L"http://127.0.0.1:9090/ad.htm", L"<body><p id=a>ad</p>"},
};

// The window: one heap, one page per frame, each host knowing the frame tree.
class TWindowOfFrames {
public:
  TWindowOfFrames() {
    for (const auto& frame : kFramePage) Frames.push_back({frame.Id, frame.Parent, frame.Name});
    for (const auto& frame : kFramePage) Show(frame);
  }
  // A new document in a frame: the one it showed goes first, as when a frame navigates.
  void Show(const TFrameSpec& frame) {
    auto settings = TScriptPage::Settings();
    settings.Url = frame.Url;
    settings.WindowName = frame.Name;
    settings.Heap = Heap;
    auto& page = Pages[frame.Id - 1];
    page.reset();
    page = std::make_unique<TScriptPage>(frame.Html, settings);
    page->Host.Own = frame.Id;
    page->Host.Frames = Frames;
  }
  TScriptPage& operator[](script::TWindowId id) { return *Pages[id - 1]; }
  // The frame goes from the tree, and its document with it.
  void Remove(script::TWindowId id) {
    Pages[id - 1].reset();
    std::erase_if(Frames, [&](const auto& frame) { return frame.Id == id; });
    for (auto& page : Pages)
      if (page) page->Host.Frames = Frames;
  }

  std::shared_ptr<script::TScriptHeap> Heap = std::make_shared<script::TScriptHeap>(size_t(16) << 20);
  std::vector<script_test::TRecordingHost::TFrame> Frames;
  std::unique_ptr<TScriptPage> Pages[4];
};

TEST(ScriptFrames, AFrameReachesTheDocumentsAndGlobalsOfItsOrigin) {
  const struct {
    const wchar_t* Script;  // run in toc
    const wchar_t* Expected;
  } cases[] = {
      {L"parent.document.title + ' ' + top.frames['content'].document.getElementById('t').textContent", L"Help text"},
      {L"(top === parent) + ' ' + (parent.frames[0] === window) + ' ' + (parent.content.parent === parent) + ' ' + "
       L"(parent.document === top.document) + ' ' + (parent.content.document.body === parent.content.bodyOf())",
       L"true true true true true"},
      {L"parent.length + ' ' + frames.length + ' ' + parent.frames[1].name + ' ' + parent.content.location.pathname + ' ' + "
       L"top.location.search",
       L"3 0 content /help/topic.htm ?t=topic.htm"},
      // A function of another frame runs in its own frame: its document, its variables.
      {L"parent.content.describe('!')", L"Topic 1!"},
      {L"parent.content.counter = 5; parent.content.describe('')", L"Topic 5"},
      {L"'describe' in parent.content", L"true"},
      {L"frameElement.getAttribute('name') + ' ' + (parent.frameElement === null) + ' ' + (frameElement.ownerDocument === parent.document)",
       L"toc true true"},
      // A node of another frame's document comes into this one as a node of this document.
      {L"document.body.appendChild(parent.content.document.getElementById('t'));"
       L"document.body.lastChild.textContent + ' ' + (document.body.lastChild.ownerDocument === document)",
       L"text true"},
      {L"getComputedStyle(parent.content.document.body).display + ' ' + parent.document.contains(parent.document.body)",
       L"block true"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    TWindowOfFrames window;
    window[3].Run(L"var counter = 1; function describe(tail) { return document.title + ' ' + counter + tail; }"
                  L"function bodyOf() { return document.body; }");
    EXPECT_EQ(window[2].Eval(c.Script), c.Expected);
  }
}

// The frame page's own frame elements give their windows, and their documents when of its origin.
TEST(ScriptFrames, AFrameElementGivesItsWindowAndDocument) {
  TWindowOfFrames window;
  EXPECT_EQ(window[1].Eval(L"var f = document.getElementsByTagName('frame'); (f[1].contentWindow === frames.content) + ' ' + "
                           L"f[1].contentDocument.getElementById('t').textContent + ' ' + (f[0].contentWindow === frames[0]) + ' ' + "
                           L"f[2].contentDocument + ' ' + (f[2].contentWindow === frames.ad) + ' ' + document.createElement('iframe').contentWindow"),
            L"true text true null true null");
}

TEST(ScriptFrames, ChangesFromAnotherFrameReachItsDocumentListenersAndTimers) {
  TWindowOfFrames window;
  window[2].Run(L"var doc = parent.content.document;"
                L"doc.getElementById('t').className = 'current';"
                L"doc.body.addEventListener('click', function () { document.body.setAttribute('data-clicked', 'yes'); });"
                L"parent.content.setTimeout(function () { doc.title = 'later'; }, 0);");
  EXPECT_EQ(window[3].ById(L"t")->Attribute(L"class") ? *window[3].ById(L"t")->Attribute(L"class") : L"", L"current");
  // The frame whose document changed is told once the run is over, so that it lays out again
  // and sets its timers; the frame that ran is not.
  EXPECT_EQ(window[3].Host.Calls, std::vector<std::wstring>{L"touched"});
  EXPECT_TRUE(window[2].Host.Calls.empty());
  window[3].Context->RunTimers();
  EXPECT_EQ(window[3].Eval(L"document.title"), L"later");
  // The content frame's own click runs the listener the toc gave it, in the toc's realm.
  window[3].Context->Click(*window[3].Document->Body());
  EXPECT_EQ(window[2].Eval(L"document.body.getAttribute('data-clicked')"), L"yes");
}

TEST(ScriptFrames, AnotherOriginGetsSecurityErrorsButTheSafePartsStay) {
  const struct {
    script::TWindowId From;
    const wchar_t* Script;
    const wchar_t* Expected;
    const wchar_t* Call;  // the one call the host is to see, if any
  } cases[] = {
      {2, L"try { parent.ad.document } catch (e) { e.name + ' ' + (e instanceof DOMException) }", L"SecurityError true", nullptr},
      {2, L"try { parent.ad.location.href } catch (e) { e.name }", L"SecurityError", nullptr},
      {2, L"try { parent.ad.secret } catch (e) { e.name }", L"SecurityError", nullptr},
      {2, L"try { parent.ad.secret = 1 } catch (e) { e.name }", L"SecurityError", nullptr},
      {2, L"try { parent.ad.getElementById } catch (e) { e.name }", L"SecurityError", nullptr},
      {4, L"try { parent.document } catch (e) { e.name }", L"SecurityError", nullptr},
      {4, L"try { top.content.describe() } catch (e) { e.name }", L"SecurityError", nullptr},
      {4, L"String(frameElement)", L"null", nullptr},
      {2, L"parent.ad.closed + ' ' + parent.ad.length + ' ' + (parent.ad.parent === parent) + ' ' + (parent.ad.top === top) + ' ' + "
          L"(parent.ad.frames === parent.ad) + ' ' + (parent.ad.window === parent.ad)",
       L"false 0 true true true true", nullptr},
      {2, L"parent.ad.location = 'http://127.0.0.1:9090/next.htm'", L"http://127.0.0.1:9090/next.htm",
       L"navigate 4 http://127.0.0.1:9090/next.htm"},
      {2, L"parent.ad.location.replace('other.htm')", L"undefined", L"replace 4 http://127.0.0.1:8080/help/other.htm"},
      {4, L"top.location.href = 'index.htm'", L"index.htm", L"navigate 1 http://127.0.0.1:9090/index.htm"},
      {2, L"parent.ad.postMessage({topic: 'b'}, 'http://127.0.0.1:9090')", L"undefined",
       L"post 4 {\"topic\":\"b\"} http://127.0.0.1:8080"},
      {2, L"parent.ad.postMessage('secret', 'http://127.0.0.1:8080')", L"undefined", nullptr},
      {2, L"parent.content.postMessage('x', '*')", L"undefined", L"post 3 \"x\" http://127.0.0.1:8080"},
      {2, L"['name', 'frameElement', 'toString', 'setTimeout', 'localStorage', 'history', 'navigator', 'secret', '0'].map("
          L"function (key) { try { parent.ad[key]; return 'read'; } catch (e) { return e.name; } }).join() + ' ' +"
          L" (function () { try { return 0 in parent.ad; } catch (e) { return e.name; } })()",
       L"SecurityError,SecurityError,SecurityError,SecurityError,SecurityError,SecurityError,SecurityError,SecurityError,"
       L"SecurityError SecurityError", nullptr},
      {2, L"parent.ad.focus(); parent.ad.blur(); parent.ad.close(); [typeof parent.ad.postMessage, parent.ad.opener,"
          L" parent.ad.self === parent.ad, parent.ad.then, parent.ad.location === parent.ad.location,"
          L" parent.ad.postMessage === parent.ad.postMessage].join()",
       L"function,,true,,true,true", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    TWindowOfFrames window;
    window[3].Run(L"function describe() { return document.title; }");
    window[4].Run(L"var secret = 'ad';");
    EXPECT_EQ(window[c.From].Eval(c.Script), c.Expected);
    EXPECT_EQ(window[c.From].Host.Calls, c.Call ? std::vector<std::wstring>{c.Call} : std::vector<std::wstring>{});
    EXPECT_EQ(window[4].Eval(L"secret"), L"ad");
  }
  // The message names its sender's window, which the answer can go back to.
  TWindowOfFrames window;
  window[4].Run(L"var got = ''; addEventListener('message', function (e) {"
                L"  got = [e.data.topic, e.origin, e.source === parent.frames[0]].join(' '); e.source.postMessage('thanks', e.origin); });");
  window[4].Context->ReceiveMessage(L"{\"topic\": \"b\"}", L"http://127.0.0.1:8080", 2);
  EXPECT_EQ(window[4].Eval(L"got"), L"b http://127.0.0.1:8080 true");
  EXPECT_EQ(window[4].Host.Calls, std::vector<std::wstring>{L"post 2 \"thanks\" http://127.0.0.1:9090"});
}

TEST(ScriptFrames, ADocumentThatWentLeavesErrorsAndStaleValuesBehind) {
  TWindowOfFrames window;
  window[3].Run(L"var data = {n: 1}; function describe() { return document.title; }"
                L"parent.toc.document.body.addEventListener('click', function () { document.title = 'from content'; });");
  window[2].Run(L"var w = parent.content, doc = w.document, body = doc.body, text = doc.getElementById('t').firstChild, data = w.data,"
                L"  describe = w.describe, log = [];"
                L"document.body.addEventListener('click', function () { log.push('own listener'); });");
  const wchar_t* held[][2] = {
      {L"try { body.textContent } catch (e) { 'error' }", L"error"},
      {L"try { text.data } catch (e) { 'error' }", L"error"},
      {L"try { doc.getElementById('t') } catch (e) { 'error' }", L"error"},
      {L"try { describe() } catch (e) { 'error' }", L"error"},
      {L"try { body.appendChild(document.createElement('b')) } catch (e) { 'error' }", L"error"},
      {L"try { document.body.contains(body) } catch (e) { 'error' }", L"false"},
      {L"data.n", L"1"},
  };
  // The content frame navigates: its next document is reached through the same window.
  window.Show({3, 1, L"content", L"http://127.0.0.1:8080/help/next.htm", L"<title>Next</title><body><p id=n>next</p>"});
  for (const auto& [script, expected] : held) EXPECT_EQ(window[2].Eval(script), expected) << script;
  EXPECT_EQ(window[2].Eval(L"w.document.title + ' ' + w.document.getElementById('n').textContent"), L"Next next");
  // A listener the gone document left on this one fails alone.
  window[2].Context->Click(*window[2].Document->Body());
  EXPECT_EQ(window[2].Eval(L"log.join()"), L"own listener");
  // The frame goes from the tree: its window is closed and shows no document.
  window.Remove(3);
  EXPECT_EQ(window[2].Eval(L"w.closed + ' ' + w.document + ' ' + parent.length"), L"true undefined 2");
  EXPECT_EQ(window[1].Eval(L"document.title"), L"Help");
}

// A window is one object to each frame, whichever frame's function hands it out, and stays that
// object while its frame goes from document to document; its own document sees its global.
TEST(ScriptFrames, AWindowIsOneObjectToEachFrameWhoeverHandsItOut) {
  const struct {
    script::TWindowId From;
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {1, L"var w = frames[1]; [w === document.getElementsByTagName('frame')[1].contentWindow, w === frames.content,"
          L" w.window === w, w.self === w, w.frames === w, w.document.defaultView === w, w.getSelf() === w,"
          L" w.frameElement.contentWindow === w, w.parent === window, w.top === window, top === window, self === window,"
          L" window.window === window, document.defaultView === window, getSelf() === window, frames === window,"
          L" window.content === w, window[1] === w, content === w, length].join()",
       L"true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,true,3"},
      // The page's own global of a frame's name stays the page's.
      {1, L"var toc = 'mine'; [toc, window.toc, frames.toc, frames[0] === document.getElementsByTagName('frame')[0].contentWindow].join()",
       L"mine,mine,mine,true"},
      {3, L"[parent.frames[1] === window, parent.content === self, top.frames.content === window,"
          L" frameElement.contentWindow === window, parent.toc.getSelf() === parent.toc, parent.toc.parent === parent,"
          L" parent.toc.frames === parent.toc, parent.frames[0] === parent.toc, parent.ad === parent.frames[2],"
          L" parent.getSelf() === parent, parent.document.defaultView === top].join()",
       L"true,true,true,true,true,true,true,true,true,true,true"},
      // Across origins too, and by index.
      {4, L"[parent.frames[2] === window, top[2] === self, parent.frames[0] === parent.frames[0], parent.frames.length,"
          L" parent.frames[0].parent === parent, parent === top, top.top === top,"
          L" (function () { try { return parent[3]; } catch (e) { return e.name; } })()].join()",
       L"true,true,true,3,true,true,true,SecurityError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    TWindowOfFrames window;
    for (script::TWindowId id : {1, 2, 3, 4}) window[id].Run(L"function getSelf() { return window; }");
    EXPECT_EQ(window[c.From].Eval(c.Script), c.Expected);
  }
  TWindowOfFrames window;
  window[1].Run(L"var w = frames[1], old = w.document;");
  window.Show({3, 1, L"content", L"http://127.0.0.1:8080/help/next.htm", L"<title>Next</title><body><p>next</p>"});
  EXPECT_EQ(window[1].Eval(L"[w === frames[1], w.document === old, w.document.title, w.document.defaultView === w].join()"),
            L"true,false,Next,true");
  EXPECT_EQ(window[3].Eval(L"[parent.frames[1] === window, parent.w === parent.frames[1]].join()"), L"true,true");
}

// Each document's built-ins, interfaces and prelude objects are its own: what one frame changes
// of them no other frame sees, of its origin or not, nor a document shown later in the window.
TEST(ScriptFrames, WhatAFrameChangesOfItsBuiltInsAndInterfacesNoOtherFrameSees) {
  const wchar_t* tampering[] = {
      L"Node.prototype.appendChild = function () { return 'tampered'; }; Document.prototype.createElement = null;",
      L"Array.prototype.push = function () { return 'tampered'; }; Object.prototype.tampered = 'yes';",
      L"Element.prototype.getAttribute = null; HTMLElement.prototype.tampered = 1; EventTarget.prototype.addEventListener = null;",
      L"Event.prototype.preventDefault = null; Error.prototype.tampered = 1; DOMException.prototype.tampered = 1;",
      L"navigator.tampered = 1; Object.getPrototypeOf(location).tampered = 1; Storage.prototype.getItem = null;",
      L"Function.prototype.tampered = 1; String.prototype.toLowerCase = function () { return 'tampered'; };"
      L"JSON.stringify = null; Object.defineProperty = null; Object.create = null;",
  };
  // As a document of its own answers it: its built-ins, its interfaces and what the prelude made
  // with them.
  const wchar_t* check =
      L"[document.body.appendChild(document.createElement('B')).nodeName, [].push(1), 'tampered' in {},"
      L" typeof document.body.getAttribute, 'tampered' in document.body, typeof addEventListener,"
      L" typeof Event.prototype.preventDefault, 'tampered' in new Error(), 'tampered' in new DOMException(''),"
      L" 'tampered' in navigator, 'tampered' in location, typeof localStorage.getItem, 'tampered' in function () {},"
      L" 'ABC'.toLowerCase(), typeof JSON.stringify, typeof Object.create,"
      L" Object.getPrototypeOf(EventTarget.prototype) === Object.prototype,"
      L" Object.getPrototypeOf(DOMException.prototype) === Error.prototype,"
      L" Object.getPrototypeOf(Node) === Function.prototype, document.createEvent('Event') instanceof Event,"
      L" (function () { try { new Node(); } catch (e) { return e instanceof TypeError; } })(),"
      L" document.body.childNodes instanceof NodeList, Object.getPrototypeOf(navigator) === Object.prototype].join()";
  const wchar_t* fresh = L"B,1,false,function,false,function,function,false,false,false,false,function,false,abc,function,"
                         L"function,true,true,true,true,true,true,true";
  for (const wchar_t* tamper : tampering) {
    SCOPED_TRACE(tamper);
    TWindowOfFrames window;
    EXPECT_TRUE(window[2].Run(tamper));
    for (script::TWindowId other : {1, 3, 4}) EXPECT_EQ(window[other].Eval(check), fresh) << other;
    window.Show({3, 1, L"content", L"http://127.0.0.1:8080/help/next.htm", L"<body><p>next</p>"});
    EXPECT_EQ(window[3].Eval(check), fresh);
  }
  // Another frame of the origin reaches this one's interfaces, never shares them.
  TWindowOfFrames window;
  EXPECT_EQ(window[2].Eval(L"var other = parent.content; [other.Node === Node, other.Node.prototype === Node.prototype,"
                           L" other.Array === Array, other.document.getElementById === document.getElementById,"
                           L" Object.getPrototypeOf(other.document.body) === Object.getPrototypeOf(document.body),"
                           L" other.localStorage === localStorage, other.location === location].join()"),
            L"false,false,false,false,false,false,false");
}

TEST(ScriptFrames, TheBoundsOfARunHoldAcrossFrames) {
  TWindowOfFrames window;
  window[3].Run(L"function spin() { for (;;) {} } function grow() { var s = 'x'; for (;;) s = s + s; }");
  for (const wchar_t* call : {L"parent.content.spin()", L"parent.content.grow()"}) {
    SCOPED_TRACE(call);
    const ULONGLONG start = GetTickCount64();
    EXPECT_FALSE(window[2].Run(call));
    EXPECT_LT(GetTickCount64() - start, 10000u);
    // The heap cap is the window's.
    EXPECT_LE(window[2].Context->HeapUsed(), window.Heap->Limit());
    EXPECT_EQ(window[2].Context->HeapUsed(), window[3].Context->HeapUsed());
    EXPECT_EQ(window[3].Eval(L"document.getElementById('t').textContent"), L"text");
    EXPECT_EQ(window[2].Eval(L"parent.content.document.title"), L"Topic");
  }
  // A stopped document's realm sets no timers and starts nothing more, whoever calls it.
  window[3].Context->Stop();
  EXPECT_EQ(window[2].Eval(L"try { parent.content.setTimeout(function () {}, 0) } catch (e) { 'stopped' }"), L"stopped");
  EXPECT_FALSE(window[3].Run(L"var x = 1;"));
  EXPECT_EQ(window[2].Eval(L"parent.document.title"), L"Help");
}

}  // namespace
