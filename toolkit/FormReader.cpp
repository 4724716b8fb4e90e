/*
 * Builds a form's controls from its text resource, line by line. Read keeps a stack of the open
 * objects: an object line creates a control inside the top one and pushes it, a property line sets
 * a value on the top one, and end pops it. Values travel as a Value, a view of the text with its
 * line number, so that a failed conversion throws an Exception naming the line. A property is
 * offered to the common setter first, then to the one for panels or edits; a setter returns false
 * just for a name it does not know.
 */
#include "toolkit/FormReader.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/Exception.h"
#include "toolkit/Forms.h"
#include "toolkit/SysUtils.h"

namespace {

// The cast matters for UTF-8: where char is signed, bytes from 0x80 up are negative and would be
// cut off as if they were blanks.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  return text;
}

// Raw points into the text given to Read and is valid only as long as that text is.
struct Value {
  std::string_view Raw;
  int Line;

  [[noreturn]] void Fail(const std::wstring& what) const {
    throw Exception(L"Form resource line " + std::to_wstring(Line) + L": " + what);
  }
  int Integer() const {
    std::string text(Raw);
    char* end = nullptr;
    // A leading $ marks hexadecimal: $FF gives 255, while -11 is read as decimal.
    const long value = text.starts_with('$') ? std::strtol(text.c_str() + 1, &end, 16)
                                             : std::strtol(text.c_str(), &end, 10);
    // The number has to fill the whole value, so 12px is refused. Empty text needs its own test,
    // because strtol stops at its terminator just as after a good number.
    if (text.empty() || *end != '\0') Fail(L"not a number: " + Utf8ToWide(Raw));
    return static_cast<int>(value);
  }
  bool Boolean() const {
    if (Raw == "True") return true;
    if (Raw == "False") return false;
    Fail(L"not True or False: " + Utf8ToWide(Raw));
  }
  // 'text' with '' for a quote.
  std::wstring Text() const {
    // The length test keeps a single quote character from counting as both the opening and the
    // closing one.
    if (Raw.size() < 2 || Raw.front() != '\'' || Raw.back() != '\'') Fail(L"not a quoted text");
    std::string text;
    // Runs between the outer quotes and steps over the second quote of a pair, so 'it''s' becomes
    // it's. The bytes are converted only at the end, so a character of several bytes is not split.
    for (size_t i = 1; i + 1 < Raw.size(); ++i) {
      text += Raw[i];
      if (Raw[i] == '\'') ++i;
    }
    return Utf8ToWide(text);
  }
  TColor Color() const {
    struct Named {
      std::string_view Name;
      TColor Value;
    };
    static constexpr Named names[] = {{"clBtnFace", clBtnFace}, {"clWindow", clWindow},
                                      {"clWindowText", clWindowText}, {"clWhite", clWhite},
                                      {"clGray", clGray}, {"clBlack", clBlack}};
    for (const Named& name : names)
      if (Raw == name.Name) return name.Value;
    // A number is taken in COLORREF order, with red in the lowest byte: $0000FF is red and $FF0000
    // is blue.
    return static_cast<TColor>(Integer());
  }
  template <typename T, size_t N>
  T Choice(const std::pair<std::string_view, T> (&choices)[N]) const {
    for (const auto& [name, value] : choices)
      if (Raw == name) return value;
    Fail(L"unknown value " + Utf8ToWide(Raw));
  }
};

// When this returns true, SetControlProperty clears ParentFont, so that a later SetParent does not
// replace the font with the parent's.
bool SetFont(TFont& font, std::string_view name, const Value& value) {
  if (name == "Font.Name") font.Name = value.Text();
  else if (name == "Font.Height") font.Height = value.Integer();
  else if (name == "Font.Color") font.Color = value.Color();
  else return false;
  return true;
}

bool SetControlProperty(TWinControl& control, std::string_view name, const Value& value) {
  static constexpr std::pair<std::string_view, TAlign> aligns[] = {
      {"alNone", TAlign::alNone}, {"alTop", TAlign::alTop},     {"alBottom", TAlign::alBottom},
      {"alLeft", TAlign::alLeft}, {"alRight", TAlign::alRight}, {"alClient", TAlign::alClient}};
  // Each of the four goes through SetBounds and leaves the other three values alone, so their
  // lines may come in any order.
  if (name == "Left") control.SetLeft(value.Integer());
  else if (name == "Top") control.SetTop(value.Integer());
  else if (name == "Width") control.SetWidth(value.Integer());
  else if (name == "Height") control.SetHeight(value.Integer());
  else if (name == "Align") control.Align = value.Choice(aligns);
  else if (name == "AlignWithMargins") control.AlignWithMargins = value.Boolean();
  else if (name == "Margins.Left") control.Margins.Left = value.Integer();
  else if (name == "Margins.Top") control.Margins.Top = value.Integer();
  else if (name == "Margins.Right") control.Margins.Right = value.Integer();
  else if (name == "Margins.Bottom") control.Margins.Bottom = value.Integer();
  else if (name == "Color") control.Color = value.Color();
  else if (name == "Ctl3D") control.Ctl3D = value.Boolean();
  else if (name == "ParentFont") control.ParentFont = value.Boolean();
  else if (name == "Caption" || name == "Text") control.SetText(value.Text());
  else if (SetFont(control.Font, name, value)) control.ParentFont = false;
  else return false;
  return true;
}

bool SetPanelProperty(TPanel& panel, std::string_view name, const Value& value) {
  static constexpr std::pair<std::string_view, TPanel::TBevel> bevels[] = {
      {"bvNone", TPanel::TBevel::bvNone},
      {"bvLowered", TPanel::TBevel::bvLowered},
      {"bvRaised", TPanel::TBevel::bvRaised}};
  if (name == "BevelOuter") panel.BevelOuter = value.Choice(bevels);
  else if (name == "ParentBackground") panel.ParentBackground = value.Boolean();
  else return false;
  return true;
}

bool SetEditProperty(TEdit& edit, std::string_view name, const Value& value) {
  // The flag means "no border", hence true for bsNone.
  static constexpr std::pair<std::string_view, bool> borders[] = {{"bsNone", true},
                                                                  {"bsSingle", false}};
  if (name == "ReadOnly") edit.ReadOnly = value.Boolean();
  else if (name == "BorderStyle") edit.BorderStyleNone = value.Choice(borders);
  else return false;
  return true;
}

}  // namespace


void TFormReader::Read(TForm& form, std::string_view text) {
  std::vector<TWinControl*> stack;
  int line = 0;
  // -1 stands for "not given". The sizes are collected here and applied in one call after the last
  // line.
  int clientWidth = -1, clientHeight = -1;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Trimming also removes the carriage return of a CR LF line end. On a last line without a line
    // feed, end is npos and substr takes all that is left.
    const std::string_view raw = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // Counted before blank and comment lines are skipped, so that error messages give the real
    // line in the text.
    ++line;
    if (raw.empty() || raw.starts_with("//")) continue;
    const Value here{raw, line};
    if (raw.starts_with("object ")) {
      const size_t colon = raw.find(':');
      if (colon == std::string_view::npos) here.Fail(L"object without a class");
      // In "object Panel1: TPanel" the colon is at 13, so the name is the 6 characters from
      // position 7, just after "object ".
      const std::wstring name = Utf8ToWide(Trim(raw.substr(7, colon - 7)));
      const std::string_view className = Trim(raw.substr(colon + 1));
      // The outermost object is the form itself, which exists already; it is checked and named,
      // not created.
      if (stack.empty()) {
        if (Utf8ToWide(className) != form.FormClassName()) here.Fail(L"the form's class differs");
        form.Name = name;
        stack.push_back(&form);
        continue;
      }
      TWinControl* control = nullptr;
      // The form owns every control, however deeply nested, from its constructor on. If a later
      // line throws, the control is still in the form's list and goes with the form.
      if (className == "TPanel") control = new TPanel(&form);
      else if (className == "TEdit") control = new TEdit(&form);
      else here.Fail(L"unknown class " + Utf8ToWide(className));
      control->Name = name;
      // SetParent copies the parent's font at this moment, so the parent's font lines must stand
      // before its nested objects to be inherited.
      control->SetParent(stack.back());
      form.BindControl(name, control);
      stack.push_back(control);
      continue;
    }
    if (raw == "end") {
      if (stack.empty()) here.Fail(L"end without object");
      stack.pop_back();
      continue;
    }
    // The first equals sign divides the line, so a value such as 'a=b' stays whole.
    const size_t equals = raw.find('=');
    if (equals == std::string_view::npos || stack.empty()) here.Fail(L"not a property line");
    const std::string_view name = Trim(raw.substr(0, equals));
    const Value value{Trim(raw.substr(equals + 1)), line};
    TWinControl& target = *stack.back();
    if (&target == &form) {
      // Event names count only on the form; on any other control they fall through and end as an
      // unknown property.
      TNotifyEvent* event = name == "OnCreate"    ? &form.OnCreate
                            : name == "OnShow"    ? &form.OnShow
                            : name == "OnDestroy" ? &form.OnDestroy
                                                  : nullptr;
      if (event != nullptr) {
        const std::wstring handler = Utf8ToWide(value.Raw);
        *event = form.FindHandler(handler);
        // An empty event means that the form has no handler of that name, which stops the reading
        // instead of leaving a silent slot.
        if (!*event) value.Fail(L"handler " + handler + L" not found");
        continue;
      }
      if (name == "ClientWidth") {
        clientWidth = value.Integer();
        continue;
      }
      if (name == "ClientHeight") {
        clientHeight = value.Integer();
        continue;
      }
    }
    // The casts keep type-specific names to their type: ReadOnly on a panel is an unknown
    // property.
    const bool known =
        SetControlProperty(target, name, value) ||
        (dynamic_cast<TPanel*>(&target) && SetPanelProperty(*static_cast<TPanel*>(&target), name, value)) ||
        (dynamic_cast<TEdit*>(&target) && SetEditProperty(*static_cast<TEdit*>(&target), name, value));
    if (!known) value.Fail(L"unknown property " + Utf8ToWide(name));
  }
  if (!stack.empty()) throw Exception(L"Form resource: missing end");
  if (clientWidth >= 0 || clientHeight >= 0)
    form.SetClientSize(clientWidth >= 0 ? clientWidth : form.Width(),
                       clientHeight >= 0 ? clientHeight : form.Height());
}
