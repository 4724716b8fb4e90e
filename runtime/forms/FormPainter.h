// How a page's form controls look in its display list: the system's own look for buttons,
// boxes, fields and selects that the page left unstyled (their CSS background and border in
// their place otherwise), with what each shows over it: a field's text (bullets for a
// password), its selection and caret when it has the focus, a placeholder, a select's chosen
// option, a list box's rows, and an open drop-down list over the whole page.
#pragma once
#include "runtime/forms/FormState.h"
#include "runtime/layout/Layout.h"
#include "runtime/paint/DisplayListBuilder.h"

namespace forms {

class TFormPainter : public paint::TControlSource {
public:
  TFormPainter(TFormState& state, const layout::TLayoutTree& tree, layout::TTextMeasure& measure)
      : FState(state), FTree(tree), FMeasure(measure) {}

  std::optional<paint::TControlLook> LookOf(const layout::TBox& box) const override;
  void AddOverlay(std::vector<paint::TDisplayItem>& items) const override;

private:
  void FieldText(const layout::TBox& box, const TControlState& state, bool focused, std::vector<paint::TDisplayItem>& items) const;
  void ChosenOption(const layout::TBox& box, bool focused, std::vector<paint::TDisplayItem>& items) const;
  void ListRows(const layout::TBox& box, const TControlState& state, bool focused, std::vector<paint::TDisplayItem>& items) const;

  TFormState& FState;
  const layout::TLayoutTree& FTree;
  layout::TTextMeasure& FMeasure;
};

}  // namespace forms
