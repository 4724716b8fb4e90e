/*
 * Works the order out afresh on every call. NextTabStop walks the whole document, keeps the
 * elements that take a stop, sorts them by tabindex, thins out the radio groups and then steps one
 * place from the current element. IsFocusable uses the same helpers for a single element, with no
 * regard to boxes or groups. Nothing is cached, so a changed attribute or checked state counts at
 * the next call.
 */
#include "runtime/forms/TabOrder.h"

#include <algorithm>
#include <cwchar>
#include <optional>

namespace forms {

namespace {

// Reads the leading number: "3x" gives 3, "x" gives none. The clamp turns "-5" into -1 and keeps
// large values below the 32768 that NextTabStop sorts last.
std::optional<int> TabIndex(const dom::TElement& element) {
  const std::wstring* value = element.Attribute(L"tabindex");
  if (!value || value->empty()) return std::nullopt;
  wchar_t* end = nullptr;
  const long number = std::wcstol(value->c_str(), &end, 10);
  if (end == value->c_str()) return std::nullopt;
  return static_cast<int>(std::clamp(number, -1L, 32767L));
}

bool FocusableByDefault(const dom::TElement& e) {
  if (e.IsHtml(L"a") || e.IsHtml(L"area")) return e.HasAttribute(L"href");
  const TControlKind kind = KindOf(e);
  return kind != TControlKind::None && kind != TControlKind::Hidden && !IsDisabled(e);
}

// Whether another button of radio's group is the group's stop.
bool OtherStopInGroup(TFormState& state, const dom::TElement& radio, const std::vector<dom::TElement*>& stops) {
  if (state.Checked(radio)) return false;
  const std::vector<dom::TElement*> group = RadioGroup(radio);
  for (dom::TElement* other : group)
    if (other != &radio && state.Checked(*other) && std::find(stops.begin(), stops.end(), other) != stops.end())
      return true;
  for (dom::TElement* other : stops)  // none checked: the first in the order
    if (std::find(group.begin(), group.end(), other) != group.end()) return other != &radio;
  return false;
}

}  // namespace

bool IsFocusable(const dom::TElement& element) {
  if (element.IsHtml(L"a") || element.IsHtml(L"area") || KindOf(element) != TControlKind::None)
    return FocusableByDefault(element);
  return TabIndex(element).has_value();
}

dom::TElement* NextTabStop(TFormState& state, const layout::TLayoutTree& tree, const dom::TElement* from, bool backward) {
  std::vector<std::pair<int, dom::TElement*>> ordered;
  dom::TDocument& document = state.Document();
  for (dom::TNode* n = document.FirstChild(); n; n = n->NextInTree(&document)) {
    if (!n->IsElement()) continue;
    auto* e = static_cast<dom::TElement*>(n);
    const std::optional<int> index = TabIndex(*e);
    if (!(index ? *index >= 0 && (KindOf(*e) == TControlKind::None || !IsDisabled(*e)) : FocusableByDefault(*e))) continue;
    if (tree.BoxesOf(*e).empty()) continue;
    // Positive values first: 0 and none sort after every positive value.
    ordered.emplace_back(index && *index > 0 ? *index : 32768, e);
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<dom::TElement*> stops;
  for (const auto& entry : ordered) stops.push_back(entry.second);
  const std::vector<dom::TElement*> all = stops;
  // Groups are looked up in the copy, since erase_if shifts stops while it runs. from itself stays
  // even when it is not its group's stop, so that its place can still be found.
  std::erase_if(stops, [&](dom::TElement* e) {
    return KindOf(*e) == TControlKind::Radio && e != from && OtherStopInGroup(state, *e, all);
  });
  if (stops.empty()) return nullptr;
  auto at = std::find(stops.begin(), stops.end(), from);
  if (at == stops.end()) return backward ? stops.back() : stops.front();
  const size_t i = static_cast<size_t>(at - stops.begin());
  // Adding size() before taking 1 away keeps the unsigned index from wrapping: with 3 stops, back
  // from 0 gives (0 + 3 - 1) % 3 = 2.
  return stops[backward ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size()];
}

}  // namespace forms
