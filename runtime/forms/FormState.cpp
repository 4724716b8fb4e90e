/*
 * Keeps one TControlState per control or option in FStates, made by Find on first use and filled
 * from the markup by Default. Setters then change it and raise the dirty flags, which
 * AttributeChanged checks before it lets an attribute through, and Reset goes back through
 * Default. Checkedness is written by SetCheckedBit, so that the flag and the element's state bit
 * change together, and SettleSelection restores the one-choice rule of a select after its options
 * change. SetFocus compares a field's text on entry and on leaving to tell the events of a change.
 */
#include "runtime/forms/FormState.h"

#include <utility>

namespace forms {

namespace {

// Single-line fields hold no line breaks; a textarea holds them as "\n" alone.
std::wstring Sanitized(TControlKind kind, std::wstring_view value) {
  // A CR followed by LF is dropped, as the LF then stands for the break: "a\r\nb" becomes "a\nb"
  // in a textarea and "ab" elsewhere. A lone CR in a textarea becomes "\n".
  std::wstring out;
  for (size_t i = 0; i < value.size(); ++i) {
    const wchar_t c = value[i];
    if (c != L'\r' && c != L'\n') {
      out += c;
    } else if (kind == TControlKind::TextArea && !(c == L'\r' && i + 1 < value.size() && value[i + 1] == L'\n')) {
      out += L'\n';
    }
  }
  return out;
}

// A textarea's default is its text content; other fields take their value attribute, and empty
// text without one.
std::wstring DefaultValue(dom::TElement& element, TControlKind kind) {
  if (kind == TControlKind::TextArea) return Sanitized(kind, element.TextContent());
  const std::wstring* value = element.Attribute(L"value");
  return value ? Sanitized(kind, *value) : std::wstring();
}

}  // namespace

TFormState::TFormState(dom::TDocument& document) : FDocument(document) { ReadTree(); }

// Find is called for its side effect of making the state. Elements that have one keep it, so
// repeated calls lose no edits.
void TFormState::ReadTree() {
  for (dom::TNode* n = FDocument.FirstChild(); n; n = n->NextInTree(&FDocument))
    if (n->IsElement()) Find(*static_cast<dom::TElement*>(n));
}

// The pointer stays good while further states are made, since an unordered_map doesn't move its
// elements when it grows. Default relies on this when it makes the states of a select's options
// while holding the select's own.
TControlState* TFormState::Find(const dom::TElement& element) {
  if (auto found = FStates.find(&element); found != FStates.end()) return &found->second;
  if (KindOf(element) == TControlKind::None && !element.IsHtml(L"option")) return nullptr;
  return &Make(const_cast<dom::TElement&>(element));
}

TControlState& TFormState::Make(dom::TElement& element) {
  // The entry exists before Default runs, so SettleSelection, which looks the select up again,
  // finds it instead of making it a second time without end.
  TControlState& state = FStates[&element];
  state.Kind = KindOf(element);
  element.SetState(dom::StateDisabled, IsDisabled(element));
  Default(element, state);
  return state;
}

// Expects Kind to be set, as it decides which defaults are read.
void TFormState::Default(dom::TElement& element, TControlState& state) {
  state.DirtyValue = state.DirtyChecked = false;
  state.ScrollX = state.ScrollY = 0;
  if (IsTextField(state.Kind)) {
    state.Edit.Set(DefaultValue(element, state.Kind));
    state.Edit.MoveTo(0, false);
  }
  if (state.Kind == TControlKind::Checkbox || state.Kind == TControlKind::Radio) {
    SetCheckedBit(element, state, element.HasAttribute(L"checked"));
  } else if (element.IsHtml(L"option")) {
    SetCheckedBit(element, state, element.HasAttribute(L"selected"));  // its select settles the rest
  } else if (state.Kind == TControlKind::Select) {
    // The options go back to their own attributes first, then the select settles them. An option
    // reached here already has its state when ReadTree comes to it, so the settled choice isn't
    // overwritten.
    for (dom::TElement* option : OptionsOf(element))
      if (TControlState* s = Find(*option)) Default(*option, *s);
    SettleSelection(element, nullptr);
  }
}

void TFormState::SetCheckedBit(dom::TElement& element, TControlState& state, bool checked) {
  state.Checked = checked;
  element.SetState(dom::StateChecked, checked);
  if (!checked || state.Kind != TControlKind::Radio) return;
  // Looks in FStates directly, because Find would make missing states and run their defaults in
  // the middle of this change. A radio without a state unchecks the others when it is made
  // checked, so of several marked checked, the one read last stays on.
  for (dom::TElement* other : RadioGroup(element))
    if (other != &element)
      if (auto found = FStates.find(other); found != FStates.end() && found->second.Checked) {
        found->second.Checked = false;
        other->SetState(dom::StateChecked, false);
      }
}

// An option passed as keep wins over the others; with null the choice is worked out from what is
// checked.
void TFormState::SettleSelection(dom::TElement& select, dom::TElement* keep) {
  const std::vector<dom::TElement*> options = OptionsOf(select);
  // Recorded for multiple selects too, before the early return, or SelectedIndex would settle them
  // on each call.
  if (TControlState* state = Find(select)) state->Options = options;
  const bool single = !select.HasAttribute(L"multiple");
  dom::TElement* chosen = keep;
  if (single && !chosen) {
    // No break, so with the first and third options checked the third is chosen.
    for (dom::TElement* o : options)
      if (TControlState* s = Find(*o); s && s->Checked) chosen = o;  // the last selected one
    // A list box may have nothing selected. A drop-down whose options are all disabled ends up
    // with nothing selected as well.
    if (!chosen && !IsListBox(select))
      for (dom::TElement* o : options)
        if (!IsDisabled(*o)) {
          chosen = o;
          break;
        }
  }
  if (!single) return;
  for (dom::TElement* o : options)
    if (TControlState* s = Find(*o)) SetCheckedBit(*o, *s, o == chosen);
}

std::wstring TFormState::Value(const dom::TElement& control) {
  TControlState* state = Find(control);
  if (!state) return {};
  if (IsTextField(state->Kind)) return state->Edit.Text;
  if (state->Kind == TControlKind::Select) {
    const int index = SelectedIndex(control);
    return index < 0 ? std::wstring() : OptionValue(*OptionsOf(control)[index]);
  }
  if (control.IsHtml(L"option")) return OptionValue(control);
  // An attribute that is present but empty counts: such a checkbox has the value "", not "on".
  const std::wstring* value = control.Attribute(L"value");
  if (value) return *value;
  return state->Kind == TControlKind::Checkbox || state->Kind == TControlKind::Radio ? L"on" : L"";
}

void TFormState::SetValue(dom::TElement& control, std::wstring value) {
  TControlState* state = Find(control);
  if (!state) return;
  if (IsTextField(state->Kind)) {
    std::wstring sanitized = Sanitized(state->Kind, value);
    // Equal text isn't set again, which leaves the caret and selection where they were. The field
    // still becomes dirty.
    if (sanitized != state->Edit.Text) state->Edit.Set(std::move(sanitized));
    state->DirtyValue = true;
    if (&control == FFocused) state->FocusValue = state->Edit.Text;  // a script's value is no change of the reader's
  } else if (state->Kind == TControlKind::Select) {
    const std::vector<dom::TElement*> options = OptionsOf(control);
    // Stays -1 when no option has the value, and then all options are deselected.
    int index = -1;
    for (size_t i = 0; i < options.size() && index < 0; ++i)
      if (OptionValue(*options[i]) == value) index = static_cast<int>(i);
    SetSelectedIndex(control, index);
  } else if (state->Kind != TControlKind::None) {
    control.SetAttribute(L"value", std::move(value));  // the value of the other inputs is their attribute
  }
}

bool TFormState::Checked(const dom::TElement& control) {
  TControlState* state = Find(control);
  return state && state->Checked;
}

void TFormState::SetChecked(dom::TElement& control, bool checked) {
  TControlState* state = Find(control);
  if (!state || (state->Kind != TControlKind::Checkbox && state->Kind != TControlKind::Radio)) return;
  state->DirtyChecked = true;
  SetCheckedBit(control, *state, checked);
}

int TFormState::SelectedIndex(const dom::TElement& select) {
  const std::vector<dom::TElement*> options = OptionsOf(select);
  // Compares the list with the one recorded at the last settling, so added, removed or reordered
  // options are noticed.
  if (TControlState* state = Find(select); state && state->Kind == TControlKind::Select && state->Options != options)
    SettleSelection(const_cast<dom::TElement&>(select), nullptr);
  for (size_t i = 0; i < options.size(); ++i)
    if (Selected(*options[i])) return static_cast<int>(i);
  return -1;
}

// Doesn't settle afterwards: that would give a drop-down its first enabled option back when the
// caller passed -1.
void TFormState::SetSelectedIndex(dom::TElement& select, int index) {
  const std::vector<dom::TElement*> options = OptionsOf(select);
  for (size_t i = 0; i < options.size(); ++i)
    if (TControlState* s = Find(*options[i])) {
      s->DirtyChecked = true;
      SetCheckedBit(*options[i], *s, static_cast<int>(i) == index);
    }
}

bool TFormState::Selected(const dom::TElement& option) {
  TControlState* state = option.IsHtml(L"option") ? Find(option) : nullptr;
  return state && state->Checked;
}

void TFormState::SetSelected(dom::TElement& option, bool selected) {
  TControlState* state = option.IsHtml(L"option") ? Find(option) : nullptr;
  if (!state) return;
  state->DirtyChecked = true;
  SetCheckedBit(option, *state, selected);
  // Selecting an option makes it win even over a later one still checked. Deselecting the only one
  // in a drop-down falls back to the first enabled option, which may be the same one.
  if (dom::TElement* select = SelectOf(option)) SettleSelection(*select, selected ? &option : nullptr);
}

void TFormState::Reset(dom::TElement& form) {
  for (dom::TElement* control : ControlsOf(form)) {
    TControlState* state = Find(*control);
    if (state) Default(*control, *state);
  }
}

// Reads the attributes from the element itself, so it must be called once they hold their new
// values.
void TFormState::AttributeChanged(dom::TElement& element, std::wstring_view name) {
  TControlState* state = Find(element);
  if (!state) return;
  if (name == L"disabled") element.SetState(dom::StateDisabled, IsDisabled(element));
  if (name == L"type" && KindOf(element) != state->Kind) {  // another kind of control now
    // A value typed or set keeps on as the attribute of a kind whose value that is.
    const bool edited = IsTextField(state->Kind) && state->DirtyValue && !state->Edit.Text.empty();
    state->Kind = KindOf(element);
    // Must come before Default, which clears the dirty flag and starts over from the attributes.
    if (edited && !IsTextField(state->Kind)) element.SetAttribute(L"value", state->Edit.Text);
    Default(element, *state);
  }
  if (name == L"value" && IsTextField(state->Kind) && !state->DirtyValue) state->Edit.Set(DefaultValue(element, state->Kind));
  // Options have Kind None and are kept out here: their checkedness follows the selected attribute
  // below.
  if (name == L"checked" && !state->DirtyChecked && state->Kind != TControlKind::None)
    SetCheckedBit(element, *state, element.HasAttribute(L"checked"));
  if (name == L"selected" && !state->DirtyChecked && element.IsHtml(L"option")) {
    SetCheckedBit(element, *state, element.HasAttribute(L"selected"));
    if (dom::TElement* select = SelectOf(element)) SettleSelection(*select, state->Checked ? &element : nullptr);
  }
}

void TFormState::SetFocus(dom::TElement* element) {
  if (element == FFocused) return;
  // The focus is switched before any event goes out, so a handler that asks Focused gets the new
  // element.
  dom::TElement* left = std::exchange(FFocused, element);
  if (left) {
    left->SetState(dom::StateFocus, false);
    if (TControlState* s = Find(*left)) {
      s->Open = s->Pressed = false;
      // A field that took the focus with "ab" and leaves with "abc" is reported; one typed in and
      // put back to "ab" isn't. The report comes before FocusMoved.
      if (FEvents && IsTextField(s->Kind) && s->Edit.Text != s->FocusValue) FEvents->Change(*left);
    }
  }
  if (element) {
    element->SetState(dom::StateFocus, true);
    if (TControlState* s = Find(*element); s && IsTextField(s->Kind)) s->FocusValue = s->Edit.Text;
  }
  if (FEvents) FEvents->FocusMoved(left, element);
}

}  // namespace forms
