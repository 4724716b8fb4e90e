// What the page's scripts are told of the reader's changes, and cancelling a submission or reset.
#include <gtest/gtest.h>

#include "FormPage.h"

namespace {

// Writes down every event as "click #id", "input #id", "change #id", "submit #form", "reset #form",
// and the focus moving as "focus #left>#taken".
class TRecorder : public forms::TFormEvents {
public:
  // The return value is the script's verdict: false cancels what the click would have done. The
  // event is logged in both cases.
  bool Click(dom::TElement& control) override {
    Log += L"click " + control.Id() + L"; ";
    return AllowClick;
  }
  void Input(dom::TElement& control) override { Log += L"input " + control.Id() + L"; "; }
  void Change(dom::TElement& control) override { Log += L"change " + control.Id() + L"; "; }
  bool Submit(dom::TElement& form, dom::TElement*) override {
    Log += L"submit " + form.Id() + L"; ";
    return Allow;
  }
  bool Reset(dom::TElement& form) override {
    Log += L"reset " + form.Id() + L"; ";
    return Allow;
  }
  // Either side may be null, when nothing had or nothing takes the focus; its id is then left
  // empty, as in "focus >t".
  void FocusMoved(dom::TElement* left, dom::TElement* taken) override {
    Log += L"focus " + (left ? left->Id() : L"") + L">" + (taken ? taken->Id() : L"") + L"; ";
  }
  // Hands over the log and empties it, so a check sees just the events since the last Take.
  std::wstring Take() { return std::exchange(Log, L""); }

  std::wstring Log;
  bool Allow = true;       // submit and reset
  // Kept apart from Allow, so that a test can let the click through and still refuse the
  // submission it leads to.
  bool AllowClick = true;
};

}  // namespace

TEST(FormEvents, ScriptsHearInputAndChange) {
  TFormPage page(LR"(<form id=f><input id=t><input type=checkbox id=c><input type=radio name=r id=r1 checked>
    <input type=radio name=r id=r2><select id=s><option>a<option>b</select></form>)");
  TRecorder events;
  page.State.SetEvents(&events);
  page.Click(L"#t");
  page.Type(L"ab");
  // Moving the caret must add nothing to the log, which ends with one input for each of the two
  // letters.
  page.Key(VK_LEFT);
  EXPECT_EQ(events.Take(), L"focus >t; click t; input t; input t; ") << "typing is input; moving the caret is nothing";
  // The order shows the two halves of a click: pressing takes the focus from t, which reports its
  // change first, and then the click on the box is told, followed by input and change.
  page.Click(L"#c");
  EXPECT_EQ(events.Take(), L"change t; focus t>c; click c; input c; change c; ")
      << "a field changes when it loses the focus; a box's click comes before its change";
  page.Click(L"#r1");
  EXPECT_EQ(events.Take(), L"focus c>r1; click r1; ") << "a checked radio clicked again does not change";
  // An arrow key checks r2 without a click event: the focus moves first, then input and change
  // follow.
  page.Key(VK_DOWN);
  EXPECT_EQ(events.Take(), L"focus r1>r2; input r2; change r2; ");
  page.Focus(L"#s");
  page.Key(VK_DOWN);
  // The second Down finds no further option, so it must not report input or change again.
  page.Key(VK_DOWN);  // already on the last
  EXPECT_EQ(events.Take(), L"focus r2>s; input s; change s; ");
  // The field still holds "ab" from before. Change is judged against the value it had when it took
  // the focus this time, so leaving it untouched reports none.
  page.Click(L"#t");
  page.Focus(L"#c");
  EXPECT_EQ(events.Take(), L"focus s>t; click t; focus t>c; ") << "left as it was found: no change";
}

TEST(FormEvents, AHandlerCancelsSubmissionAndReset) {
  TFormPage page(LR"(<form id=f action=go><input id=t name=q value=start><input type=submit id=go>
    <input type=reset id=clear></form>)");
  TRecorder events;
  page.State.SetEvents(&events);
  events.Allow = false;
  page.Click(L"#t");
  // The caret goes to the end so that the letter gives "startx" wherever the click put it.
  page.Key(VK_END);
  page.Type(L"x");
  events.Take();
  // Enter logs a click on go and then the submission, but the focus stays in the field. That is
  // why "change t" appears later, when the mouse moves the focus to the button.
  EXPECT_FALSE(page.Key(VK_RETURN).Navigation) << "onsubmit returned false";
  EXPECT_FALSE(page.Click(L"#go").Navigation);
  // The handler refuses the reset too, so the typed "startx" must survive it.
  page.Click(L"#clear");
  EXPECT_EQ(page.Value(L"#t"), L"startx");
  EXPECT_EQ(events.Take(), L"click go; submit f; change t; focus t>go; click go; submit f; focus go>clear; click clear; reset f; ")
      << "Enter presses the default button";
  // The same clicks with consent given show that the refusals above, not the markup, held them
  // back.
  events.Allow = true;
  page.Click(L"#clear");
  EXPECT_EQ(page.Value(L"#t"), L"start");
  EXPECT_TRUE(page.Click(L"#go").Navigation);
}

TEST(FormEvents, ACancelledClickUndoesTheCheckAndStopsTheButton) {
  TFormPage page(LR"(<form id=f action=go><input type=checkbox id=c><input type=radio name=r id=r1 checked>
    <input type=radio name=r id=r2><input type=radio name=n id=n1><input type=submit id=go></form>)");
  TRecorder events;
  page.State.SetEvents(&events);
  events.AllowClick = false;
  page.Click(L"#c");
  // Checking r2 would take the check from r1, so a cancelled click has to give it back to r1 as
  // well as remove it from r2.
  page.Click(L"#r2");
  // This group had no checked radio before, so there is none to go back to.
  page.Click(L"#n1");
  EXPECT_FALSE(page.Click(L"#go").Navigation);
  // The focus moves stay: cancelling a click undoes the check but not the focus taken when the
  // mouse went down.
  EXPECT_EQ(events.Take(), L"focus >c; click c; focus c>r2; click r2; focus r2>n1; click n1; focus n1>go; click go; ") << "no input, change or submit after them";
  EXPECT_FALSE(page.Checked(L"#c"));
  EXPECT_TRUE(page.Checked(L"#r1")) << "the group's check goes back";
  EXPECT_FALSE(page.Checked(L"#r2"));
  EXPECT_FALSE(page.Checked(L"#n1")) << "a group that had none has none again";
}

// A click on a label is the label's click first, then (as the reference browser orders them)
// its control takes the focus and is clicked as if the reader had clicked it; a cancelled label
// click, or a disabled control, leaves the control alone.
TEST(FormEvents, ALabelsClickIsItsOwnAndThenItsControls) {
  TFormPage page(LR"(<label id=lc><input type=checkbox id=c> box</label><label id=lt for=t>name</label><input id=t>
    <label id=lx for=c2>other</label><input type=checkbox id=c2>
    <label id=lr for=r1>radio</label><input type=radio name=g id=r1><input type=radio name=g id=r2 checked>
    <label id=ld for=d>off</label><input id=d disabled><label id=ldc>off <input type=checkbox id=dc disabled></label>)");
  TRecorder events;
  page.State.SetEvents(&events);
  // The label wraps its checkbox, whereas lt below names its field by "for"; both must give the
  // same order of events.
  page.Click(L"#lc");
  page.Click(L"#lt");
  EXPECT_EQ(events.Take(), L"click lc; focus >c; click c; input c; change c; click lt; focus c>t; click t; ");
  EXPECT_TRUE(page.Checked(L"#c"));
  EXPECT_EQ(page.State.Focused(), &page.Element(L"#t"));
  page.Click(L"#lt");
  EXPECT_EQ(events.Take(), L"click lt; click t; ") << "the control that has the focus keeps it";
  // The click passed on by the label acts on the whole group: r1 gains the check and r2 loses it.
  page.Click(L"#lr");
  EXPECT_EQ(events.Take(), L"click lr; focus t>r1; click r1; input r1; change r1; ");
  EXPECT_TRUE(page.Checked(L"#r1"));
  EXPECT_FALSE(page.Checked(L"#r2"));
  page.Click(L"#ld");
  page.Click(L"#ldc");
  EXPECT_EQ(events.Take(), L"click ld; click ldc; ") << "a disabled control takes no focus and no click";
  EXPECT_FALSE(page.Checked(L"#dc"));
  // The focus is still where the radio's label put it, since neither disabled control took it.
  EXPECT_EQ(page.State.Focused(), &page.Element(L"#r1"));
  events.AllowClick = false;
  // The refused event is the label's own, so nothing is passed on: c2 hears no click, gets no
  // focus and stays unchecked.
  page.Click(L"#lx");
  EXPECT_EQ(events.Take(), L"click lx; ");
  EXPECT_FALSE(page.Checked(L"#c2"));
  EXPECT_EQ(page.State.Focused(), &page.Element(L"#r1"));
}
