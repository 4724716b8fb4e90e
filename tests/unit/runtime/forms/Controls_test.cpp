// Checkboxes, radio groups, buttons, labels and selects with the mouse and the keyboard.
#include <gtest/gtest.h>

#include "FormPage.h"
#include "runtime/layout/ControlSizes.h"

TEST(Controls, CheckboxesToggleByClickAndSpace) {
  TFormPage page(LR"(<input type=checkbox id=c><input type=checkbox id=off disabled><p id=elsewhere>text</p>)");
  // The click also gives the checkbox the focus, which the Space on the following lines depends on
  // because Key names no target.
  page.Click(L"#c");
  EXPECT_TRUE(page.Checked(L"#c"));
  page.Key(VK_SPACE);
  EXPECT_FALSE(page.Checked(L"#c"));
  // Space held down repeats its key but clicks once, when let go.
  page.Input.KeyDown(VK_SPACE, {});
  // Two downs with no up between them imitate auto-repeat. The box is unchecked here, stays so
  // while the key is down, and becomes checked at the single KeyUp.
  page.Input.KeyDown(VK_SPACE, {});
  EXPECT_FALSE(page.Checked(L"#c"));
  EXPECT_TRUE(page.State.Find(page.Element(L"#c"))->Pressed);
  page.Input.KeyUp(VK_SPACE);
  EXPECT_TRUE(page.Checked(L"#c"));
  // Unchecks the box first, so that a click wrongly counted below would show up as a check.
  page.Key(VK_SPACE);
  // Let go somewhere else: no click.
  page.Input.MouseDown(&page.Element(L"#c"), page.Box(L"#c").Frame.X + 2, page.Box(L"#c").Frame.Y + 2, {}, true);
  EXPECT_TRUE(page.State.Find(page.Element(L"#c"))->Pressed);
  // The release names another element than the press did, so the pressed look must end without a
  // toggle.
  page.Input.MouseUp(&page.Element(L"#elsewhere"), 0, 0);
  EXPECT_FALSE(page.Checked(L"#c"));
  EXPECT_FALSE(page.State.Find(page.Element(L"#c"))->Pressed);
  // A disabled control still swallows the click: the result is handled, but it names no focus and
  // the box does not change.
  forms::TInputResult disabled = page.Click(L"#off");
  EXPECT_TRUE(disabled.Handled);
  EXPECT_FALSE(disabled.Focus);
  EXPECT_FALSE(page.Checked(L"#off"));
}

TEST(Controls, RadioGroupsCheckOneAndArrowsMoveAlong) {
  TFormPage page(LR"(<input type=radio name=r id=a><input type=radio name=r id=b disabled>
    <input type=radio name=r id=c><input type=radio name=r id=d>)");
  page.Click(L"#a");
  EXPECT_TRUE(page.Checked(L"#a"));
  page.Click(L"#a");
  EXPECT_TRUE(page.Checked(L"#a")) << "a second click leaves a radio checked";
  // The order is a, b, c, d with b disabled, so Down from a lands on c, and the check travels with
  // the focus.
  forms::TInputResult moved = page.Key(VK_DOWN);
  EXPECT_EQ(moved.Focus, &page.Element(L"#c")) << "the disabled one is passed over";
  EXPECT_TRUE(page.Checked(L"#c"));
  EXPECT_FALSE(page.Checked(L"#a"));
  // Right moves as Down does: c to d, then past the end back to a.
  page.Key(VK_RIGHT);
  page.Key(VK_RIGHT);
  EXPECT_TRUE(page.Checked(L"#a")) << "wraps around";
  EXPECT_EQ(page.State.Focused(), &page.Element(L"#a"));
  // Up from the first radio wraps the other way, to d.
  page.Key(VK_UP);
  EXPECT_TRUE(page.Checked(L"#d"));
}

TEST(Controls, LabelsStandForTheirControls) {
  TFormPage page(LR"(<label id=wrap>Wrap <input type=checkbox id=c></label>
    <label for=t id=named>Name</label><input id=t value=abc>
    <label id=linked><a href="x.htm" id=link>link</a><input type=checkbox id=c2></label>
    <label for=missing id=none>none</label>)");
  // This label has no "for", so its control is the checkbox nested in it.
  page.Click(L"#wrap");
  EXPECT_TRUE(page.Checked(L"#c"));
  // If the click acted on both the box and the label round it, two toggles would leave the box
  // checked.
  page.Click(L"#c");  // the control itself inside its label: toggled once
  EXPECT_FALSE(page.Checked(L"#c"));
  forms::TInputResult named = page.Click(L"#named");
  EXPECT_EQ(named.Focus, &page.Element(L"#t"));
  EXPECT_EQ(page.State.Focused(), &page.Element(L"#t"));
  // An unhandled result leaves the click to whoever follows links, so the label must not pass it
  // to c2 either.
  EXPECT_FALSE(page.Click(L"#link").Handled) << "a link inside a label stays a link";
  EXPECT_FALSE(page.Checked(L"#c2"));
  // The "for" names an id that no element has, so there is nothing to act on.
  EXPECT_FALSE(page.Click(L"#none").Handled);
}

TEST(Controls, ASelectIsChosenByKeyboard) {
  TFormPage page(LR"(<select id=s><option>one<option disabled>two<option>three<option>four</select>)");
  dom::TElement& select = page.Element(L"#s");
  page.Focus(L"#s");
  // The closed select starts on index 0, and Down changes the selection at once, stepping over
  // index 1.
  page.Key(VK_DOWN);
  EXPECT_EQ(page.State.SelectedIndex(select), 2) << "a disabled option is passed over";
  page.Key(VK_END);
  EXPECT_EQ(page.State.SelectedIndex(select), 3);
  page.Key(VK_HOME);
  EXPECT_EQ(page.State.SelectedIndex(select), 0);
  // Alt+Down opens the list; arrows move in it; Escape closes it unchanged, Enter chooses.
  page.Key(VK_DOWN, kAlt);
  EXPECT_TRUE(page.State.Find(select)->Open);
  // With the list open, the arrow moves a highlight of its own; the selected index stays 0 until
  // Enter takes the highlighted row.
  page.Key(VK_DOWN);
  EXPECT_EQ(page.State.SelectedIndex(select), 0);
  page.Key(VK_ESCAPE);
  EXPECT_FALSE(page.State.Find(select)->Open);
  EXPECT_EQ(page.State.SelectedIndex(select), 0);
  page.Key(VK_DOWN, kAlt);
  // Counted from row 0, the two Downs go to 2, past the disabled row, and then to 3, which Enter
  // makes the value.
  page.Key(VK_DOWN);
  page.Key(VK_DOWN);
  page.Key(VK_RETURN);
  EXPECT_FALSE(page.State.Find(select)->Open);
  EXPECT_EQ(page.Value(L"#s"), L"four");
}

TEST(Controls, ALetterTypedAtASelectGoesToTheNextOptionItStarts) {
  TFormPage page(LR"(<select id=s><option>Apple<option>banana<option>Berry<option disabled>Bold<option>Cherry</select>)");
  dom::TElement& select = page.Element(L"#s");
  page.Focus(L"#s");
  // The search ignores case and starts after the current option: from Apple (0), "b" finds banana
  // (1), and the next "B" finds Berry (2).
  page.Type(L"b");
  EXPECT_EQ(page.State.SelectedIndex(select), 1);
  page.Type(L"B");
  EXPECT_EQ(page.State.SelectedIndex(select), 2);
  // From Berry the search skips the disabled Bold (3), passes Cherry (4) and Apple (0), and ends
  // at banana (1) again.
  page.Type(L"b");
  EXPECT_EQ(page.State.SelectedIndex(select), 1) << "round again, past the disabled one";
  // A letter that starts no option leaves the selection where it was.
  page.Type(L"z");
  EXPECT_EQ(page.State.SelectedIndex(select), 1);
}

TEST(Controls, ASelectOpensByClickAndTakesTheRowClicked) {
  TFormPage page(LR"(<select id=s><option>one<option>two<option>three</select><p id=after>after</p>)");
  dom::TElement& select = page.Element(L"#s");
  page.Click(L"#s");
  std::optional<forms::TDropDown> list = forms::OpenDropDown(page.State, page.Tree, page.Measure);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->Rect.Y, page.Box(L"#s").Frame.Bottom());
  // Three rows plus a border of one pixel above and one below.
  EXPECT_NEAR(list->Rect.Height, 3 * list->RowHeight + 2, 0.01);
  // Past the top border (1), two and a half rows down is the middle of the third row, index 2.
  const float x = list->Rect.X + 5, y = list->Rect.Y + 1 + 2.5f * list->RowHeight;
  // The open list lies over the page, so the element under the mouse is the paragraph. The
  // coordinates, not the target, must decide that a row was hit.
  page.Input.MouseDown(&page.Element(L"#after"), x, y, {}, true);
  page.Input.MouseUp(&page.Element(L"#after"), x, y);
  EXPECT_EQ(page.State.SelectedIndex(select), 2);
  EXPECT_FALSE(forms::OpenDropDown(page.State, page.Tree, page.Measure));
  // A click elsewhere closes the list without choosing.
  page.Click(L"#s");
  page.Click(L"#after");
  EXPECT_FALSE(page.State.Find(select)->Open);
  EXPECT_EQ(page.State.SelectedIndex(select), 2);
}

TEST(Controls, AListBoxTakesClicksAndKeys) {
  TFormPage page(LR"(<select id=m multiple size=2><option>a<option>b<option>c</select>)");
  dom::TElement& select = page.Element(L"#m");
  const layout::TRect content = page.Box(L"#m").ContentBox();
  const float row = layout::ListRowHeight(page.Measure, *page.Box(L"#m").Style);
  // ClickAt counts from the frame's corner while the content box is in page coordinates, so the
  // frame's Y is taken off; half a row more hits the middle of the first row.
  page.ClickAt(L"#m", 5, content.Y - page.Box(L"#m").Frame.Y + row / 2);
  EXPECT_EQ(page.State.SelectedIndex(select), 0);
  // Without a modifier the arrow replaces the selection even in a multiple list: row 0 loses it
  // and row 1 gains it.
  page.Key(VK_DOWN);
  EXPECT_FALSE(page.State.Selected(*forms::OptionsOf(select)[0]));
  EXPECT_TRUE(page.State.Selected(*forms::OptionsOf(select)[1]));
  page.Key(VK_HOME);
  // From row 0 two Downs reach row 2, which does not fit in a box two rows high, so the list has
  // to scroll.
  page.Key(VK_DOWN);
  page.Key(VK_DOWN);
  page.Key(VK_SPACE);  // toggles the option under the keyboard
  EXPECT_FALSE(page.State.Selected(*forms::OptionsOf(select)[2]));
  EXPECT_GT(page.State.Find(select)->ScrollY, 0) << "scrolled to the row chosen";
  page.Key(VK_HOME);
  EXPECT_EQ(page.State.Find(select)->ScrollY, 0);
  page.Key(VK_SPACE);
  EXPECT_FALSE(page.State.Selected(*forms::OptionsOf(select)[0]));
  // Space has just deselected row 0, so the toggle must select it again.
  page.ClickAt(L"#m", 5, content.Y - page.Box(L"#m").Frame.Y + row / 2, kControl);
  EXPECT_TRUE(page.State.Selected(*forms::OptionsOf(select)[0])) << "Ctrl+click toggles";
}

TEST(Controls, SpaceAndEnterPressButtons) {
  TFormPage page(LR"(<form action=f><input name=q value=1 id=q><button id=b name=b value=v>Go</button>
    <input type=reset id=r></form>)");
  page.Focus(L"#b");
  // The navigation may come from the key going down or up; Key merges the two, so this check holds
  // either way.
  forms::TInputResult pressed = page.Key(VK_SPACE);
  ASSERT_TRUE(pressed.Navigation);
  EXPECT_EQ(pressed.Navigation->Url, L"http://help.test/dir/f?q=1&b=v");
  // The value is moved away from the markup's "1", to give the reset button something to restore.
  page.State.SetValue(page.Element(L"#q"), L"2");
  page.Focus(L"#r");
  page.Key(VK_RETURN);
  EXPECT_EQ(page.Value(L"#q"), L"1");
}
