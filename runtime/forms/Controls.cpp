/*
 * Answers questions about form controls from the element tree alone and keeps no state, so every
 * call walks the tree again. KindOf sorts elements into kinds and FormOf settles ownership;
 * RadioGroup and ControlsOf combine the two over the whole document, because a form attribute can
 * tie a control to a form that does not contain it. The option helpers look only at a select's
 * children and the children of its optgroups.
 */
#include "runtime/forms/Controls.h"

#include <cwctype>

#include "runtime/layout/ControlSizes.h"

namespace forms {

namespace {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

std::wstring AttributeOr(const dom::TElement& element, std::wstring_view name, std::wstring fallback) {
  const std::wstring* value = element.Attribute(name);
  return value ? *value : fallback;
}

// A hidden input is the one kind of input a label cannot stand for.
bool Labelable(const dom::TElement& e) {
  if (e.IsHtml(L"input")) return KindOf(e) != TControlKind::Hidden;
  return e.IsHtml(L"button") || e.IsHtml(L"select") || e.IsHtml(L"textarea") || e.IsHtml(L"meter") ||
         e.IsHtml(L"output") || e.IsHtml(L"progress");
}

// Visits the elements below root in tree order, not root itself. There is no early stop, so
// callers that want the first match test their own found pointer. The next node is read from n
// after visit returns, so visit must leave n in its place in the tree.
template <typename TVisit>
void ForEachElement(const dom::TNode& root, TVisit visit) {
  for (const dom::TNode* n = root.FirstChild(); n; n = n->NextInTree(&root))
    if (n->IsElement()) visit(*const_cast<dom::TElement*>(static_cast<const dom::TElement*>(n)));
}

// The first element with that id in the document, or null.
dom::TElement* ElementById(const dom::TDocument& document, const std::wstring& id) {
  dom::TElement* found = nullptr;
  ForEachElement(document, [&](dom::TElement& e) {
    // Where ids are duplicated, the first in tree order wins.
    if (!found && e.Id() == id) found = &e;
  });
  return found;
}

}  // namespace

TControlKind KindOf(const dom::TElement& element) {
  if (element.IsHtml(L"select")) return TControlKind::Select;
  if (element.IsHtml(L"textarea")) return TControlKind::TextArea;
  if (element.IsHtml(L"button")) {
    const std::wstring type = AttributeOr(element, L"type", L"");
    if (EqualsIgnoringCase(type, L"reset")) return TControlKind::Reset;
    if (EqualsIgnoringCase(type, L"button")) return TControlKind::Button;
    // A missing or unknown type matches neither name above, so a plain button submits.
    return TControlKind::Submit;
  }
  if (!element.IsHtml(L"input")) return TControlKind::None;
  const std::wstring type = AttributeOr(element, L"type", L"");
  static const struct {
    const wchar_t* Name;
    TControlKind Kind;
  } kTypes[] = {
      {L"password", TControlKind::Password}, {L"checkbox", TControlKind::Checkbox}, {L"radio", TControlKind::Radio},
      {L"submit", TControlKind::Submit},     {L"reset", TControlKind::Reset},       {L"button", TControlKind::Button},
      {L"hidden", TControlKind::Hidden},     {L"image", TControlKind::Image},
  };
  // Whatever the table does not list, including a missing type, falls through to Text:
  // type="CheckBox" gives Checkbox, type="email" gives Text.
  for (const auto& t : kTypes)
    if (EqualsIgnoringCase(type, t.Name)) return t.Kind;
  return TControlKind::Text;
}

bool IsTextField(TControlKind kind) {
  return kind == TControlKind::Text || kind == TControlKind::Password || kind == TControlKind::TextArea;
}

bool IsButton(TControlKind kind) {
  return kind == TControlKind::Submit || kind == TControlKind::Reset || kind == TControlKind::Button ||
         kind == TControlKind::Image;
}

bool IsListBox(const dom::TElement& select) { return layout::ListBoxRows(select) > 0; }

dom::TElement* FormOf(const dom::TElement& control) {
  // A form attribute decides alone: if it names nothing, or an element that is not a form, the
  // control has no form, even inside one.
  if (const std::wstring* id = control.Attribute(L"form")) {
    dom::TElement* named = ElementById(control.Document(), *id);
    return named && named->IsHtml(L"form") ? named : nullptr;
  }
  for (dom::TElement* a = control.ParentElement(); a; a = a->ParentElement())
    if (a->IsHtml(L"form")) return a;
  return nullptr;
}

bool IsDisabled(const dom::TElement& e) {
  if (e.HasAttribute(L"disabled")) return true;
  const dom::TElement* parent = e.ParentElement();
  // An option answers here, before the fieldset walk; a disabled select or fieldset around it is
  // not reported.
  if (e.IsHtml(L"option")) return parent && parent->IsHtml(L"optgroup") && parent->HasAttribute(L"disabled");
  for (const dom::TElement* a = parent; a; a = a->ParentElement()) {
    if (!a->IsHtml(L"fieldset") || !a->HasAttribute(L"disabled")) continue;
    // Only the fieldset's first legend child exempts its contents: a control in a second legend is
    // disabled. An exempt control still goes on to the outer fieldsets, any of which may disable
    // it.
    const dom::TElement* legend = a->FirstElementChild();
    while (legend && !legend->IsHtml(L"legend")) legend = legend->NextElementSibling();
    if (!legend || !legend->Contains(e)) return true;
  }
  return false;
}

std::vector<dom::TElement*> OptionsOf(const dom::TElement& select) {
  std::vector<dom::TElement*> options;
  for (dom::TElement* child = select.FirstElementChild(); child; child = child->NextElementSibling()) {
    if (child->IsHtml(L"option")) options.push_back(child);
    if (!child->IsHtml(L"optgroup")) continue;
    for (dom::TElement* o = child->FirstElementChild(); o; o = o->NextElementSibling())
      if (o->IsHtml(L"option")) options.push_back(o);
  }
  return options;
}

dom::TElement* SelectOf(const dom::TElement& option) {
  dom::TElement* parent = option.ParentElement();
  // Steps over one optgroup at most, matching the depth OptionsOf searches.
  if (parent && parent->IsHtml(L"optgroup")) parent = parent->ParentElement();
  return parent && parent->IsHtml(L"select") ? parent : nullptr;
}

std::wstring OptionValue(const dom::TElement& option) {
  // A value attribute that is present but empty counts as the value; OptionLabel, by contrast,
  // treats an empty label as missing and uses the text.
  if (const std::wstring* value = option.Attribute(L"value")) return *value;
  return dom::StripAndCollapseWhitespace(option.TextContent());
}

std::wstring OptionLabel(const dom::TElement& option) {
  if (const std::wstring* label = option.Attribute(L"label"); label && !label->empty()) return *label;
  return dom::StripAndCollapseWhitespace(option.TextContent());
}

dom::TElement* LabeledControl(const dom::TElement& label) {
  // Once there is a for attribute, a wrong id gives null and the controls inside the label are not
  // tried.
  if (const std::wstring* id = label.Attribute(L"for")) {
    dom::TElement* named = ElementById(label.Document(), *id);
    return named && Labelable(*named) ? named : nullptr;
  }
  dom::TElement* found = nullptr;
  ForEachElement(label, [&](dom::TElement& e) {
    if (!found && Labelable(e)) found = &e;
  });
  return found;
}

std::vector<dom::TElement*> RadioGroup(const dom::TElement& radio) {
  const std::wstring* name = radio.Attribute(L"name");
  // A radio without a name forms a group of its own, so it is never joined with other nameless
  // ones.
  if (!name || name->empty()) return {const_cast<dom::TElement*>(&radio)};
  const dom::TElement* form = FormOf(radio);
  std::vector<dom::TElement*> group;
  ForEachElement(radio.Document(), [&](dom::TElement& e) {
    // Forms are compared by pointer, so radios without a form (null) match each other. Names must
    // match exactly, including case.
    if (KindOf(e) != TControlKind::Radio || FormOf(e) != form) return;
    if (const std::wstring* other = e.Attribute(L"name"); other && *other == *name) group.push_back(&e);
  });
  return group;
}

std::vector<dom::TElement*> ControlsOf(const dom::TElement& form) {
  std::vector<dom::TElement*> controls;
  ForEachElement(form.Document(), [&](dom::TElement& e) {
    // Takes in buttons and hidden inputs too, and leaves out a control inside this form whose form
    // attribute points elsewhere.
    if (KindOf(e) != TControlKind::None && FormOf(e) == &form) controls.push_back(&e);
  });
  return controls;
}

}  // namespace forms
