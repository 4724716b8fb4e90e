// Form controls through script: values, checkedness and selection are the page's one form
// state, which the reader's input changes too, and which a submission sends.
#include <gtest/gtest.h>

#include "ScriptPage.h"
#include "runtime/forms/Submission.h"

namespace {

using script_test::TScriptPage;

// Each control starts in a state that differs from its neighbours: option 1 of the select is
// marked, r1 holds the group's check, and c has neither a value nor a check. Options zero and two
// have no value attribute, so their text serves as their value. The expected queries below depend
// on this markup order.
const wchar_t kForm[] =
    L"<form id=f action=find.htm><input id=q name=q value=start><input type=hidden id=h name=h value=x>"
    L"<input type=checkbox id=c name=c><input type=radio name=r id=r1 value=1 checked><input type=radio name=r id=r2 value=2>"
    L"<select id=s name=s><option>zero<option value=1 selected>one<option>two</select>"
    L"<textarea id=t name=t>text</textarea><input type=reset id=clear></form>";

// The query a submission of form f sends now, from the page's state.
std::wstring Sent(TScriptPage& page) {
  const auto request = forms::Submission(page.Host.Forms(), *page.ById(L"f"), nullptr,
                                         [](const std::wstring& address) { return std::optional<std::wstring>(L"http://h/" + address); });
  // Only the part after the question mark is compared. Without one, find gives npos, npos + 1
  // wraps to 0 and the whole address comes back; no request at all gives "none".
  return request ? request->Url.substr(request->Url.find(L'?') + 1) : L"none";
}

TEST(ScriptForms, ScriptsAndTheReaderShareOneState) {
  TScriptPage page(kForm);
  // A reference, not a copy: the test has to write to the very state that the page's scripts read.
  forms::TFormState& controls = page.Host.Forms();
  // The reader's work, as the input handler leaves it, is what scripts read.
  controls.SetValue(*page.ById(L"q"), L"typed");
  // Checking r2 must also take the check from r1, since both are named r; the script below reads
  // false, then true.
  controls.SetChecked(*page.ById(L"r2"), true);
  controls.SetSelectedIndex(*page.ById(L"s"), 2);
  // The value has moved on to "typed" while defaultValue still reads the markup's "start". That
  // gap is what lets the later reset restore the field.
  EXPECT_EQ(page.Eval(L"var f = document.forms.f.elements; [f.q.value, f.r1.checked, f.r2.checked, f.s.selectedIndex, f.s.value,"
                      L" f.s.options[2].selected, f.q.defaultValue].join()"),
            L"typed,false,true,2,two,true,start");
  // What scripts set is what is shown and sent.
  page.Run(L"var f = document.forms.f.elements; f.q.value = 'by script'; f.c.checked = true; f.r1.checked = true;"
           L" f.s.options[0].selected = true; f.t.value = 'a\\r\\nb'; f.h.value = 'y';");
  EXPECT_EQ(controls.Value(*page.ById(L"q")), L"by script");
  EXPECT_TRUE(controls.Checked(*page.ById(L"c")));
  EXPECT_FALSE(controls.Checked(*page.ById(L"r2"))) << "the group has one check";
  EXPECT_EQ(controls.SelectedIndex(*page.ById(L"s")), 0);
  // The script stored CR LF in the textarea, but reading the value gives a lone LF. Both c and r1
  // are checked now; querySelector returns c because it comes first in the document.
  EXPECT_EQ(page.Eval(L"document.forms.f.elements.t.value + ' ' + document.querySelector('input:checked').id"), L"a\nb c");
  // Fields go out in document order. The space becomes a plus, c sends "on" for want of a value,
  // option zero sends its text, and the textarea's line break goes out as CR LF again.
  EXPECT_EQ(Sent(page), L"q=by+script&h=y&c=on&r=1&s=zero&t=a%0D%0Ab");
  EXPECT_GT(page.Host.ControlChanges, 0) << "what a control shows changed: painted again";

  // Reset goes back to the markup, through the same state.
  page.Run(L"document.forms.f.reset()");
  // The field c is absent because reset unchecked it, and an unchecked box sends nothing. The
  // select is back at index 1, which sends its value attribute, 1.
  EXPECT_EQ(Sent(page), L"q=start&h=y&r=1&s=1&t=text") << "a hidden input's value is its attribute: it stays";
  EXPECT_EQ(page.Eval(L"var f = document.forms.f.elements; f.q.value + f.c.checked + f.s.selectedIndex"), L"startfalse1");
}

TEST(ScriptForms, DefaultsFollowTheirAttributesUntilSomeoneChangesTheValue) {
  TScriptPage page(L"<input id=a value=one><input id=b value=one><input id=k type=checkbox>");
  // Both attributes change to "two", but only a follows: b was given a value first, and from then
  // on its attribute no longer decides what it holds.
  EXPECT_EQ(page.Eval(L"var a = document.getElementById('a'), b = document.getElementById('b');"
                      L" b.value = 'typed'; a.setAttribute('value', 'two'); b.setAttribute('value', 'two'); a.value + ' ' + b.value"),
            L"two typed");
  // The same rule for checkedness: the first defaultChecked shows through, but once a script has
  // set checked to false, setting the default again changes nothing.
  EXPECT_EQ(page.Eval(L"var k = document.getElementById('k'); k.defaultChecked = true; var first = k.checked;"
                      L" k.checked = false; k.defaultChecked = true; first + ' ' + k.checked"),
            L"true false");
  // A box without a value attribute would answer "on", so reading "x" shows that the text field's
  // value survived the change of type.
  EXPECT_EQ(page.Eval(L"var i = document.createElement('input'); i.value = 'x'; i.type = 'checkbox'; i.checked = true;"
                      L" i.checked + ' ' + i.value"),
            L"true x") << "a field made a box is checkable, the value set before its attribute";
}

TEST(ScriptForms, SelectsSettleAsTheirOptionsComeAndGo) {
  // The first select allows one choice and falls back to an option when it loses its selection;
  // the multiple one may stay with none.
  TScriptPage page(L"<select id=s></select><select id=m multiple><option>a<option>b</select>");
  // The rows share one page and its globals s and m, so their order matters. For s the index goes
  // -1 while empty, 0 with the first option, 2 when c arrives selected, and 0 again once c is
  // removed. A value that matches no option clears it to -1, while deselecting option 1 falls back
  // to 0.
  struct {
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {L"var s = document.getElementById('s'); var before = s.selectedIndex; s.add(new Option('a')); s.add(new Option('b', 'bee'));"
       L" before + ' ' + s.selectedIndex + ' ' + s.value", L"-1 0 a"},
      {L"s.add(new Option('c', 'c', false, true)); s.selectedIndex + ' ' + s.value", L"2 c"},
      {L"s.removeChild(s.options[2]); s.selectedIndex", L"0"},
      {L"s.value = 'none'; s.selectedIndex + ' [' + s.value + ']'", L"-1 []"},
      {L"s.selectedIndex = 1; s.options[1].selected = false; s.selectedIndex", L"0"},
      {L"var m = document.getElementById('m'); m.options[0].selected = true; m.options[1].selected = true;"
       L" m.selectedIndex + ' ' + m.selectedOptions.length", L"0 2"},
      {L"m.selectedIndex = -1; m.selectedIndex + ' ' + m.value.length", L"-1 0"},
  };
  for (const auto& c : cases) EXPECT_EQ(page.Eval(c.Script), c.Expected) << c.Script;
}

TEST(ScriptForms, TheFocusIsThePagesWhereTheReadersKeysGo) {
  // Focus and blur don't bubble, so the document hears them only as a capturing listener, hence
  // the final true.
  TScriptPage page(L"<input id=a><input id=b><script>var log = []; ['focus', 'blur'].forEach(function (type) {"
                   L" document.addEventListener(type, function (e) { log.push(type + ' ' + e.target.id); }, true); });</script>");
  page.Run(L"document.getElementById('a').focus(); document.getElementById('b').focus();");
  EXPECT_EQ(page.Host.Forms().Focused(), page.ById(L"b"));
  page.Host.Forms().SetFocus(page.ById(L"a"));  // the reader clicked there
  // The log must also hold "blur b,focus a" from the focus set outside script, in the same order
  // as script's own moves. After the blur, activeElement answers the body.
  EXPECT_EQ(page.Eval(L"var a = document.getElementById('a'); var active = document.activeElement.id; a.blur();"
                      L" active + ' ' + document.activeElement.tagName + ' ' + log.join()"),
            L"a BODY focus a,blur a,focus b,blur b,focus a,blur a");
  // Scripts see the body as active, but the form state itself holds no focused element.
  EXPECT_EQ(page.Host.Forms().Focused(), nullptr);
}

TEST(ScriptForms, SubmitAndRequestSubmit) {
  // The submit handler logs first and then returns log.length > 1, so it cancels its first event
  // (length 1) and lets the second through (length 2).
  TScriptPage page(L"<form id=f action=find.htm><input name=q></form>"
                   L"<script>var log = []; document.forms.f.onsubmit = function (e) { log.push('submit'); return log.length > 1; };"
                   L" document.forms.f.onreset = function () { log.push('reset'); return false; };</script>");
  page.Run(L"var f = document.forms.f; f.elements.q.value = 'x'; f.submit(); f.requestSubmit(); f.requestSubmit(); f.reset();");
  EXPECT_EQ(page.Eval(L"log.join() + ' ' + f.elements.q.value"), L"submit,submit,reset x")
      << "submit() fires no event; a cancelled reset leaves the value";
  // Of three attempts two arrive: submit(), which skips the handler, and the second
  // requestSubmit(); the first was cancelled.
  EXPECT_EQ(page.Host.Calls, (std::vector<std::wstring>{L"submit f", L"submit f"}));
}

// Named access as pages of every age use it, each answer as the reference browser gives it; the
// cases run in order on one page.
TEST(ScriptForms, FormsControlsAndImagesByName) {
  // The form has five listed controls: q, two radios, action and the select. The image inside it
  // is reachable by name but not counted, hence a length of 5.
  TScriptPage page(L"<form name=f id=fid><input name=q value=a id=qq><input type=radio name=r value=1>"
                   L"<input type=radio name=r value=2 checked><input name=action value=shadow>"
                   L"<select name=s><option>a<option selected>b</select><img name=pic src=none.png></form>"
                   L"<img name=logo src=x.png><img id=lonely src=y.png><form name=g></form><form name=g></form>");
  // Later rows rely on f from the second row and on the radio choice made before them: assigning
  // '1' moves the check, and 'none' matches no radio, so 1 stays.
  struct {
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {L"[document.f === document.forms.f, document.forms.fid === document.f, 'q' in document.f].join()", L"true,true,true"},
      {L"var f = document.f; f.q.value + ' ' + f['q'].id + ' ' + f.elements.q.value + ' ' + f.elements[0].name", L"a qq a q"},
      {L"f.length + ' ' + f[1].value + ' ' + f.elements.length + ' ' + f.pic.tagName + ' ' + f.namedItem", L"5 1 5 IMG undefined"},
      {L"f.r.value + ' ' + f.r.length + ' ' + f.r[0].value + ' ' + (f.r instanceof RadioNodeList) + ' ' + f.elements.namedItem('r').length",
       L"2 2 1 true 2"},
      {L"f.r.value = '1'; f.r[0].checked + ' ' + f.r.value", L"true 1"},
      {L"f.r.value = 'none'; f.r[0].checked + ' [' + f.r.value + ']'", L"true [1]"},
      // A control named like a property of forms hides it, as the standard says.
      {L"typeof f.action + ' ' + f.action.value", L"object shadow"},
      // The document's named images and forms; an image by id only when it also has a name.
      {L"document.logo.tagName + ' ' + typeof document.lonely + ' ' + typeof document.pic + ' ' + document.g.length", L"IMG undefined object 2"},
      {L"document.forms.namedItem('g').tagName + ' ' + document.f.s.options.namedItem('x')", L"FORM null"},
  };
  for (const auto& c : cases) EXPECT_EQ(page.Eval(c.Script), c.Expected) << c.Script;
}

TEST(ScriptForms, SelectOptionsAsACollection) {
  TScriptPage page(L"<select id=s><option>a<option selected>b</select>");
  // Each row edits the list the previous one left. Inserting c at 0 pushes the selected b from
  // index 1 to 2; writing index 5 of a two-option list adds empty options at 2 to 4, giving length
  // 6.
  struct {
    const wchar_t* Script;
    const wchar_t* Expected;
  } cases[] = {
      {L"var s = document.getElementById('s'); s.options[1].text + ' ' + s.options.length + ' ' + s.length + ' ' + s.options.selectedIndex + ' ' + s[0].text",
       L"b 2 2 1 a"},
      {L"s.add(new Option('c', 'cv'), 0); s.options[0].value + ' ' + s.selectedIndex + ' ' + s.length", L"cv 2 3"},
      {L"s.remove(0); s.length + ' ' + s.options[0].text", L"2 a"},
      // Setting an index past the end pads with empty options; a shorter length cuts them.
      {L"s.options[5] = new Option('z'); s.length + ' ' + s.options[5].text + ' [' + s.options[3].text + ']'", L"6 z []"},
      {L"s.options.length = 1; s.length + ' ' + s.options[0].text", L"1 a"},
      {L"s.options.add(new Option('y')); s.options.remove(0); s.length + ' ' + s.options[0].text", L"1 y"},
      {L"s.options[0] = null; s.length", L"0"},
      {L"var o = new Option('t', 'v', true, false); o.text + o.value + o.defaultSelected + o.selected", L"tvtruefalse"},
  };
  for (const auto& c : cases) EXPECT_EQ(page.Eval(c.Script), c.Expected) << c.Script;
}

}  // namespace
