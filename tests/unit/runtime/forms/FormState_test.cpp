// The form state: initial values from the markup, the selectedness rules of selects, radio
// groups, the state bits selectors read, what scripts set, and reset.
#include <gtest/gtest.h>

#include "FormPage.h"

TEST(FormState, InitialValuesComeFromTheMarkup) {
  TFormPage page(LR"(<form>
    <input id=t value="a&#10;b"><textarea id=a>
line one&#13;&#10;two</textarea><input id=c type=checkbox checked><input id=u type=checkbox value=yes>
    <select id=s><option>One<option selected value=2>Two<option selected value=3>Three</select>
    <select id=d><option disabled>x<option>first enabled</select>
    <select id=l size=3><option>a<option>b</select></form>)");
  EXPECT_EQ(page.Value(L"#t"), L"ab");  // no line breaks in a single-line field
  EXPECT_EQ(page.Value(L"#a"), L"line one\ntwo");  // the first line break is the parser's; CR LF kept as "\n"
  EXPECT_TRUE(page.Checked(L"#c"));
  EXPECT_FALSE(page.Checked(L"#u"));
  EXPECT_EQ(page.Value(L"#u"), L"yes");
  // Options 1 and 2 are both marked selected, but a select without "multiple" can keep one, so
  // index 2 and its value "3" remain.
  EXPECT_EQ(page.State.SelectedIndex(page.Element(L"#s")), 2) << "the last of several selected wins";
  EXPECT_EQ(page.Value(L"#s"), L"3");
  // Option 0 is disabled and nothing is marked selected, so the choice falls on index 1.
  EXPECT_EQ(page.State.SelectedIndex(page.Element(L"#d")), 1) << "a drop-down shows its first enabled option";
  // With size=3 it is a list box, and no option is chosen for it when the markup selects none.
  EXPECT_EQ(page.State.SelectedIndex(page.Element(L"#l")), -1) << "a list box may have none";
}

TEST(FormState, TheLastCheckedRadioOfAGroupWins) {
  TFormPage page(LR"(<form><input type=radio name=r id=a checked><input type=radio name=r id=b checked>
    <input type=radio name=other id=c checked></form><input type=radio name=r id=d checked>)");
  // Radios a and b share a name and a form, so the later b takes the check that a had in the
  // markup.
  EXPECT_FALSE(page.Checked(L"#a"));
  EXPECT_TRUE(page.Checked(L"#b"));
  EXPECT_TRUE(page.Checked(L"#c")) << "another name is another group";
  // Radio d is also named r, but it has no form, so it neither unchecks b nor is unchecked by it.
  EXPECT_TRUE(page.Checked(L"#d")) << "outside the form is another group";
  // Checking from a script keeps the same rule as the markup: b has to give up the check.
  page.State.SetChecked(page.Element(L"#a"), true);
  EXPECT_TRUE(page.Checked(L"#a"));
  EXPECT_FALSE(page.Checked(L"#b"));
}

TEST(FormState, SelectorsSeeCheckedDisabledAndFocus) {
  TFormPage page(LR"(<input type=checkbox id=c><span id=after>x</span><fieldset disabled><legend><input id=inlegend></legend>
    <input id=off></fieldset><select id=s><option id=o1>a<option id=o2>b</select>)",
                 L":checked + span { display: block }");
  // Reads the bits kept on the element itself, which is where selectors find them, instead of
  // asking the form state.
  auto state = [&](std::wstring_view selector) { return page.Element(selector).State(); };
  EXPECT_FALSE(state(L"#c") & dom::StateChecked);
  // One click sets two bits, since the box is checked and takes the focus.
  page.Click(L"#c");
  EXPECT_TRUE(state(L"#c") & dom::StateChecked);
  EXPECT_TRUE(state(L"#c") & dom::StateFocus);
  // The input has no disabled attribute of its own; the bit comes from the fieldset round it.
  EXPECT_TRUE(state(L"#off") & dom::StateDisabled);
  EXPECT_FALSE(state(L"#inlegend") & dom::StateDisabled) << "the first legend of a disabled fieldset is not disabled";
  // A selected option carries the checked bit, so :checked matches options too; it must move from
  // o1 to o2 with the selection.
  EXPECT_TRUE(state(L"#o1") & dom::StateChecked);
  page.State.SetSelectedIndex(page.Element(L"#s"), 1);
  EXPECT_FALSE(state(L"#o1") & dom::StateChecked);
  EXPECT_TRUE(state(L"#o2") & dom::StateChecked);
  // The new bit shows in the computed style after an update. The rule is about the box's sibling,
  // so the restyling has to reach past the element that changed.
  page.Styles.Update(*page.Document);
  EXPECT_EQ(page.Styles.StyleOf(page.Element(L"#after"))->Display, style::TDisplay::Block) << "restyled once checked";
}

TEST(FormState, ScriptsSetValuesAndDefaultsFollowAttributesUntilThen) {
  TFormPage page(LR"(<form><input id=t value=first><select id=s><option value=a>A<option value=b>B</select>
    <input type=checkbox id=c></form>)");
  dom::TElement& field = page.Element(L"#t");
  field.SetAttribute(L"value", L"second");
  // The form state is told after the attribute is set, so the new value is there to be read.
  page.State.AttributeChanged(field, L"value");
  EXPECT_EQ(page.Value(L"#t"), L"second") << "a field nobody edited follows its value attribute";
  // Both characters of the line break are dropped in a single-line field, so "typed\r\nin" becomes
  // "typedin".
  page.State.SetValue(field, L"typed\r\nin");
  EXPECT_EQ(page.Value(L"#t"), L"typedin");
  field.SetAttribute(L"value", L"third");
  page.State.AttributeChanged(field, L"value");
  EXPECT_EQ(page.Value(L"#t"), L"typedin") << "once set, the attribute no longer changes it";
  // A select is set by the value of an option, so "b" chooses index 1, the option labelled B.
  page.State.SetValue(page.Element(L"#s"), L"b");
  EXPECT_EQ(page.State.SelectedIndex(page.Element(L"#s")), 1);
  // A value no option has clears the selection, even in a drop-down that would otherwise show its
  // first enabled option.
  page.State.SetValue(page.Element(L"#s"), L"none such");
  EXPECT_EQ(page.State.SelectedIndex(page.Element(L"#s")), -1);
}

TEST(FormState, ResetRestoresTheDefaults) {
  TFormPage page(LR"(<form id=f><input id=t value=start><textarea id=a>text</textarea>
    <input type=checkbox id=c checked><input type=radio name=r id=r1 checked><input type=radio name=r id=r2>
    <select id=s><option>a<option selected>b<option>c</select><input type=reset id=reset></form>
    <input id=outside value=kept>)");
  page.Click(L"#t");
  // The caret has to be at the end for the typed text to give "start more".
  page.Key(VK_END);
  page.Type(L" more");
  page.State.SetValue(page.Element(L"#a"), L"changed");
  // Each control is moved off its default in turn: c loses its check, r2 takes the one of r1, and
  // the select goes from 1 to 2. A reset that forgot a kind of control would show.
  page.Click(L"#c");
  page.Click(L"#r2");
  page.State.SetSelectedIndex(page.Element(L"#s"), 2);
  page.State.SetValue(page.Element(L"#outside"), L"changed");
  EXPECT_EQ(page.Value(L"#t"), L"start more");
  // The reset goes through the button, so this covers the path from the click to the form state,
  // not just the restoring.
  page.Click(L"#reset");
  EXPECT_EQ(page.Value(L"#t"), L"start");
  EXPECT_EQ(page.Value(L"#a"), L"text");
  EXPECT_TRUE(page.Checked(L"#c"));
  EXPECT_TRUE(page.Checked(L"#r1"));
  EXPECT_FALSE(page.Checked(L"#r2"));
  EXPECT_EQ(page.State.SelectedIndex(page.Element(L"#s")), 1);
  // This input comes after the form's end tag and does not name the form, so it keeps what the
  // script gave it.
  EXPECT_EQ(page.Value(L"#outside"), L"changed") << "a control outside the form stays";
}
