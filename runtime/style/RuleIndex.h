// The rules that hold on the current screen, bucketed by the right-most compound of each
// selector (its id, else a class, else its type, else the universal bucket), so that an
// element is matched only against rules that can pick it.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/css/Selector.h"
#include "runtime/dom/Node.h"
#include "runtime/style/AncestorFilter.h"
#include "runtime/style/StyleSheets.h"

namespace style {

struct TIndexedRule {
  const css::TSelector* Selector;
  const TDeclarationBlock* Block;
  TOrigin Origin;
  unsigned Order;  // of appearance over all sheets
  // Hashes of ancestors the selector names (TAncestorFilter), the first few of them.
  std::array<uint32_t, 4> Ancestors{};
  unsigned char AncestorCount = 0;
};

class TRuleIndex {
public:
  // sheets: in cascade order of appearance (the user agent's first).
  void Build(const std::vector<const TStyleSheets*>& sheets, const TViewport& viewport);
  // The rules whose selector picks the element (with any pseudo-element), in no given order;
  // filter holds the element's ancestors.
  void Collect(const dom::TElement& element, const TAncestorFilter& filter,
               std::vector<const TIndexedRule*>& out) const;
  // Whether a selector has a + or ~ combinator: a change to an element can then change the
  // style of its later siblings.
  bool UsesSiblingCombinators() const { return FUsesSiblingCombinators; }
  // Whether the element's style (or its descendants') can depend on its place among its
  // siblings (:first-child, :nth-of-type(), ...): it is then restyled when they change.
  bool MayDependOnPosition(const dom::TElement& element) const;
  // Whether a selector has :has(): an element's style can then depend on its descendants and
  // later siblings, so that any change may restyle anything.
  bool UsesHas() const { return FUsesHas; }
  // The element states (dom::TElementState bits) some selector asks about, and those it asks
  // about of another element than the one it picks (an ancestor's, a sibling's): a change to
  // the first restyles the element, to the second its descendants and later siblings too.
  unsigned StatesNamed() const { return FStatesNamed; }
  unsigned StatesOfOthers() const { return FStatesOfOthers; }

private:
  void Match(const std::vector<TIndexedRule>* bucket, const dom::TElement& element, const TAncestorFilter& filter,
             std::vector<const TIndexedRule*>& out) const;
  void NotePositional(const css::TSelector& selector);
  void NoteStates(const css::TSelector& selector, bool ofSubject);

  std::unordered_map<std::wstring, std::vector<TIndexedRule>> FIds, FClasses, FTypes;
  std::vector<TIndexedRule> FUniversal;
  bool FUsesSiblingCombinators = false;
  bool FUsesHas = false;
  unsigned FStatesNamed = 0, FStatesOfOthers = 0;
  // The ids, classes and types of the compounds with a positional pseudo-class; any element
  // when one of them has none of these.
  std::unordered_set<std::wstring> FPositionalIds, FPositionalClasses, FPositionalTypes;
  bool FAnyPositional = false;
};

}  // namespace style
