#include "runtime/style/RuleIndex.h"

#include "runtime/css/SelectorMatch.h"
#include "runtime/css/Tokenizer.h"

namespace style {

namespace {

using css::TSimpleSelector;

bool LooksAtSiblings(const css::TSelector& selector) {
  for (const css::TCompoundSelector& compound : selector.Compounds) {
    if (compound.Combinator == css::TCombinator::NextSibling ||
        compound.Combinator == css::TCombinator::SubsequentSibling)
      return true;
    for (const TSimpleSelector& simple : compound.Simple) {
      if (simple.Kind != TSimpleSelector::TKind::PseudoClass) continue;
      switch (simple.Pseudo) {
        case css::TPseudoClass::Not: case css::TPseudoClass::Is: case css::TPseudoClass::Where:
          for (const css::TSelector& argument : simple.Arguments)
            if (LooksAtSiblings(argument)) return true;
          break;
        case css::TPseudoClass::FirstChild: case css::TPseudoClass::LastChild: case css::TPseudoClass::OnlyChild:
        case css::TPseudoClass::FirstOfType: case css::TPseudoClass::LastOfType: case css::TPseudoClass::OnlyOfType:
        case css::TPseudoClass::NthChild: case css::TPseudoClass::NthLastChild: case css::TPseudoClass::NthOfType:
        case css::TPseudoClass::NthLastOfType:
          return true;
        default: break;
      }
    }
  }
  return false;
}

// Keys are lower case: in quirks mode ids and classes match whatever their case, and the
// match itself decides.
std::wstring Key(std::wstring_view text) { return css::LowerAscii(text); }

}  // namespace

void TRuleIndex::Build(const std::vector<const TStyleSheets*>& sheets, const TViewport& viewport) {
  FIds.clear(), FClasses.clear(), FTypes.clear(), FUniversal.clear();
  FUsesSiblings = false;
  unsigned order = 0;
  for (const TStyleSheets* sheet : sheets)
    for (const TSheetRule& rule : sheet->Rules()) {
      if (!MediaHolds(rule, viewport)) continue;
      for (const css::TSelector& selector : rule.Selectors) {
        TIndexedRule indexed{&selector, rule.Block.get(), sheet->Origin(), ++order};
        FUsesSiblings = FUsesSiblings || LooksAtSiblings(selector);
        const TSimpleSelector* id = nullptr;
        const TSimpleSelector* klass = nullptr;
        const TSimpleSelector* type = nullptr;
        if (!selector.Compounds.empty())
          for (const TSimpleSelector& simple : selector.Compounds.front().Simple) {
            if (simple.Kind == TSimpleSelector::TKind::Id && !id) id = &simple;
            if (simple.Kind == TSimpleSelector::TKind::Class && !klass) klass = &simple;
            if (simple.Kind == TSimpleSelector::TKind::Type && !type && !simple.LowerName.empty()) type = &simple;
          }
        if (id) FIds[Key(id->Value)].push_back(indexed);
        else if (klass) FClasses[Key(klass->Value)].push_back(indexed);
        else if (type) FTypes[type->LowerName].push_back(indexed);
        else FUniversal.push_back(indexed);
      }
    }
}

void TRuleIndex::Match(const std::vector<TIndexedRule>* bucket, const dom::TElement& element,
                       std::vector<const TIndexedRule*>& out) const {
  if (!bucket) return;
  for (const TIndexedRule& rule : *bucket)
    if (css::Matches(*rule.Selector, element)) out.push_back(&rule);
}

void TRuleIndex::Collect(const dom::TElement& element, std::vector<const TIndexedRule*>& out) const {
  auto find = [](const auto& map, const std::wstring& key) -> const std::vector<TIndexedRule>* {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
  };
  if (!element.Id().empty()) Match(find(FIds, Key(element.Id())), element, out);
  for (size_t i = 0; i < element.Classes().size(); ++i) {
    std::wstring key = Key(element.Classes()[i]);
    bool repeated = false;  // class="a a" must not match a rule twice
    for (size_t j = 0; j < i && !repeated; ++j) repeated = Key(element.Classes()[j]) == key;
    if (!repeated) Match(find(FClasses, key), element, out);
  }
  Match(find(FTypes, element.Namespace() == dom::TNamespace::Html ? element.LocalName() : Key(element.LocalName())),
        element, out);
  Match(&FUniversal, element, out);
}

}  // namespace style
