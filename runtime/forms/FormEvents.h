// What a page's scripts hear of the reader's work in its forms, as the DOM's click, input,
// change, submit and reset events (each cancellable one is told before its default action),
// and of every move of the page's focus, as focus and blur events.
#pragma once
#include "runtime/dom/Node.h"

namespace forms {

class TFormEvents {
public:
  virtual ~TFormEvents() = default;
  // The reader clicked a box, a radio button or a button (by the mouse or a key), a box's or a
  // radio button's check already moved; false when a handler cancelled it, which undoes that.
  virtual bool Click(dom::TElement& control) = 0;
  // The reader changed a control's value, checkedness or selection.
  virtual void Input(dom::TElement& control) = 0;
  // ... and committed it: at once for boxes and selects, when a field loses the focus.
  virtual void Change(dom::TElement& control) = 0;
  // A form is about to be submitted or reset by the reader; false when a handler cancelled it.
  virtual bool Submit(dom::TElement& form, dom::TElement* submitter) = 0;
  virtual bool Reset(dom::TElement& form) = 0;
  // The focus moved from left to taken (either null: nobody), by the reader or by a script.
  virtual void FocusMoved(dom::TElement* left, dom::TElement* taken) = 0;
};

}  // namespace forms
