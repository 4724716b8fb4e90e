/*
 * Turns the state of form controls into display items. LookOf picks the system part for a control
 * the page left unstyled, then FieldText, ChosenOption or ListRows append what the control shows
 * to the same list, so the order of appending is the order of painting: part, highlight, text,
 * caret. AddOverlay does the same for the open drop-down list, apart from its select's box. State
 * comes from the shared TFormState and text sizes from FMeasure, and a clip pushed by a method is
 * popped before it returns.
 */
#include "runtime/forms/FormPainter.h"

#include <algorithm>

#include "runtime/forms/DropDown.h"
#include "runtime/forms/FieldText.h"
#include "runtime/layout/ControlSizes.h"

namespace forms {

namespace {

using paint::TDisplayItem;

constexpr style::TColor kHighlight{0, 120, 215}, kHighlightText{255, 255, 255};
constexpr style::TColor kInactiveHighlight{200, 200, 200};
// Also the text colour of disabled options, in list boxes and drop-down lists.
constexpr style::TColor kPlaceholder{117, 117, 117};
// Unstyled compares computed styles with these, so they have to equal the user-agent sheet's
// colours: if one differs, the controls that use it lose the system's look.
constexpr style::TColor kButtonFace{240, 240, 240}, kField{255, 255, 255}, kControlBorder{118, 118, 118};
constexpr float kArrowRoom = 17;  // a drop-down's arrow button, which its text stays clear of

paint::TRect ToPaint(const layout::TRect& r) { return {r.X, r.Y, r.Width, r.Height}; }

// Whether the page left a control's border and background as the user-agent sheet gives them:
// only then does it keep the system's look, as in browsers.
bool Unstyled(const style::TComputedStyle& s, float width, style::TBorderStyle border, style::TColor borderColor,
              style::TColor background) {
  // The colour counts for solid borders alone, which is why callers asking for Outset or Inset
  // pass an empty one. One differing side is enough to make the control styled.
  for (const style::TBorderSide* side : {&s.BorderTop, &s.BorderRight, &s.BorderBottom, &s.BorderLeft})
    if (side->Width != width || side->Style != border || (border == style::TBorderStyle::Solid && side->Color != borderColor))
      return false;
  for (const style::TBackgroundLayer& layer : s.Background)
    if (!layer.Image.empty()) return false;
  return s.BackgroundColor == background;
}

// Takes the baseline, not the top of the line: callers add the font's ascent to the top first.
paint::TTextItem Text(float x, float baseline, layout::TFontId font, std::wstring text, style::TColor color) {
  paint::TTextItem item;
  item.X = x, item.Baseline = baseline, item.Font = font, item.Text = std::move(text), item.Color = color;
  return item;
}

}  // namespace

// Gives nothing for generated boxes, for elements that are no control, and for hidden and image
// inputs. Find alone can't decide this, as it also returns a state for an option, whose Kind is
// None.
std::optional<paint::TControlLook> TFormPainter::LookOf(const layout::TBox& box) const {
  if (!box.Element || box.Pseudo != style::TPseudo::None) return std::nullopt;
  TControlState* state = FState.Find(*box.Element);
  if (!state || state->Kind == TControlKind::None || state->Kind == TControlKind::Hidden ||
      state->Kind == TControlKind::Image)
    return std::nullopt;
  const style::TComputedStyle& s = *box.Style;
  const bool focused = FState.Focused() == box.Element;
  unsigned states = (IsDisabled(*box.Element) ? paint::ControlDisabled : 0) | (focused ? paint::ControlFocused : 0) |
                    (state->Pressed ? paint::ControlPressed : 0) | (state->Checked ? paint::ControlChecked : 0) |
                    (state->Open ? paint::ControlOpen : 0);
  paint::TControlLook look;
  // Has to run before the control's content is appended, or the system part would cover the text.
  // It takes the frame, the whole box with its border.
  auto native = [&](paint::TControlPart part) {
    look.Native = true;
    look.Items.emplace_back(paint::TControlItem{ToPaint(box.Frame), part, states});
  };
  switch (state->Kind) {
    case TControlKind::Checkbox:
    case TControlKind::Radio:
      // No Unstyled test here: these two take the system's look whatever the page's border and
      // background are.
      native(state->Kind == TControlKind::Checkbox ? paint::TControlPart::CheckBox : paint::TControlPart::RadioButton);
      if (focused) {  // a box shows no caret: a dotted ring tells where the focus is
        const style::TBorderSide ring{1, style::TBorderStyle::Dotted, box.Style->Color};
        const layout::TRect& f = box.Frame;
        // The ring lies 2 outside the frame on each side: a frame at 10 that is 13 wide gets a
        // ring at 8 that is 17 wide.
        look.Items.emplace_back(paint::TBorderItem{{f.X - 2, f.Y - 2, f.Width + 4, f.Height + 4}, {}, ring, ring, ring, ring});
      }
      break;
    case TControlKind::Submit:
    case TControlKind::Reset:
    case TControlKind::Button:
      if (Unstyled(s, 2, style::TBorderStyle::Outset, {}, kButtonFace)) native(paint::TControlPart::PushButton);
      break;
    case TControlKind::Select: {
      const bool list = IsListBox(*box.Element);
      if (Unstyled(s, 1, style::TBorderStyle::Solid, kControlBorder, kButtonFace))
        native(list ? paint::TControlPart::ListBox : paint::TControlPart::DropDown);
      // While its list is open a drop-down doesn't highlight its choice, since the highlight is
      // then on a row of the list.
      if (list)
        ListRows(box, *state, focused, look.Items);
      else
        ChosenOption(box, focused && !state->Open, look.Items);
      break;
    }
    // The kinds without text were turned away at the top, so what gets here is treated as a text
    // field.
    default: {  // text fields; a text area's border is a thin solid line
      const bool unstyled = box.Element->IsHtml(L"textarea") ? Unstyled(s, 1, style::TBorderStyle::Solid, kControlBorder, kField)
                                                             : Unstyled(s, 2, style::TBorderStyle::Inset, {}, kField);
      if (unstyled) native(paint::TControlPart::TextField);
      FieldText(box, *state, focused, look.Items);
      break;
    }
  }
  return look;
}

void TFormPainter::FieldText(const layout::TBox& box, const TControlState& state, bool focused,
                             std::vector<TDisplayItem>& items) const {
  // Lines and x positions come from this one object, already scrolled, so text, highlight and
  // caret agree on where a character is.
  const forms::TFieldText text(box, state, FMeasure);
  const layout::TRect content = text.Content();
  items.emplace_back(paint::TPushClipItem{ToPaint(box.PaddingBox()), {}});
  const std::wstring& shown = text.Shown();
  const std::wstring* placeholder = box.Element->Attribute(L"placeholder");
  // Tests the shown text, not the focus, so a placeholder stays beside the caret until something
  // is typed. It needs one line to exist even for empty text.
  if (shown.empty() && placeholder && !placeholder->empty()) {
    const TFieldText::TLine& line = text.Lines().front();
    std::wstring hint;
    for (wchar_t c : *placeholder) hint += c == L'\r' || c == L'\n' ? L' ' : c;
    items.emplace_back(Text(content.X, line.Top + text.Ascent(), text.Font(), hint, kPlaceholder));
  }
  const TTextEdit& edit = state.Edit;
  // Without focus both ends are 0, which the clamping below turns into the line's start: the first
  // two runs are empty and the whole line is drawn in the plain colour.
  const size_t from = focused ? edit.SelectionStart() : 0, to = focused ? edit.SelectionEnd() : 0;
  for (const TFieldText::TLine& line : text.Lines()) {
    if (line.Top + text.LineHeight() < content.Y || line.Top > content.Bottom()) continue;  // scrolled out of view
    const float baseline = line.Top + text.Ascent();
    // The line in up to three runs: before the selection, in it (light on the highlight), after it.
    const size_t cuts[] = {line.Start, std::clamp(from, line.Start, line.End), std::clamp(to, line.Start, line.End), line.End};
    // With a line from 10 to 20 and a selection from 13 to 17, the cuts 10, 13, 17, 20 give three
    // runs. A selection from 15 to 30 gives 10, 15, 20, 20, so the last run is empty and skipped.
    for (int run = 0; run < 3; ++run) {
      if (cuts[run + 1] <= cuts[run]) continue;
      const float x = text.XOf(cuts[run]);
      if (run == 1) items.emplace_back(paint::TFillItem{{x, line.Top, text.XOf(cuts[2]) - x, text.LineHeight()}, {}, kHighlight});
      items.emplace_back(Text(x, baseline, text.Font(), shown.substr(cuts[run], cuts[run + 1] - cuts[run]),
                              run == 1 ? kHighlightText : box.Style->Color));
    }
  }
  // A read-only field still shows its selection, but no caret.
  if (focused && !edit.HasSelection() && !box.Element->HasAttribute(L"readonly")) {
    const float top = text.Lines()[text.LineOf(edit.Caret)].Top;
    items.emplace_back(paint::TFillItem{{text.XOf(edit.Caret), top, 1, text.LineHeight()}, {}, box.Style->Color});
  }
  items.emplace_back(paint::TPopClipItem{});
}

void TFormPainter::ChosenOption(const layout::TBox& box, bool focused, std::vector<TDisplayItem>& items) const {
  // May settle the selection first when options came or went, so even painting can change the
  // state. The index counts in the order of OptionsOf, which is used to look it up below.
  const int index = FState.SelectedIndex(*box.Element);
  const layout::TRect content = box.ContentBox();
  const layout::TFontId font = FMeasure.Font(layout::FontOf(*box.Style));
  const layout::TFontMetrics metrics = FMeasure.Metrics(font);
  // Centres the line: a content height of 24 and a line spacing of 16 put it 4 below the top.
  const float top = content.Y + (content.Height - metrics.LineSpacing()) / 2;
  // With a content width of 100 the area starts at 1 and is 82 wide, so it ends at 83 and leaves
  // the last 17 to the arrow.
  const paint::TRect area{content.X + 1, content.Y + 1, content.Width - kArrowRoom - 1, content.Height - 2};
  items.emplace_back(paint::TPushClipItem{area, {}});
  // A focused drop-down shows its choice highlighted, as the system's do.
  if (focused) items.emplace_back(paint::TFillItem{area, {}, kHighlight});
  // With nothing selected the area stays empty, though still highlighted when focused.
  if (index >= 0)
    items.emplace_back(Text(content.X + 3, top + metrics.Ascent, font, OptionLabel(*OptionsOf(*box.Element)[index]),
                            focused ? kHighlightText : box.Style->Color));
  items.emplace_back(paint::TPopClipItem{});
}

void TFormPainter::ListRows(const layout::TBox& box, const TControlState& state, bool focused,
                            std::vector<TDisplayItem>& items) const {
  const layout::TRect content = box.ContentBox();
  const layout::TFontId font = FMeasure.Font(layout::FontOf(*box.Style));
  const layout::TFontMetrics metrics = FMeasure.Metrics(font);
  const float row = layout::ListRowHeight(FMeasure, *box.Style);
  items.emplace_back(paint::TPushClipItem{ToPaint(content), {}});
  const std::vector<dom::TElement*> options = OptionsOf(*box.Element);
  for (size_t i = 0; i < options.size(); ++i) {
    // A list box scrolls in rows, not pixels: with ScrollY 3 and rows 20 high, option 5 starts 40
    // below the top.
    const float top = content.Y + (static_cast<float>(i) - state.ScrollY) * row;
    if (top + row < content.Y || top > content.Bottom()) continue;
    const bool selected = FState.Selected(*options[i]);
    if (selected) items.emplace_back(paint::TFillItem{{content.X, top, content.Width, row}, {}, focused ? kHighlight : kInactiveHighlight});
    // Disabled goes before selected. A selected row without focus keeps the normal text colour, as
    // its highlight is pale.
    const style::TColor color = IsDisabled(*options[i]) ? kPlaceholder : selected && focused ? kHighlightText : box.Style->Color;
    items.emplace_back(Text(content.X + 2, top + metrics.Ascent, font, OptionLabel(*options[i]), color));
  }
  items.emplace_back(paint::TPopClipItem{});
}

// Appends nothing when no drop-down is open. The items must come after the page's own for the list
// to lie over them.
void TFormPainter::AddOverlay(std::vector<TDisplayItem>& items) const {
  const std::optional<TDropDown> list = OpenDropDown(FState, FTree, FMeasure);
  if (!list) return;
  const TControlState& state = *FState.Find(*list->Select);
  const paint::TRect rect = ToPaint(list->Rect);
  const style::TBorderSide side{1, style::TBorderStyle::Solid, kControlBorder};
  items.emplace_back(paint::TFillItem{rect, {}, kField});
  items.emplace_back(paint::TBorderItem{rect, {}, side, side, side, side});
  items.emplace_back(paint::TPushClipItem{{rect.X + 1, rect.Y + 1, rect.Width - 2, rect.Height - 2}, {}});
  const float ascent = FMeasure.Metrics(list->Font).Ascent;
  const std::vector<dom::TElement*> options = OptionsOf(*list->Select);
  // The list starts at a whole row: a ScrollY of 2.7 makes option 2 the first one.
  const int first = static_cast<int>(state.ScrollY);
  for (int i = first; i < static_cast<int>(options.size()) && i < first + kDropDownRows; ++i) {
    const float top = rect.Y + 1 + static_cast<float>(i - first) * list->RowHeight;
    // The lit row is where the keyboard is, which can differ from the option chosen so far.
    const bool lit = i == state.Highlighted;
    if (lit) items.emplace_back(paint::TFillItem{{rect.X + 1, top, rect.Width - 2, list->RowHeight}, {}, kHighlight});
    const style::TColor color = IsDisabled(*options[i]) ? kPlaceholder : lit ? kHighlightText : style::TColor{};
    items.emplace_back(Text(rect.X + 4, top + 1 + ascent, list->Font, OptionLabel(*options[i]), color));
  }
  items.emplace_back(paint::TPopClipItem{});
}

}  // namespace forms
