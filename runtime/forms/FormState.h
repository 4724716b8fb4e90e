// The state of a document's form controls: values, checkedness, the selectedness of options,
// the caret and selection inside fields, the dirty flags that stop the markup's defaults from
// overriding what the reader or a script set, and which control has the focus. One place for
// all of it, kept per document and reached from the element, so that the input handler, the
// painter and scripts read and change the same state. Keeps the elements' checked, disabled and
// focus state bits in step, so that :checked, :disabled and :focus see it. One thread: the document's.
#pragma once
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/dom/Node.h"
#include "runtime/forms/Controls.h"
#include "runtime/forms/FormEvents.h"
#include "runtime/forms/TextEdit.h"

namespace forms {

struct TControlState {
  TControlKind Kind = TControlKind::None;  // None for an option
  TTextEdit Edit;            // text fields: the value, the caret and the selection
  bool DirtyValue = false;   // the value was changed: the value attribute no longer sets it
  bool Checked = false;      // checkbox and radio; for an option, its selectedness
  bool DirtyChecked = false;
  float ScrollX = 0, ScrollY = 0;  // text fields: how far their text is scrolled
  bool Open = false;         // a drop-down select showing its list
  int Highlighted = -1;      // a select: the option the keyboard is on in the list
  bool Pressed = false;      // a button or box held down by the mouse or the space bar
  float ClickX = 0, ClickY = 0;  // input type=image: where it was clicked, from its top left
  std::wstring FocusValue;   // a text field's value when it took the focus: changed when it leaves
  std::vector<dom::TElement*> Options;  // a select: its options when their selection last settled
};

class TFormState {
public:
  // Reads every control's initial state from the document as parsed.
  explicit TFormState(dom::TDocument& document);
  TFormState(const TFormState&) = delete;
  TFormState& operator=(const TFormState&) = delete;

  dom::TDocument& Document() const { return FDocument; }
  // Reads the initial state of every control of the tree that has none yet: those parsed or
  // put in the tree since, so that :checked and :disabled see them before they are shown.
  void ReadTree();
  // The state of a control or option; made from its attributes the first time for one added
  // later. Null for any other element.
  TControlState* Find(const dom::TElement& element);

  // What scripts read and set. The value of a text field (a textarea's with its line breaks as
  // "\n"), of a select (its first selected option's), of a checkbox or radio (its value
  // attribute, else "on"), of a button (its value attribute).
  std::wstring Value(const dom::TElement& control);
  // Sets a text field's value (line breaks taken out of single-line fields) and marks it
  // dirty, not changed when it loses the focus; for a select, selects the first option with
  // that value.
  void SetValue(dom::TElement& control, std::wstring value);
  bool Checked(const dom::TElement& control);
  // Checking a radio button unchecks the others of its group.
  void SetChecked(dom::TElement& control, bool checked);
  // The first selected option of a select, -1 for none; when options came or went since they
  // last settled, they settle first (a drop-down has one selected, the last of several).
  int SelectedIndex(const dom::TElement& select);
  // Selects that option alone (-1: none).
  void SetSelectedIndex(dom::TElement& select, int index);
  bool Selected(const dom::TElement& option);
  void SetSelected(dom::TElement& option, bool selected);

  // Every control of form back to its default: value and checkedness from the attributes,
  // the options' selectedness from their selected attributes; dirty flags cleared.
  void Reset(dom::TElement& form);
  // An attribute changed (by a script): defaults that nobody overrode follow it.
  void AttributeChanged(dom::TElement& element, std::wstring_view name);

  // The element with the page's focus: a control, a link, or another element a script focused.
  dom::TElement* Focused() const { return FFocused; }
  // Moves the focus state bit (null: nobody); a field left with another value than it had
  // when it took the focus is changed, and then the events hear of the move.
  void SetFocus(dom::TElement* element);

  // Who is told of the reader's changes (the page's scripts); null for nobody.
  void SetEvents(TFormEvents* events) { FEvents = events; }
  TFormEvents* Events() const { return FEvents; }

private:
  TControlState& Make(dom::TElement& element);
  void Default(dom::TElement& element, TControlState& state);
  // The selectedness setting algorithm: a drop-down select has one option selected, the last
  // of several, the first enabled one when none is.
  void SettleSelection(dom::TElement& select, dom::TElement* keep);
  void SetCheckedBit(dom::TElement& element, TControlState& state, bool checked);

  dom::TDocument& FDocument;
  std::unordered_map<const dom::TElement*, TControlState> FStates;
  dom::TElement* FFocused = nullptr;
  TFormEvents* FEvents = nullptr;
};

}  // namespace forms
