// The document's bindings: snippets of script run against a parsed page, each with the value
// or the markup it must produce, and document.write while the page is parsed.
#include <gtest/gtest.h>

#include "ScriptPage.h"

namespace {

using script_test::TScriptPage;

// The snippets below count on this exact markup. No white space stands between the tags of the
// body, so firstChild is the nav div and the list's childNodes and children both come to 3,
// although its li elements have no end tags. The comment is the body's last child, which is what
// gives nodeType 8 and the data note. The form holds six controls (q, c, r1, r2, s and t), and of
// the two links only the first has a name, hence links 2 and anchors 1. An added space or element
// shifts these numbers.
const wchar_t kPage[] =
    L"<!DOCTYPE html><html><head><title> A  topic </title></head><body class=topic>"
    L"<div id=nav class='pane left' data-topic-id=42 style='color: red; margin-top: 4px'>"
    L"<a id=first href=one.htm name=one>One</a><a id=second href='#two'>Two</a></div>"
    L"<ul id=list><li class=item>a<li class='item x'>b<li>c</ul>"
    L"<form id=f name=search action=find.htm><input id=q name=q value=start>"
    L"<input id=c type=checkbox name=c><input type=radio name=r id=r1 checked><input type=radio name=r id=r2>"
    L"<select id=s><option>zero<option value=1 selected>one<option>two</select>"
    L"<textarea id=t>text</textarea></form>"
    L"<img id=i src=pic.png alt=picture><p id=p>Some <b>bold</b> &amp; text</p><!--note--></body></html>";

// Each row is one snippet and the text its value must give. Rows that expect an error catch it
// themselves and give e.name, so a call that wrongly succeeds shows up as a different value
// instead of a missing exception.
TEST(ScriptDom, SnippetsGiveTheValuesOfTheTree) {
  struct {
    // A script may hold several statements; the value compared is that of the last expression it
    // runs, also when that stands inside a catch block. Variables declared on the way serve only
    // that row.
    const wchar_t* Script;
    // The value as text: a boolean reads true, a missing node reads null, and numbers are joined
    // by the script itself. For the attribute count of nav, the page gives id, class,
    // data-topic-id and style, which is 4; setting TITLE makes 5 and removing style makes 4 again,
    // with the new name found in lower case. For the position of b against the body, 20 is 16 for
    // contained plus 4 for following, and the reverse 10 is 8 plus 2.
    const wchar_t* Expected;
  } cases[] = {
      // Walking the tree.
      {L"document.documentElement.nodeName + document.head.nodeName + document.body.tagName", L"HTMLHEADBODY"},
      {L"document.body.firstChild.id + ' ' + document.body.lastChild.nodeType + ' ' + document.body.lastChild.data", L"nav 8 note"},
      {L"document.getElementById('list').children.length + ' ' + document.getElementById('list').childNodes.length", L"3 3"},
      {L"document.getElementById('second').previousSibling.id + document.getElementById('first').nextElementSibling.id", L"firstsecond"},
      {L"document.getElementById('p').parentNode === document.body", L"true"},
      // Tree order, as Chromium answers it: following 4, preceding 2, containing 8, contained 16,
      // another tree 1 | 32 with either order.
      {L"var b = document.querySelector('b'), li = document.getElementsByTagName('li'), note = document.body.lastChild;"
       L"[li[0].compareDocumentPosition(li[2]), li[2].compareDocumentPosition(li[0]), li[1].firstChild.compareDocumentPosition(b),"
       L" b.firstChild.compareDocumentPosition(note), note.compareDocumentPosition(b), document.body.compareDocumentPosition(b),"
       L" b.compareDocumentPosition(document.body), b.compareDocumentPosition(b), document.createElement('i').compareDocumentPosition(b) & 33].join()",
       L"4,2,4,4,2,20,10,0,33"},
      {L"document.doctype.name + ' ' + document.nodeType + ' ' + document.ownerDocument", L"html 9 null"},
      // Collections and selectors.
      {L"document.getElementsByTagName('li').length + ' ' + document.getElementsByClassName('item').length", L"3 2"},
      {L"document.getElementsByClassName('item x')[0].textContent", L"b"},
      {L"document.getElementsByName('q')[0].id", L"q"},
      {L"document.querySelectorAll('ul > li.item').length + ' ' + document.querySelector('#nav a:last-child').id", L"2 second"},
      {L"document.getElementById('p').matches('body > p') + ' ' + document.querySelector('b').closest('p').id", L"true p"},
      {L"try { document.querySelector('p[') } catch (e) { e.name }", L"SyntaxError"},
      {L"document.forms.length + ' ' + document.forms.search.id + ' ' + document.images[0].id + ' ' + document.links.length + ' ' + document.anchors.length",
       L"1 f i 2 1"},
      {L"var live = document.getElementsByTagName('li'); var n = live.length;"
       L"document.getElementById('list').appendChild(document.createElement('li')); n + ' ' + live.length", L"3 4"},
      {L"document.body.contains(document.querySelector('b')) + ' ' + document.querySelector('b').contains(document.body)", L"true false"},
      // Attributes, id, className, classList, dataset.
      {L"var a = document.getElementById('first'); a.getAttribute('href') + ' ' + a.href + ' ' + a.hasAttribute('name')",
       L"one.htm http://127.0.0.1:8080/help/one.htm true"},
      {L"var a = document.getElementById('second'); a.hash + ' ' + a.pathname + ' ' + a.host", L"#two /help/topic.htm 127.0.0.1:8080"},
      {L"var n = document.getElementById('nav'); n.setAttribute('TITLE', 'x'); n.removeAttribute('style');"
       L"n.attributes.length + ' ' + n.attributes[0].name + ' ' + n.getAttribute('title')", L"4 id x"},
      {L"var n = document.getElementById('nav'); n.classList.add('open'); n.classList.remove('left');"
       L"n.classList.toggle('pane') + ' ' + n.className + ' ' + n.classList.contains('open') + ' ' + n.classList.length",
       L"false open true 1"},
      {L"var n = document.getElementById('nav'); n.dataset.topicId + ' ' + (n.dataset.shownAt = 'now') + ' ' + n.getAttribute('data-shown-at')",
       L"42 now now"},
      {L"var n = document.getElementById('nav'); n.id = 'pane'; document.getElementById('pane') === n", L"true"},
      // Text and markup.
      {L"document.getElementById('p').textContent", L"Some bold & text"},
      {L"document.getElementById('p').innerHTML", L"Some <b>bold</b> &amp; text"},
      {L"document.getElementById('i').outerHTML", L"<img id=\"i\" src=\"pic.png\" alt=\"picture\">"},
      {L"var p = document.getElementById('p'); p.innerHTML = '<i>new</i> <td>cell</td>&lt;'; p.innerHTML + ' ' + p.childNodes.length",
       L"<i>new</i> cell&lt; 2"},
      {L"var p = document.getElementById('p'); p.textContent = '<b>'; p.innerHTML + ' ' + p.firstChild.nodeType", L"&lt;b&gt; 3"},
      {L"var p = document.getElementById('p'); p.insertAdjacentHTML('beforebegin', '<hr id=h>');"
       L"p.insertAdjacentHTML('beforeend', '!'); p.previousSibling.id + ' ' + p.lastChild.data", L"h !"},
      {L"var p = document.getElementById('p'); p.outerHTML = '<h2 id=h>x</h2>'; document.getElementById('h').nextSibling.nodeType + ' ' + !document.getElementById('p')",
       L"8 true"},
      {L"var d = document.createElement('div'); d.innerHTML = '<script>var s = 1;</script>'; d.innerHTML", L"<script>var s = 1;</script>"},
      // Changing the tree.
      {L"var ul = document.getElementById('list'); var li = document.createElement('LI'); li.appendChild(document.createTextNode('d'));"
       L"ul.insertBefore(li, ul.firstChild); ul.firstChild.textContent + ul.children.length + li.tagName", L"d4LI"},
      {L"var ul = document.getElementById('list'); ul.removeChild(ul.lastChild).textContent + ul.children.length", L"c2"},
      {L"var ul = document.getElementById('list'); var old = ul.replaceChild(document.createElement('hr'), ul.firstChild);"
       L"old.textContent + ' ' + ul.firstChild.tagName + ' ' + (old.parentNode === null)", L"a HR true"},
      {L"document.getElementById('list').remove(); document.getElementById('list')", L"null"},
      {L"var copy = document.getElementById('nav').cloneNode(true); copy.id = 'copy'; document.body.appendChild(copy);"
       L"copy.children.length + ' ' + copy.getAttribute('data-topic-id') + ' ' + document.getElementById('nav').cloneNode(false).childNodes.length",
       L"2 42 0"},
      {L"var f = document.createDocumentFragment(); f.appendChild(document.createElement('em')); f.appendChild(document.createElement('em'));"
       L"document.body.appendChild(f); document.getElementsByTagName('em').length + ' ' + f.childNodes.length", L"2 0"},
      {L"try { var b = document.body; b.appendChild(document.documentElement); } catch (e) { e.name }", L"HierarchyRequestError"},
      {L"try { document.body.removeChild(document.createElement('p')); } catch (e) { e.name }", L"NotFoundError"},
      {L"document.body instanceof HTMLBodyElement && document.body instanceof HTMLElement && document.body instanceof Node", L"true"},
      {L"document.getElementById('first') instanceof HTMLAnchorElement && document.createTextNode('x') instanceof Text", L"true"},
      // The document's own values.
      {L"document.title + '|' + document.readyState + '|' + document.URL", L"A topic|complete|http://127.0.0.1:8080/help/topic.htm?x=1#top"},
      {L"document.title = 'New'; document.title + ' ' + document.getElementsByTagName('title')[0].textContent", L"New New"},
      // Form controls.
      {L"var q = document.getElementById('q'); var a = q.value; q.value = 'typed'; a + ' ' + q.value + ' ' + q.getAttribute('value') + ' ' + q.form.id",
       L"start typed start f"},
      {L"var c = document.getElementById('c'); var a = c.checked; c.checked = true; a + ' ' + c.checked + ' ' + document.querySelector('input:checked').id",
       L"false true c"},
      {L"document.getElementById('r2').checked = true; document.getElementById('r1').checked + ' ' + document.getElementById('r2').checked", L"false true"},
      {L"var s = document.getElementById('s'); var a = s.selectedIndex + ' ' + s.value + ' ' + s.options.length; s.selectedIndex = 2;"
       L"a + ' ' + s.value + ' ' + s.options[2].selected + ' ' + s.options[1].selected", L"1 1 3 two true false"},
      {L"var t = document.getElementById('t'); t.value = 'changed'; t.value + ' ' + t.textContent", L"changed text"},
      {L"document.getElementById('f').elements.length + ' ' + document.getElementById('f').elements.q.id", L"6 q"},
      // style over the style attribute.
      {L"var s = document.getElementById('nav').style; s.color + ' ' + s.marginTop + ' ' + s['margin-top'] + ' ' + s.length", L"red 4px 4px 2"},
      {L"var n = document.getElementById('nav'); n.style.display = 'none'; n.style.backgroundColor = 'blue'; n.style.color = '';"
       L"n.getAttribute('style')", L"margin-top: 4px; display: none; background-color: blue;"},
      {L"var n = document.getElementById('nav'); n.style.cssText = 'width: 10px !important'; n.style.width + ' ' + n.style.getPropertyPriority('width') + ' ' + n.style.cssText",
       L"10px important width: 10px !important;"},
      {L"'opacity' in document.body.style && !('nonsense' in document.body.style)", L"true"},
      {L"var n = document.getElementById('nav'), s = n.style; s.color = 'blue'; n.setAttribute('style', 'top: 1px; color: green');"
       L"s.color + ' ' + s.top + ' ' + (s.cssFloat = 'left') + ' ' + n.getAttribute('style')", L"green 1px left top: 1px; color: green; float: left;"},
      {L"getComputedStyle(document.getElementById('nav')).color + ' ' + getComputedStyle(document.body).getPropertyValue('display')", L"red block"},
      // Geometry from the host.
      {L"var r = document.body.getBoundingClientRect(); r.left + ',' + r.top + ',' + r.right + ',' + r.bottom", L"10,30,110,50"},
      {L"document.body.offsetWidth + ' ' + document.getElementById('p').offsetTop + ' ' + document.documentElement.clientWidth", L"100 70 800"},
  };
  for (const auto& c : cases) {
    // All rows share one assertion, so the trace is what tells which script failed.
    SCOPED_TRACE(c.Script);
    // A new page for each row, because many snippets change the tree. One renames nav to pane and
    // another removes the list; on a shared page the later lookups of those ids would give null,
    // and the result would depend on the order of the rows.
    TScriptPage page(kPage);
    // An expectation and not an assertion that ends the test, so one wrong row still lets the rest
    // report.
    EXPECT_EQ(page.Eval(c.Script), c.Expected);
  }
}

// The script makes one change of each counted kind, through three different bindings, to show that
// each goes through the tree's own notifications and is not made behind the observer's back.
TEST(ScriptDom, ChangesReachTheTreeObserver) {
  // Only tallies the calls and ignores which node they name, so the test can tell that a change
  // was reported but not where. StateChanged is left empty because nothing here depends on it.
  struct TCounting : dom::TTreeObserver {
    int Children = 0, Attributes = 0, Data = 0;
    void ChildrenChanged(dom::TNode&) override { ++Children; }
    void AttributeChanged(dom::TElement&, std::wstring_view) override { ++Attributes; }
    void DataChanged(dom::TCharacterData&) override { ++Data; }
    void StateChanged(dom::TElement&) override {}
  } observer;
  // Built after the observer, so it is destroyed before it, and parsed before the observer is set,
  // so that the nodes made by the parser do not enter the counts.
  TScriptPage page(kPage);
  // The tree is handed the address of a local, so the observer has to stay alive until it is taken
  // off again below.
  page.Document->SetObserver(&observer);
  // The first statement goes through the style object and ends as a change of the style attribute,
  // the second adds a child to p, and the third sets the data of the text node inside b, which
  // changes no child list.
  page.Run(L"document.getElementById('nav').style.display = 'none';"
           L"document.getElementById('p').appendChild(document.createElement('i'));"
           L"document.querySelector('b').firstChild.data = 'strong';");
  // Exactly one: setting a single style property must rewrite the attribute once, not once for
  // each declaration already in it.
  EXPECT_EQ(observer.Attributes, 1);
  // A lower bound only, so the test does not fix how many reports one appended child may cause.
  EXPECT_GE(observer.Children, 1);
  EXPECT_EQ(observer.Data, 1);
  // Taken off while both objects still live, so nothing that happens as the page is torn down
  // reaches the counters.
  page.Document->SetObserver(nullptr);
}

// Covers markup split over several writes, and a written script that itself writes, both while the
// parser is at work.
TEST(ScriptDom, DocumentWriteWritesIntoTheParsedPage) {
  // The table is opened, filled and closed by separate calls, so the parser must keep its open
  // elements from one write to the next. In the last script the end tag is spelled with a
  // backslash before the slash: script reads it as a plain slash, but the page's parser does not
  // see an end tag there and so does not cut the outer script short.
  TScriptPage page(
      L"<body><p id=before>1</p><script>"
      L"document.write('<table id=t data-by=' + document.currentScript.tagName + '>');"
      L"for (var i = 0; i < 3; i++) document.writeln('<tr><td>' + i + '</td></tr>');"
      L"document.write('</table>');"
      L"</script><p id=after>2</p>"
      L"<script>document.write('<script>document.write(\"<i id=nested>n</i>\")<\\/script>')</script></body>");
  // Written markup lands right after the script that wrote it and before what follows in the
  // source, so the table comes before the paragraph named after. The tbody is added by the parser,
  // and the line break behind each row is the one writeln appends. The nested case follows the
  // same rule twice: outer script, the script it wrote, then the i element that one wrote. Script
  // text comes back unescaped, while attributes elsewhere gain quotes.
  EXPECT_EQ(page.Body(),
            L"<p id=\"before\">1</p><script>document.write('<table id=t data-by=' + document.currentScript.tagName + '>');"
            L"for (var i = 0; i < 3; i++) document.writeln('<tr><td>' + i + '</td></tr>');"
            L"document.write('</table>');</script>"
            L"<table id=\"t\" data-by=\"SCRIPT\"><tbody><tr><td>0</td></tr>\n<tr><td>1</td></tr>\n<tr><td>2</td></tr>\n</tbody></table>"
            L"<p id=\"after\">2</p><script>document.write('<script>document.write(\"<i id=nested>n</i>\")<\\/script>')</script>"
            L"<script>document.write(\"<i id=nested>n</i>\")</script><i id=\"nested\">n</i>");
  // After parsing, a write has nowhere to go: it is reported and changes nothing.
  page.Run(L"document.write('<b>late</b>')");
  EXPECT_TRUE(page.Host.Said(L"document.write outside parsing"));
  // The nested element ended the body after parsing, so late markup appended there would now be
  // its next sibling.
  EXPECT_EQ(page.ById(L"nested")->NextSibling(), nullptr);
}

// Follows one script element through being detached, inserted and moved, then a data block, then
// two external scripts of which one cannot be had.
TEST(ScriptDom, ScriptsInsertedByScriptRunOnce) {
  TScriptPage page(L"<body>");
  // The key is the full address that toc.js resolves to against the page's own folder. There is no
  // entry for missing.js, which is what sends it to onerror.
  page.Host.Responses = {{L"http://127.0.0.1:8080/help/toc.js", {200, L"OK", {}, "log.push('external ' + typeof later);", L""}}};
  // Appending the inline script to a loose div must not run it, so detached is logged first;
  // putting it in the body runs it, and the second append only moves it. The template is never run
  // because of its type. The handlers are set before each external script is inserted, and later
  // gets its value last, to show when the external code runs.
  page.Run(L"var log = [];"
           L"var inline = document.createElement('script'); inline.text = 'log.push(\"inline\")';"
           L"var detached = document.createElement('div'); detached.appendChild(inline); log.push('detached');"
           L"document.body.appendChild(detached); document.body.appendChild(inline);"
           L"var data = document.createElement('script'); data.type = 'text/template'; data.text = 'log.push(\"data\")';"
           L"document.body.appendChild(data);"
           L"['toc.js', 'missing.js'].forEach(function (src) {"
           L"  var s = document.createElement('script'); s.src = src;"
           L"  s.onload = function () { log.push('load ' + src); }; s.onerror = function () { log.push('error ' + src); };"
           L"  document.head.appendChild(s); });"
           L"var later = 1;");
  // The answers are held until called here, after the whole script above has finished. That is why
  // toc.js sees later as a number; run at insertion it would have logged undefined, since the
  // variable is declared but not yet set. Neither toc.js nor the handlers insert another script,
  // so no new fetch is asked for during this loop.
  for (auto& answer : page.Host.PendingFetches) answer();
  // The external script's own entry must come before its load entry, as onload is told only after
  // the code has run.
  EXPECT_EQ(page.Eval(L"log.join('; ')"), L"detached; inline; external number; load toc.js; error missing.js");
}

// What a script defines on a wrapper with named properties (the document, a form, a select) is
// that wrapper's own, before its interface's properties and its names, as on any other object.
TEST(ScriptDom, DefinitionsOnWrappersWithNamedPropertiesAreSeen) {
  // In the second row the page itself would answer complete, so reading loading first proves that
  // the defined getter is used, and the two states cover exactly two reads. Properties defined
  // without writable cannot be assigned, and outside strict mode the attempt is ignored, so f
  // stays mine and tag stays t. The form and select rows also check that the names underneath
  // still work: elements.a finds the input and select[0] the option.
  const struct {
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {L"Object.defineProperty(document, 'extra', {value: 1, writable: true, configurable: true});"
       L"var before = [document.extra, 'extra' in document, document.hasOwnProperty('extra')];"
       L"document.extra = 2; before.concat(document.extra).join()",
       L"1,true,true,2"},
      // Over the interface's own property and over a name the document finds.
      {L"var states = ['loading', 'complete'];"
       L"Object.defineProperty(document, 'readyState', {get: function () { return states.shift(); }, configurable: true});"
       L"Object.defineProperty(document, 'f', {value: 'mine'}); document.f = 'changed';"
       L"[document.readyState, document.readyState, document.f].join()",
       L"loading,complete,mine"},
      {L"var form = document.getElementById('f'), got = [];"
       L"Object.defineProperty(form, 'a', {get: function () { return 'defined'; }, set: function (v) { got.push(v); }});"
       L"form.a = 'set'; [form.a, got, 'a' in form, form.elements.a.name].join()",
       L"defined,set,true,a"},
      {L"var select = document.getElementById('s'); Object.defineProperty(select, 'tag', {value: 't'}); select.tag = 'u';"
       L"[select.tag, 'tag' in select, select[0].text].join()",
       L"t,true,one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Script);
    // The names are chosen to collide: the form is called f, which the document finds by name, and
    // its input is called a, which the form finds. Each row gets its own page because a property
    // defined without configurable cannot be defined anew or deleted.
    TScriptPage page(L"<body><form id=f name=f><input name=a></form><select id=s><option>one</select>");
    EXPECT_EQ(page.Eval(c.Script), c.Expected);
  }
}

}  // namespace
