/*
 * Keeps one stack of live instances per counter name, innermost last, and turns counter values
 * into marker text. Enter pushes or changes instances for an element before its content, and Value
 * and Values read the stacks. FScopes lists the pushes in the order they were made, so that Leave
 * can undo those of one parent once its children are done. Calls must therefore nest as the tree
 * does.
 */
#include "runtime/layout/Counters.h"

#include <algorithm>
#include <cwchar>

#include "runtime/dom/Node.h"

namespace layout {

namespace {

// Letters as digits without a zero, hence the v - 1 in both steps: with 26 letters, 26 is "z", 27
// is "aa" and 28 is "ab". Values below 1 have no such form and come out in decimal.
std::wstring Alphabetic(int value, wchar_t first, int letters) {
  if (value < 1) return std::to_wstring(value);
  std::wstring text;
  for (unsigned v = static_cast<unsigned>(value); v > 0; v = (v - 1) / letters)
    text.insert(text.begin(), static_cast<wchar_t>(first + (v - 1) % letters));
  return text;
}

// Takes the largest step that still fits, over and over, so the table must stay in descending
// order with the subtractive pairs in it: 1994 gives m, cm, xc, iv. Outside 1 to 3999 the number
// stays decimal.
std::wstring Roman(int value, bool upper) {
  if (value < 1 || value > 3999) return std::to_wstring(value);
  static const struct { int Value; const wchar_t* Digits; } table[] = {
      {1000, L"m"}, {900, L"cm"}, {500, L"d"}, {400, L"cd"}, {100, L"c"}, {90, L"xc"}, {50, L"l"},
      {40, L"xl"}, {10, L"x"}, {9, L"ix"}, {5, L"v"}, {4, L"iv"}, {1, L"i"}};
  std::wstring text;
  for (const auto& step : table)
    for (; value >= step.Value; value -= step.Value) text += step.Digits;
  if (upper)
    for (wchar_t& c : text) c = static_cast<wchar_t>(c - L'a' + L'A');
  return text;
}

}  // namespace

std::wstring FormatCounter(int value, style::TListStyleType type) {
  using style::TListStyleType;
  switch (type) {
    case TListStyleType::None: return L"";
    case TListStyleType::Disc: return L"\u2022";
    case TListStyleType::Circle: return L"\u25E6";
    case TListStyleType::Square: return L"\u25AA";
    case TListStyleType::Decimal: return std::to_wstring(value);
    case TListStyleType::DecimalLeadingZero:
      return value >= 0 && value < 10 ? L"0" + std::to_wstring(value) : std::to_wstring(value);
    case TListStyleType::LowerAlpha: return Alphabetic(value, L'a', 26);
    case TListStyleType::UpperAlpha: return Alphabetic(value, L'A', 26);
    case TListStyleType::LowerRoman: return Roman(value, false);
    case TListStyleType::UpperRoman: return Roman(value, true);
    case TListStyleType::LowerGreek: return Alphabetic(value, L'\u03B1', 24);
  }
  return std::to_wstring(value);
}

void TCounters::Reset(const std::wstring& name, int value, const dom::TNode& parent) {
  std::vector<TInstance>& stack = FCounters[name];
  // A reset on a later sibling ends the earlier sibling's counter rather than nesting in it.
  if (!stack.empty() && stack.back().Scope == &parent) {
    stack.back().Value = value;
    return;
  }
  // The scope is the parent, not the element itself, so later siblings still see the counter. One
  // FScopes entry goes with each push, which Leave relies on.
  stack.push_back({value, &parent});
  FScopes.emplace_back(&parent, name);
}

// A counter used without a reset in scope starts at 0 here and ends with this parent's children.
TCounters::TInstance& TCounters::Innermost(const std::wstring& name, const dom::TNode& parent) {
  std::vector<TInstance>& stack = FCounters[name];
  if (stack.empty()) Reset(name, 0, parent);
  return FCounters[name].back();
}

// The order decides the result: resets, then increments, then an li's value attribute, then
// counter-set, so each later step works on or overrides what came before.
void TCounters::Enter(const dom::TNode& parent, const style::TComputedStyle& style, const dom::TElement* element) {
  auto names = [](const std::vector<style::TCounterChange>& changes, const wchar_t* name) {
    return std::any_of(changes.begin(), changes.end(), [&](const auto& c) { return c.Name == name; });
  };
  bool list = element && (element->IsHtml(L"ol") || element->IsHtml(L"ul") || element->IsHtml(L"menu") ||
                           element->IsHtml(L"dir"));
  if (list && !names(style.CounterReset, L"list-item")) {
    int start = 1;
    if (const std::wstring* value = element->IsHtml(L"ol") ? element->Attribute(L"start") : nullptr)
      start = std::wcstol(value->c_str(), nullptr, 10);
    // One less than the first number, because the first item adds 1 before it is shown: start="5"
    // resets to 4 and the item reads 5.
    Reset(L"list-item", start - 1, parent);
  }
  for (const auto& change : style.CounterReset) Reset(change.Name, change.Value, parent);
  for (const auto& change : style.CounterIncrement) Innermost(change.Name, parent).Value += change.Value;
  bool item = element && style.Display == style::TDisplay::ListItem;
  // The implicit step is left out when the style itself increments list-item, or the item would
  // count twice.
  if (item && !names(style.CounterIncrement, L"list-item")) Innermost(L"list-item", parent).Value += 1;
  if (item && element->IsHtml(L"li"))
    if (const std::wstring* value = element->Attribute(L"value"))
      Innermost(L"list-item", parent).Value = std::wcstol(value->c_str(), nullptr, 10);
  for (const auto& change : style.CounterSet) Innermost(change.Name, parent).Value = change.Value;
}

void TCounters::Leave(const dom::TNode& parent) {
  // Stops at the first entry of another parent, so deeper parents must have been left already.
  while (!FScopes.empty() && FScopes.back().first == &parent) {
    std::vector<TInstance>& stack = FCounters[FScopes.back().second];
    if (!stack.empty() && stack.back().Scope == &parent) stack.pop_back();
    FScopes.pop_back();
  }
}

int TCounters::Value(const std::wstring& name) const {
  auto found = FCounters.find(name);
  // A stack emptied by Leave stays in the map, so it is tested as well as a missing name; both
  // read as 0.
  return found == FCounters.end() || found->second.empty() ? 0 : found->second.back().Value;
}

std::vector<int> TCounters::Values(const std::wstring& name) const {
  std::vector<int> values;
  auto found = FCounters.find(name);
  if (found != FCounters.end())
    for (const TInstance& instance : found->second) values.push_back(instance.Value);
  return values;
}

}  // namespace layout
