// What the document tree says about form controls: which kind of control an element is, the
// form it belongs to, whether it is disabled, the options of a select, the control a label
// stands for and the radio buttons of one group. Reads the tree only.
#pragma once
#include <string>
#include <vector>

#include "runtime/dom/Node.h"

namespace forms {

enum class TControlKind : unsigned char {
  None,       // not a form control
  Text,       // input type=text, search, email, url, tel, number and the unknown types
  Password,
  Checkbox,
  Radio,
  Submit,     // input type=submit, button type=submit (the default)
  Reset,      // input type=reset, button type=reset
  Button,     // input type=button, button type=button
  Hidden,
  Image,      // input type=image: a submit button drawn as its image
  Select,
  TextArea,
};

TControlKind KindOf(const dom::TElement& element);
bool IsTextField(TControlKind kind);  // edited as text: text, password, textarea
bool IsButton(TControlKind kind);     // pressed: submit, reset, button, image
// A drop-down select shows one option; one with multiple or a size over 1 is a list box.
bool IsListBox(const dom::TElement& select);

// The form the control belongs to: the one its form attribute names, else its nearest form ancestor.
dom::TElement* FormOf(const dom::TElement& control);
// Disabled by its own attribute, its optgroup's (options), or a disabled fieldset around it
// outside that fieldset's first legend.
bool IsDisabled(const dom::TElement& element);
// The option elements of a select (its own and those of its optgroups), in tree order.
std::vector<dom::TElement*> OptionsOf(const dom::TElement& select);
// The select an option belongs to, or null.
dom::TElement* SelectOf(const dom::TElement& option);
// An option's value attribute, else its text with white space collapsed.
std::wstring OptionValue(const dom::TElement& option);
std::wstring OptionLabel(const dom::TElement& option);
// The control a label is for: the element its for attribute names, else the first control inside it.
dom::TElement* LabeledControl(const dom::TElement& label);
// The radio buttons in radio's group: the same name, the same form (or none), in tree order.
std::vector<dom::TElement*> RadioGroup(const dom::TElement& radio);
// The controls of a form, in tree order.
std::vector<dom::TElement*> ControlsOf(const dom::TElement& form);

}  // namespace forms
