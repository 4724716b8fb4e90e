// What the reader's mouse and keys do to a page's form controls: typing and editing in text
// fields with the caret and a selection (Shift+arrows, a mouse drag, Ctrl+A, copy, cut and
// paste), checking boxes and radio buttons, choosing in selects (an open drop-down list drawn
// by the page, keyboard Up/Down/Enter/Escape, Alt+Down), pressing buttons, labels standing in
// for their controls, and Enter in a field submitting its form. Points are in page coordinates;
// the page's own handling (focus, links, selection of page text) asks here first and does
// nothing more with an event answered as handled.
#pragma once
#include <optional>
#include <string>

#include "runtime/forms/DropDown.h"
#include "runtime/forms/FormState.h"
#include "runtime/forms/Submission.h"
#include "runtime/layout/Layout.h"

namespace forms {

// The clipboard's text, for copy and paste inside fields.
class TClipboard {
public:
  virtual ~TClipboard() = default;
  virtual std::wstring Text() = 0;
  virtual void SetText(const std::wstring& text) = 0;
};

struct TModifiers {
  bool Shift = false, Control = false, Alt = false;
};

struct TInputResult {
  bool Handled = false;                    // the event was the controls'
  bool Repaint = false;                    // what a control shows changed
  dom::TElement* Focus = nullptr;          // the focus moved here (the form state's focus is set)
  std::optional<TFormRequest> Navigation;  // a form was submitted: send it through before-browse
};

class TFormInput {
public:
  // Uses the tree as laid out now, and the measure it was laid out with.
  TFormInput(TFormState& state, const layout::TLayoutTree& tree, layout::TTextMeasure& measure, TClipboard& clipboard,
             TResolve resolve);

  // target: the deepest element under the point (null: none); focus: false when the page's
  // mousedown listeners cancelled the press, which keeps the focus where it was.
  TInputResult MouseDown(const dom::TElement* target, float x, float y, TModifiers modifiers, bool focus);
  // The second press of a double click: a field selects the word there.
  TInputResult DoubleClick(const dom::TElement* target, float x, float y, bool focus);
  // With the button held: a drag selecting text in the field it started in.
  TInputResult MouseMove(float x, float y);
  TInputResult MouseUp(const dom::TElement* target, float x, float y);
  // A key pressed and let go with the focus on a control (virtual-key codes), and the
  // characters typed. Space presses a button or box while held and clicks it when let go.
  TInputResult KeyDown(unsigned key, TModifiers modifiers);
  TInputResult KeyUp(unsigned key);
  TInputResult Character(wchar_t character);

private:
  // The control an event on target is for: the control itself or one it lies in, or a
  // label's control (label: that label, else null).
  dom::TElement* ControlFor(const dom::TElement* target, dom::TElement*& label) const;
  const layout::TBox* BoxOf(const dom::TElement& element) const;
  TInputResult Activate(dom::TElement& control, float x, float y);
  TInputResult LabelClicked(dom::TElement& label, dom::TElement& control);
  TInputResult Submit(dom::TElement& form, dom::TElement* submitter);
  TInputResult ImplicitSubmit(dom::TElement& field);
  TInputResult FieldKey(dom::TElement& field, TControlState& state, unsigned key, TModifiers modifiers);
  TInputResult SelectKey(dom::TElement& select, TControlState& state, unsigned key, TModifiers modifiers);
  TInputResult RadioKey(dom::TElement& radio, unsigned key);
  TInputResult Choose(dom::TElement& select, int index);
  TInputResult TypeAhead(dom::TElement& select, TControlState& state, wchar_t character);
  TInputResult Edited(dom::TElement& field, TControlState& state, bool changed);
  // Tells the page's scripts of the reader's click on control; false when they cancelled it.
  bool Clicked(dom::TElement& control);
  // Tells the page's scripts that the reader changed a box or a select.
  void Changed(dom::TElement& control);

  TFormState& FState;
  const layout::TLayoutTree& FTree;
  layout::TTextMeasure& FMeasure;
  TClipboard& FClipboard;
  TResolve FResolve;
  dom::TElement* FDragField = nullptr;   // the field a mouse drag selects in
  dom::TElement* FPressed = nullptr;     // the button or box the mouse or the space bar went down on
  dom::TElement* FClicked = nullptr;     // the control or label the mouse went down on: a click if it comes up there
};

}  // namespace forms
