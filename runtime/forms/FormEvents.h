// What a page's scripts hear of the reader's work in its forms, as the DOM's input, change,
// submit and reset events: each is told before its default action, which a handler may cancel.
#pragma once
#include "runtime/dom/Node.h"

namespace forms {

class TFormEvents {
public:
  virtual ~TFormEvents() = default;
  // The reader changed a control's value, checkedness or selection.
  virtual void Input(dom::TElement& control) = 0;
  // ... and committed it: at once for boxes and selects, when a field loses the focus.
  virtual void Change(dom::TElement& control) = 0;
  // A form is about to be submitted or reset by the reader; false when a handler cancelled it.
  virtual bool Submit(dom::TElement& form, dom::TElement* submitter) = 0;
  virtual bool Reset(dom::TElement& form) = 0;
};

}  // namespace forms
