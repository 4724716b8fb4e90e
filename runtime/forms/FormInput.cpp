/*
 * Turns mouse presses, keys and typed characters into changes of the form state, and answers each
 * event with a result telling the page whether it was taken, what to repaint, where the focus went
 * and which request to send. Mouse events first find their control by walking up from the target;
 * key events go to the focused control. A press is remembered until its release, and both mouse
 * and space bar end in Activate, which tells the scripts of the click and then does the control's
 * work. Edits of fields pass through Edited. Scripts run inside these calls, so boxes are looked
 * up again after them.
 */
#include "runtime/forms/FormInput.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <utility>

#include "runtime/forms/FieldText.h"
#include "runtime/forms/TabOrder.h"
#include "runtime/layout/ControlSizes.h"

namespace forms {

namespace {

// Readonly bars changes to the text alone: the caret, the selection and copying still work. A
// disabled field is a separate case, tested through IsDisabled, and takes no keys.
bool ReadOnly(const dom::TElement& field) { return field.HasAttribute(L"readonly"); }

// What typing may still add under a maxlength: the room left once the selection is gone.
std::wstring Fitted(const dom::TElement& field, const TTextEdit& edit, std::wstring text) {
  // The selection counts as gone because Insert replaces it. With a maxlength of 5, four
  // characters in the field and two of them selected, kept is 2 and room is 3, so a pasted "hello"
  // goes in as "hel".
  const std::wstring* limit = field.Attribute(L"maxlength");
  if (!limit || limit->empty()) return text;
  const int most = _wtoi(limit->c_str());
  if (most < 0) return text;
  const size_t kept = edit.Text.size() - (edit.SelectionEnd() - edit.SelectionStart());
  // Text already longer than the limit must give a room of 0 here; the subtraction is unsigned and
  // would wrap to a huge number.
  const size_t room = kept >= static_cast<size_t>(most) ? 0 : static_cast<size_t>(most) - kept;
  if (text.size() > room) text.resize(room);
  return text;
}

// Brings every kind of line break to a single \n in a textarea and drops it in other fields:
// "a\r\nb" becomes "a\nb" or "ab". The \r of a pair is skipped so that its \n alone stands for the
// break.
std::wstring WithoutBreaks(TControlKind kind, const std::wstring& text) {
  std::wstring out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n') continue;
    if (text[i] == L'\r' || text[i] == L'\n') {
      if (kind == TControlKind::TextArea) out += L'\n';
      continue;
    }
    out += text[i];
  }
  return out;
}

// A snapshot in option order, taken before and after a choice to tell whether anything really
// changed.
std::vector<bool> Selection(TFormState& state, const std::vector<dom::TElement*>& options) {
  std::vector<bool> selected;
  for (dom::TElement* option : options) selected.push_back(state.Selected(*option));
  return selected;
}

// The next enabled option from index in a direction (step), or index when there is none.
int NextEnabled(const std::vector<dom::TElement*>& options, int index, int step) {
  // The search starts one step past index, so index may lie just outside the list: -1 with step 1
  // finds the first enabled option, and size with step -1 the last. When nothing is found such an
  // index comes back as it went in, so callers check the range.
  for (int i = index + step; i >= 0 && i < static_cast<int>(options.size()); i += step)
    if (!IsDisabled(*options[i])) return i;
  return index;
}

}  // namespace

// State, tree, measure and clipboard are kept by reference and must outlive this object.
TFormInput::TFormInput(TFormState& state, const layout::TLayoutTree& tree, layout::TTextMeasure& measure,
                       TClipboard& clipboard, TResolve resolve)
    : FState(state), FTree(tree), FMeasure(measure), FClipboard(clipboard), FResolve(std::move(resolve)) {}

// The first box stands for the element. Null means the element has none in the layout, which
// callers must expect, also after scripts have run.
const layout::TBox* TFormInput::BoxOf(const dom::TElement& element) const {
  const auto boxes = FTree.BoxesOf(element);
  return boxes.empty() ? nullptr : boxes.front();
}

dom::TElement* TFormInput::ControlFor(const dom::TElement* target, dom::TElement*& label) const {
  label = nullptr;
  // The nearest ancestor that matches decides. A control inside a label answers for itself, with
  // label left null, and a link inside a label keeps its click from the label's control. A label
  // without a control ends the walk with null.
  for (const dom::TElement* e = target; e; e = e->ParentElement()) {
    if (KindOf(*e) != TControlKind::None) return const_cast<dom::TElement*>(e);  // the state bits are the document's to change
    if (e->IsHtml(L"a") && e->HasAttribute(L"href")) return nullptr;
    if (e->IsHtml(L"label")) {
      dom::TElement* control = LabeledControl(*e);
      if (control) label = const_cast<dom::TElement*>(e);
      return control;
    }
  }
  return nullptr;
}

TInputResult TFormInput::MouseDown(const dom::TElement* target, float x, float y, TModifiers modifiers, bool focus) {
  TInputResult result;
  // Forgets the last press, so that a press ending early below, as on a disabled control, cannot
  // become a click at the release.
  FClicked = nullptr;
  // An open drop-down list gets the press first, wherever it lands, and closes. A press on a row
  // chooses it; one on the select itself must stop here, or the code below would open the list
  // again; any other goes on to what lies under it, already marked as handled.
  if (std::optional<TDropDown> list = OpenDropDown(FState, FTree, FMeasure)) {
    dom::TElement& select = *list->Select;
    TControlState& state = *FState.Find(select);
    state.Open = false;
    result.Handled = result.Repaint = true;
    if (const int row = list->RowAt(x, y, state.ScrollY); row >= 0) {
      Choose(select, row);
      return result;
    }
    dom::TElement* label = nullptr;
    if (ControlFor(target, label) == &select) return result;  // a second click on the select closes its list
  }
  dom::TElement* label = nullptr;
  dom::TElement* control = ControlFor(target, label);
  if (!control) return result;
  if (label) {
    // A press on a label is one on the page's text (the focus leaves, a drag selects); only
    // its click, when the button comes up on it, reaches the control.
    FClicked = label;
    return result;
  }
  // Set before the test for disabled: a press on a disabled control is taken from the page but
  // does nothing.
  result.Handled = true;
  TControlState* state = FState.Find(*control);
  if (IsDisabled(*control) || !state) return result;
  FClicked = control;
  // When focus is false a listener cancelled the press: the focus and a field's caret stay put,
  // but the click is still remembered and buttons still go down.
  if (state->Kind != TControlKind::Hidden && focus) {
    result.Focus = control;
    result.Repaint = true;
    FState.SetFocus(control);
  }
  // Looked up after SetFocus, whose handlers may lay the page out again.
  const layout::TBox* box = BoxOf(*control);
  if (IsTextField(state->Kind)) {
    if (!box || !focus) return result;
    const TFieldText text(*box, *state, FMeasure);
    // Shift keeps the selection's other end and stretches it to the point pressed. The text itself
    // is unchanged, so the lines measured above still hold for ScrollToCaret.
    state->Edit.MoveTo(text.OffsetAt(x, y), modifiers.Shift);
    text.ScrollToCaret(*state);
    FDragField = control;
  } else if (state->Kind == TControlKind::Select) {
    const std::vector<dom::TElement*> options = OptionsOf(*control);
    if (!IsListBox(*control)) {
      state->Open = !options.empty();
      state->Highlighted = FState.SelectedIndex(*control);
      // ScrollY counts rows in a select, not pixels. This puts the selected row last in view, or
      // starts the list at its top when that row is within the first kDropDownRows.
      state->ScrollY = static_cast<float>(std::max(0, state->Highlighted - kDropDownRows + 1));
    } else if (box) {
      const float row = layout::ListRowHeight(FMeasure, *box->Style);
      // With rows 20 high, a press 50 below the content's top and three rows scrolled away, 50 /
      // 20 + 3 is 5.5, which is option 5.
      const int index = static_cast<int>((y - box->ContentBox().Y) / row + state->ScrollY);
      if (index >= 0 && index < static_cast<int>(options.size()) && !IsDisabled(*options[index])) {
        // Control toggles one option and leaves the others alone, which is a change each time.
        // Choose makes the row the selection and tells the scripts only if that differs from
        // before.
        if (control->HasAttribute(L"multiple") && modifiers.Control) {
          FState.SetSelected(*options[index], !FState.Selected(*options[index]));
          Changed(*control);
        } else {
          Choose(*control, index);
        }
        // Needed for the toggle, as Choose sets it itself: the arrow keys go on from the
        // highlighted row in a list box.
        state->Highlighted = index;
      }
    }
  } else if (state->Kind != TControlKind::Select) {
    FPressed = control;
    state->Pressed = true;
  }
  return result;
}

TInputResult TFormInput::DoubleClick(const dom::TElement* target, float x, float y, bool focus) {
  dom::TElement* label = nullptr;
  dom::TElement* control = ControlFor(target, label);
  TControlState* state = control && !label ? FState.Find(*control) : nullptr;
  const layout::TBox* box = control ? BoxOf(*control) : nullptr;
  // Everything but an enabled text field with the focus allowed takes the second press as an
  // ordinary one, labels included, since they leave state null.
  if (!state || !box || !IsTextField(state->Kind) || IsDisabled(*control) || !focus) return MouseDown(target, x, y, {}, focus);
  TInputResult result = MouseDown(target, x, y, {}, focus);
  // The press has just started a drag; ended here, so that a small movement before the release
  // does not alter the selected word.
  FDragField = nullptr;
  box = BoxOf(*control);  // the focus change may have run the page's scripts, which may relayout
  if (!box) return result;
  const TFieldText text(*box, *state, FMeasure);
  if (state->Kind == TControlKind::Password)
    state->Edit.SelectAll();  // a password's words are not told
  else
    state->Edit.SelectWordAt(text.OffsetAt(x, y));
  text.ScrollToCaret(*state);
  return result;
}

TInputResult TFormInput::MouseMove(float x, float y) {
  TInputResult result;
  if (!FDragField) return result;
  TControlState* state = FState.Find(*FDragField);
  const layout::TBox* box = BoxOf(*FDragField);
  if (!state || !box) return result;
  const TFieldText text(*box, *state, FMeasure);
  // The anchor stays where the press put it. A point outside the field still gives an offset,
  // because OffsetAt does not clip to the content box, so dragging past an edge moves the caret
  // into hidden text and the scroll follows it.
  state->Edit.MoveTo(text.OffsetAt(x, y), true);
  text.ScrollToCaret(*state);
  result.Handled = result.Repaint = true;
  return result;
}

TInputResult TFormInput::MouseUp(const dom::TElement* target, float x, float y) {
  TInputResult result;
  // The end of a drag belongs to the field even when the button comes up elsewhere on the page.
  result.Handled = FDragField != nullptr;
  FDragField = nullptr;
  // The button is let go wherever the release happens; whether that is also a click is decided
  // below.
  if (dom::TElement* pressed = std::exchange(FPressed, nullptr)) {
    if (TControlState* state = FState.Find(*pressed)) state->Pressed = false;
    result.Handled = result.Repaint = true;
  }
  // A click is a press and a release on the same control or label.
  dom::TElement* label = nullptr;
  dom::TElement* control = ControlFor(target, label);
  dom::TElement* clicked = std::exchange(FClicked, nullptr);
  // When a label is involved it is the label that must match: a press on its text released on the
  // control itself is no click, nor the other way round.
  if (!control || clicked != (label ? label : control)) return result;
  if (label) return LabelClicked(*label, *control);
  TInputResult activated = Activate(*control, x, y);
  activated.Handled = activated.Repaint = true;
  return activated;
}

TInputResult TFormInput::LabelClicked(dom::TElement& label, dom::TElement& control) {
  // The label's own click first; unless that was cancelled, its control takes the focus and
  // then a click of its own, as if the reader had clicked it. A disabled one does neither.
  TInputResult result;
  result.Handled = true;
  if (!Clicked(label) || IsDisabled(control) || !FState.Find(control)) return result;
  // A control that already has the focus is left alone, so no second focus event is told and Focus
  // stays null.
  if (IsFocusable(control) && FState.Focused() != &control) {
    FState.SetFocus(&control);
    result.Focus = &control;
  }
  // Handlers of the focus may have laid the page out again, or taken the control away.
  const layout::TBox* box = BoxOf(control);
  if (!box || !FState.Find(control)) return result;
  const layout::TRect content = box->ContentBox();
  // The content box's own corner serves as the point, which gives an image button a click at 0, 0.
  TInputResult activated = Activate(control, content.X, content.Y);
  activated.Handled = activated.Repaint = true;
  // Activate reports no focus, so the move made above is carried over; without it the page would
  // not hear of it.
  if (!activated.Focus) activated.Focus = result.Focus;
  return activated;
}

// The click proper, shared by mouse, space bar, labels and Enter. The control must have a state,
// as Find is dereferenced unchecked. Text fields and selects come to the default case, where the
// scripts hear of the click and nothing else happens.
TInputResult TFormInput::Activate(dom::TElement& control, float x, float y) {
  TInputResult result;
  result.Handled = result.Repaint = true;
  TControlState& state = *FState.Find(control);
  dom::TElement* form = FormOf(control);
  switch (state.Kind) {
    case TControlKind::Checkbox:
    case TControlKind::Radio: {
      // The check moves before the click event, and back when a handler cancels it.
      const bool radio = state.Kind == TControlKind::Radio;
      // A checked radio button stays checked, so there is a click to tell but no change and
      // nothing to undo.
      if (radio && state.Checked) {
        Clicked(control);
        break;
      }
      // Has to be found before the check moves. If B is clicked while A is checked, before is A,
      // and a cancelled click checks A again; if none was checked, before is null and B is
      // unchecked.
      dom::TElement* before = nullptr;  // a radio button's group: the one checked until now
      if (radio)
        for (dom::TElement* other : RadioGroup(control))
          if (FState.Checked(*other)) before = other;
      FState.SetChecked(control, radio || !state.Checked);
      if (Clicked(control)) {
        Changed(control);
      } else if (!radio) {
        FState.SetChecked(control, !FState.Checked(control));
      } else {
        FState.SetChecked(before ? *before : control, before != nullptr);
      }
      break;
    }
    case TControlKind::Image:
      if (const layout::TBox* box = BoxOf(control)) {
        const layout::TRect content = box->ContentBox();
        // The point is kept relative to the content box and not below zero, before the click event
        // and before the request is built. The case then goes on as a submit button.
        state.ClickX = std::max(0.f, x - content.X), state.ClickY = std::max(0.f, y - content.Y);
      }
      [[fallthrough]];
    case TControlKind::Submit:
      if (Clicked(control) && form) return Submit(*form, &control);
      break;
    case TControlKind::Reset:
      // The order matters: the click first, then the reset event, and the form is reset only if
      // neither was cancelled. With no events object nothing can cancel it.
      if (Clicked(control) && form && (!FState.Events() || FState.Events()->Reset(*form))) FState.Reset(*form);
      break;
    default:
      Clicked(control);
      break;
  }
  return result;
}

// The request is only built here and handed back in Navigation; a cancelled submit event leaves
// that empty though the input still counts as handled.
TInputResult TFormInput::Submit(dom::TElement& form, dom::TElement* submitter) {
  TInputResult result;
  result.Handled = result.Repaint = true;
  if (FState.Events() && !FState.Events()->Submit(form, submitter)) return result;
  result.Navigation = Submission(FState, form, submitter, FResolve);
  return result;
}

bool TFormInput::Clicked(dom::TElement& control) {
  TFormEvents* events = FState.Events();
  return !events || events->Click(control);
}

// Input comes before change. Text fields do not come this way: Edited tells their input event
// alone.
void TFormInput::Changed(dom::TElement& control) {
  if (TFormEvents* events = FState.Events()) {
    events->Input(control);
    events->Change(control);
  }
}

// Enter in a field presses the form's default button, its first submit button; a form without
// one is submitted only when this is its one field that takes Enter.
TInputResult TFormInput::ImplicitSubmit(dom::TElement& field) {
  TInputResult result;
  result.Handled = true;
  dom::TElement* form = FormOf(field);
  if (!form) return result;
  const std::vector<dom::TElement*> controls = ControlsOf(*form);
  for (dom::TElement* control : controls) {
    const TControlKind kind = KindOf(*control);
    if (kind != TControlKind::Submit && kind != TControlKind::Image) continue;
    // The first submit button decides even when disabled: Enter then does nothing, and later
    // buttons are not tried.
    if (IsDisabled(*control)) return result;
    return Activate(*control, 0, 0);
  }
  // Text and password fields count, other controls do not. A search field beside a checkbox
  // submits on Enter; a name and a password without a button do not.
  const auto blocking = std::count_if(controls.begin(), controls.end(), [](dom::TElement* c) {
    return KindOf(*c) == TControlKind::Text || KindOf(*c) == TControlKind::Password;
  });
  return blocking > 1 ? result : Submit(*form, nullptr);
}

TInputResult TFormInput::KeyDown(unsigned key, TModifiers modifiers) {
  dom::TElement* focused = FState.Focused();
  TControlState* state = focused ? FState.Find(*focused) : nullptr;
  if (!state || IsDisabled(*focused)) return {};
  // Handled stays false so that the page goes on to move the focus; Repaint is set only if a list
  // was open.
  if (key == VK_TAB) {  // the page moves the focus; an open list closes
    TInputResult result;
    result.Repaint = std::exchange(state->Open, false);
    return result;
  }
  // Fields and selects come first because they give Space and Enter meanings of their own.
  if (IsTextField(state->Kind)) return FieldKey(*focused, *state, key, modifiers);
  if (state->Kind == TControlKind::Select) return SelectKey(*focused, *state, key, modifiers);
  if (key == VK_SPACE && (IsButton(state->Kind) || state->Kind == TControlKind::Checkbox ||
                          state->Kind == TControlKind::Radio)) {
    FPressed = focused;  // the click comes when the key is let go, once however long it is held
    state->Pressed = true;
    TInputResult result;
    result.Handled = result.Repaint = true;
    return result;
  }
  // Buttons act on Enter as it goes down, without waiting for the release as with Space. On a
  // checkbox or radio button Enter does not touch the check but tries to submit the form.
  if (key == VK_RETURN) return IsButton(state->Kind) ? Activate(*focused, 0, 0) : ImplicitSubmit(*focused);
  if (state->Kind == TControlKind::Radio) return RadioKey(*focused, key);
  return {};
}

TInputResult TFormInput::KeyUp(unsigned key) {
  dom::TElement* focused = FState.Focused();
  // If the focus moved while Space was held, the release falls on another control and clicks
  // nothing.
  if (key != VK_SPACE || !focused || FPressed != focused) return {};
  FPressed = nullptr;
  FState.Find(*focused)->Pressed = false;
  return Activate(*focused, 0, 0);
}

TInputResult TFormInput::FieldKey(dom::TElement& field, TControlState& state, unsigned key, TModifiers modifiers) {
  TTextEdit& edit = state.Edit;
  const bool area = state.Kind == TControlKind::TextArea;
  const bool secret = state.Kind == TControlKind::Password;
  const bool writable = !ReadOnly(field);
  const layout::TBox* box = BoxOf(field);
  switch (key) {
    case VK_LEFT:
    case VK_RIGHT:
      if (modifiers.Control)
        edit.MoveTo(secret ? (key == VK_LEFT ? 0 : edit.Text.size()) : edit.WordBoundary(key == VK_RIGHT), modifiers.Shift);
      else
        edit.MoveBy(key == VK_LEFT ? -1 : 1, modifiers.Shift);
      return Edited(field, state, false);
    case VK_HOME:
    case VK_END: {
      // Home and End go to the ends of the whole text, except in a laid out textarea without
      // Control, where they stay on the caret's line as wrapped.
      size_t to = key == VK_HOME ? 0 : edit.Text.size();
      if (area && !modifiers.Control && box) {
        const TFieldText text(*box, state, FMeasure);
        const TFieldText::TLine& line = text.Lines()[text.LineOf(edit.Caret)];
        to = key == VK_HOME ? line.Start : line.End;
      }
      edit.MoveTo(to, modifiers.Shift);
      return Edited(field, state, false);
    }
    case VK_UP:
    case VK_DOWN: {
      if (!area || !box) return {};
      const TFieldText text(*box, state, FMeasure);
      const size_t line = text.LineOf(edit.Caret);
      // From the first line Up goes to the start of the text, and from the last Down goes to its
      // end.
      if (key == VK_UP ? line == 0 : line + 1 >= text.Lines().size()) {
        edit.MoveTo(key == VK_UP ? 0 : edit.Text.size(), modifiers.Shift);
      } else {
        const TFieldText::TLine& to = text.Lines()[key == VK_UP ? line - 1 : line + 1];
        // The caret's present x is looked up on the neighbouring line. Passing that line's Top is
        // enough, since OffsetAt takes the last line whose Top is not below the point.
        edit.MoveTo(text.OffsetAt(text.XOf(edit.Caret), to.Top), modifiers.Shift);
      }
      return Edited(field, state, false);
    }
    case VK_BACK:
    case VK_DELETE:
      // A read-only field still answers the key as handled, so that the page does not act on it.
      if (!writable) return Edited(field, state, false);
      // Control selects up to the word boundary first, and the delete below then removes that
      // selection. A password goes to its end instead, since stopping at words would show where
      // they lie.
      if (modifiers.Control && !edit.HasSelection())  // a word at a time
        edit.MoveTo(secret ? (key == VK_BACK ? 0 : edit.Text.size()) : edit.WordBoundary(key == VK_DELETE), true);
      if (key == VK_BACK)
        edit.DeleteBackward();
      else
        edit.DeleteForward();
      return Edited(field, state, true);
    case VK_RETURN:
      if (!area) return ImplicitSubmit(field);
      // The line break counts as one character against the maxlength.
      if (writable) edit.Insert(Fitted(field, edit, L"\n"));
      return Edited(field, state, writable);
    default:
      break;
  }
  // Windows reports AltGr as Control with Alt, so those keys are left alone here to arrive as
  // typed characters.
  if (!modifiers.Control || modifiers.Alt) return {};
  switch (key) {
    case 'A':
      edit.SelectAll();
      return Edited(field, state, false);
    case 'C':
    case 'X':
      if (secret || !edit.HasSelection()) return Edited(field, state, false);  // a password is not copied
      FClipboard.SetText(edit.Selected());
      // Cutting from a read-only field comes down to copying.
      if (key == 'C' || !writable) return Edited(field, state, false);
      edit.Insert({});
      return Edited(field, state, true);
    case 'V':
      if (!writable) return Edited(field, state, false);
      // Breaks go before the length is measured. With a maxlength of 3, "a\r\nb" pasted into a
      // single-line field becomes "ab" and fits; cut first, it would leave only "a".
      edit.Insert(Fitted(field, edit, WithoutBreaks(state.Kind, FClipboard.Text())));
      return Edited(field, state, true);
    default:
      return {};
  }
}

// The common end of every field key; changed is false for caret moves and refused edits. The value
// is marked dirty before the scripts hear of it, and the scroll is worked out last, from a fresh
// box and fresh lines, because the edit and its handlers may have altered both.
TInputResult TFormInput::Edited(dom::TElement& field, TControlState& state, bool changed) {
  TInputResult result;
  result.Handled = result.Repaint = true;
  if (changed) state.DirtyValue = true;
  if (changed && FState.Events()) FState.Events()->Input(field);
  if (const layout::TBox* box = BoxOf(field)) TFieldText(*box, state, FMeasure).ScrollToCaret(state);
  return result;
}

TInputResult TFormInput::Character(wchar_t character) {
  dom::TElement* focused = FState.Focused();
  TControlState* state = focused ? FState.Find(*focused) : nullptr;
  TInputResult result;
  if (!state || IsDisabled(*focused) || KindOf(*focused) == TControlKind::Hidden) return result;
  result.Handled = true;  // a control takes the characters typed at it (Enter's and Space's too)
  if (state->Kind == TControlKind::Select && character > 0x20) return TypeAhead(*focused, *state, character);
  // Enter, Backspace and Control with a letter also arrive as control characters after KeyDown has
  // dealt with them; they are swallowed here so that they do not end up in the text.
  if (!IsTextField(state->Kind) || ReadOnly(*focused) || character < 0x20 || character == 0x7F) return result;
  const std::wstring typed = Fitted(*focused, state->Edit, std::wstring(1, character));
  // At the maxlength nothing is left to insert, and the scripts hear of no input.
  if (typed.empty()) return result;
  state->Edit.Insert(typed);
  return Edited(*focused, *state, true);
}

TInputResult TFormInput::Choose(dom::TElement& select, int index) {
  TInputResult result;
  result.Handled = result.Repaint = true;
  TControlState& state = *FState.Find(select);
  const std::vector<dom::TElement*> options = OptionsOf(select);
  if (index < 0 || index >= static_cast<int>(options.size()) || IsDisabled(*options[index])) return result;
  const std::vector<bool> before = Selection(FState, options);
  FState.SetSelectedIndex(select, index);
  if (Selection(FState, options) != before) Changed(select);
  state.Highlighted = index;
  const layout::TBox* box = IsListBox(select) ? BoxOf(select) : nullptr;
  if (box) {  // the list box scrolls to show the row chosen
    const float row = layout::ListRowHeight(FMeasure, *box->Style);
    // Whole rows in view: a height of 90 with rows of 20 gives 4, so choosing option 7 keeps
    // ScrollY between 4 and 7. At least one row is assumed, since std::clamp needs its lower bound
    // not to exceed the upper.
    const float rows = std::max(1.f, std::floor(box->ContentBox().Height / row));
    state.ScrollY = std::clamp(state.ScrollY, index - rows + 1, static_cast<float>(index));
  }
  return result;
}

// A letter typed at a select goes to the next option whose label starts with it.
TInputResult TFormInput::TypeAhead(dom::TElement& select, TControlState& state, wchar_t character) {
  const std::vector<dom::TElement*> options = OptionsOf(select);
  const int count = static_cast<int>(options.size());
  const int from = state.Open || IsListBox(select) ? state.Highlighted : FState.SelectedIndex(select);
  for (int step = 1; step <= count; ++step) {
    // The search wraps and tries the present option last: from 2 among 5 it goes 3, 4, 0, 1, 2.
    // With nothing selected it starts at 0. Typing a letter again thus walks through the options
    // sharing it.
    const int i = ((from < 0 ? -1 : from) + step) % count;
    const std::wstring label = OptionLabel(*options[i]);
    if (label.empty() || std::towlower(label[0]) != std::towlower(character) || IsDisabled(*options[i])) continue;
    // A closed select or a list box takes the option at once; an open list only moves its
    // highlight, to be confirmed or dropped later.
    if (!state.Open) return Choose(select, i);
    state.Highlighted = i;
    state.ScrollY = std::clamp(state.ScrollY, static_cast<float>(i - kDropDownRows + 1), static_cast<float>(i));
    break;
  }
  TInputResult result;
  result.Handled = result.Repaint = true;
  return result;
}

TInputResult TFormInput::SelectKey(dom::TElement& select, TControlState& state, unsigned key, TModifiers modifiers) {
  const std::vector<dom::TElement*> options = OptionsOf(select);
  const int last = static_cast<int>(options.size()) - 1;
  // In an open list or a list box the keys move from the highlighted row, in a closed drop-down
  // from the selected option.
  const int current = state.Open || IsListBox(select) ? state.Highlighted : FState.SelectedIndex(select);
  auto target = [&]() -> std::optional<int> {
    switch (key) {
      case VK_UP: return NextEnabled(options, current, -1);
      case VK_DOWN: return NextEnabled(options, current < 0 ? -1 : current, 1);
      case VK_HOME: return NextEnabled(options, -1, 1);
      case VK_END: return NextEnabled(options, last + 1, -1);
      default: return std::nullopt;
    }
  };
  TInputResult result;
  result.Handled = result.Repaint = true;
  // Tested before the plain arrows in both states, as Alt with Down would otherwise count as a
  // move to the next option.
  const bool toggle = (modifiers.Alt && (key == VK_UP || key == VK_DOWN)) || key == VK_F4;
  if (state.Open) {
    if (toggle || key == VK_RETURN) {
      state.Open = false;
      return Choose(select, state.Highlighted);
    }
    // Escape drops the highlight: the selection was not touched while the list was open.
    if (key == VK_ESCAPE) {
      state.Open = false;
      return result;
    }
    if (std::optional<int> to = target(); to && *to >= 0 && *to <= last) {
      state.Highlighted = *to;
      // The list scrolls to keep the highlighted row in view.
      state.ScrollY = std::clamp(state.ScrollY, static_cast<float>(*to - kDropDownRows + 1), static_cast<float>(*to));
    }
    return result;
  }
  if (!IsListBox(select) && (toggle || key == VK_SPACE)) {
    state.Open = !options.empty();
    state.Highlighted = FState.SelectedIndex(select);
    state.ScrollY = static_cast<float>(std::max(0, state.Highlighted - kDropDownRows + 1));
    return result;
  }
  if (key == VK_SPACE && select.HasAttribute(L"multiple") && current >= 0) {
    FState.SetSelected(*options[current], !FState.Selected(*options[current]));
    Changed(select);
    return result;
  }
  if (std::optional<int> to = target(); to && *to >= 0 && *to <= last) return Choose(select, *to);
  // An arrow, Home or End with nowhere to go is still handled, so the page does not scroll; other
  // keys are left to it.
  return key == VK_UP || key == VK_DOWN || key == VK_HOME || key == VK_END ? result : TInputResult{};
}

// Arrows move the check (and the focus) along the group, wrapping at its ends.
TInputResult TFormInput::RadioKey(dom::TElement& radio, unsigned key) {
  const int step = key == VK_UP || key == VK_LEFT ? -1 : key == VK_DOWN || key == VK_RIGHT ? 1 : 0;
  if (step == 0) return {};
  std::vector<dom::TElement*> group = RadioGroup(radio);
  // The radio button itself is kept whatever its state, so the find below succeeds and the group
  // is not empty. Disabled ones and those without a box are passed over.
  std::erase_if(group, [&](dom::TElement* e) { return e != &radio && (IsDisabled(*e) || FTree.BoxesOf(*e).empty()); });
  const auto at = std::find(group.begin(), group.end(), &radio);
  const size_t i = static_cast<size_t>(at - group.begin());
  // Adding the size first keeps a step back from the first button in range: in a group of 3, (0 +
  // 3 - 1) % 3 is 2, and a step on from the last gives (2 + 3 + 1) % 3, which is 0.
  dom::TElement* next = group[(i + group.size() + step) % group.size()];
  TInputResult result;
  result.Handled = result.Repaint = true;
  result.Focus = next;
  FState.SetFocus(next);
  FState.SetChecked(*next, true);
  Changed(*next);
  return result;
}

}  // namespace forms
