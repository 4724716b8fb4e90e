/*
 * Turns the selectors of the rules that hold for a viewport into hash buckets, then finds the ones
 * matching an element by looking up its id, classes and type. Build must run first: it fills the
 * buckets and, in the same pass, gathers summaries of which positions, states and relations the
 * selectors ask about. Collect reads the buckets through Match, while MayDependOnPosition reads
 * the positional summary. Entries point into the sheets, so the sheets must stay unchanged and
 * alive until the next Build.
 */
#include "runtime/style/RuleIndex.h"

#include "runtime/css/SelectorMatch.h"
#include "runtime/css/Tokenizer.h"

namespace style {

namespace {

using css::TSimpleSelector;

// A positional pseudo-class missing from this list would go unnoticed by NotePositional, and
// MayDependOnPosition could then answer false for elements that need restyling.
bool IsPositional(css::TPseudoClass pseudo) {
  switch (pseudo) {
    case css::TPseudoClass::FirstChild: case css::TPseudoClass::LastChild: case css::TPseudoClass::OnlyChild:
    case css::TPseudoClass::FirstOfType: case css::TPseudoClass::LastOfType: case css::TPseudoClass::OnlyOfType:
    case css::TPseudoClass::NthChild: case css::TPseudoClass::NthLastChild: case css::TPseudoClass::NthOfType:
    case css::TPseudoClass::NthLastOfType:
      return true;
    default: return false;
  }
}

bool HasSiblingCombinator(const css::TSelector& selector) {
  for (const css::TCompoundSelector& compound : selector.Compounds) {
    if (compound.Combinator == css::TCombinator::NextSibling ||
        compound.Combinator == css::TCombinator::SubsequentSibling)
      return true;
    // Arguments are selectors themselves, so a + inside :not(a + b) is found by recursion, which
    // ends at simple selectors without arguments.
    for (const TSimpleSelector& simple : compound.Simple)
      for (const css::TSelector& argument : simple.Arguments)
        if (HasSiblingCombinator(argument)) return true;
  }
  return false;
}

bool HasRelational(const css::TSelector& selector) {
  for (const css::TCompoundSelector& compound : selector.Compounds)
    for (const TSimpleSelector& simple : compound.Simple) {
      if (simple.Kind == TSimpleSelector::TKind::PseudoClass && simple.Pseudo == css::TPseudoClass::Has) return true;
      for (const css::TSelector& argument : simple.Arguments)
        if (HasRelational(argument)) return true;
    }
  return false;
}

// Whether a selector list argument (of :not(), :is(), ...) looks at positions anywhere.
bool HasPositional(const std::vector<css::TSelector>& selectors) {
  for (const css::TSelector& selector : selectors)
    for (const css::TCompoundSelector& compound : selector.Compounds)
      for (const TSimpleSelector& simple : compound.Simple)
        if ((simple.Kind == TSimpleSelector::TKind::PseudoClass && IsPositional(simple.Pseudo)) ||
            HasPositional(simple.Arguments))
          return true;
  return false;
}

// The element state a pseudo-class asks about; 0 for none.
unsigned StateOf(css::TPseudoClass pseudo) {
  switch (pseudo) {
    case css::TPseudoClass::Hover: return dom::StateHover;
    case css::TPseudoClass::Active: return dom::StateActive;
    case css::TPseudoClass::Focus: case css::TPseudoClass::FocusVisible: return dom::StateFocus;
    case css::TPseudoClass::Checked: return dom::StateChecked;
    // :enabled is the same bit seen from the other side: a change of StateDisabled flips both.
    case css::TPseudoClass::Disabled: case css::TPseudoClass::Enabled: return dom::StateDisabled;
    default: return 0;
  }
}

// Keys are lower case: in quirks mode ids and classes match whatever their case, and the
// match itself decides.
std::wstring Key(std::wstring_view text) { return css::LowerAscii(text); }

// The most selective simple selector of a compound to index it by: an id, else a class,
// else a type; null for none of them.
const TSimpleSelector* KeyOf(const css::TCompoundSelector& compound) {
  // The kind is the outer loop, so the order of writing does not matter: div.note#main gives
  // #main, div.note gives .note. A type with an empty name is passed over, and keys inside
  // arguments are not looked at, so :is(.a) alone gives null.
  for (auto kind : {TSimpleSelector::TKind::Id, TSimpleSelector::TKind::Class, TSimpleSelector::TKind::Type})
    for (const TSimpleSelector& simple : compound.Simple)
      if (simple.Kind == kind && (kind != TSimpleSelector::TKind::Type || !simple.LowerName.empty())) return &simple;
  return nullptr;
}

}  // namespace

void TRuleIndex::Build(const std::vector<const TStyleSheets*>& sheets, const TViewport& viewport) {
  // Build may be repeated, so all results of the last run go first. This also invalidates the rule
  // pointers Collect handed out.
  FIds.clear(), FClasses.clear(), FTypes.clear(), FUniversal.clear();
  FPositionalIds.clear(), FPositionalClasses.clear(), FPositionalTypes.clear();
  FUsesSiblingCombinators = FAnyPositional = FUsesHas = false;
  FStatesNamed = FStatesOfOthers = 0;
  unsigned order = 0;
  for (const TStyleSheets* sheet : sheets)
    for (const TSheetRule& rule : sheet->Rules()) {
      // Rules are filtered here and not at match time, so the index is good for this viewport
      // alone and has to be rebuilt when another one changes what holds.
      if (!MediaHolds(rule, viewport)) continue;
      for (const css::TSelector& selector : rule.Selectors) {
        // The order grows per selector, not per rule: "a, b" takes two numbers, and an element
        // matching both gets two entries for the same block.
        TIndexedRule indexed{&selector, rule.Block.get(), sheet->Origin(), ++order};
        // Compounds reached from the subject by a child or descendant combinator are its
        // ancestors (after a sibling one too: a sibling's ancestors are the element's).
        for (size_t i = 1; i < selector.Compounds.size() && indexed.AncestorCount < indexed.Ancestors.size(); ++i) {
          // Compounds run from the subject leftwards, and each holds the combinator to the next.
          // For "#nav ul > li + li a" the hashes are li, ul and #nav; the li before the + is
          // skipped as a sibling. Beyond four hashes the rest are dropped, which costs a weaker
          // prefilter but no correctness, since Match still checks the whole selector.
          css::TCombinator combinator = selector.Compounds[i - 1].Combinator;
          if (combinator != css::TCombinator::Child && combinator != css::TCombinator::Descendant) continue;
          // The leading character keeps an id, a class and a type of the same name apart. The
          // filter passed to Collect must be filled with the same scheme, or matching rules would
          // be rejected.
          if (const TSimpleSelector* key = KeyOf(selector.Compounds[i]))
            indexed.Ancestors[indexed.AncestorCount++] = TAncestorFilter::Hash(
                key->Kind == TSimpleSelector::TKind::Id ? L'#' : key->Kind == TSimpleSelector::TKind::Class ? L'.' : L' ',
                key->Kind == TSimpleSelector::TKind::Type ? key->LowerName : key->Value);
        }
        FUsesSiblingCombinators = FUsesSiblingCombinators || HasSiblingCombinator(selector);
        FUsesHas = FUsesHas || HasRelational(selector);
        NotePositional(selector);
        NoteStates(selector, true);
        // One bucket per selector, even if its subject has both an id and classes, keeps Collect
        // from reporting an entry twice.
        const TSimpleSelector* key = selector.Compounds.empty() ? nullptr : KeyOf(selector.Compounds.front());
        if (!key) FUniversal.push_back(indexed);
        else if (key->Kind == TSimpleSelector::TKind::Id) FIds[Key(key->Value)].push_back(indexed);
        else if (key->Kind == TSimpleSelector::TKind::Class) FClasses[Key(key->Value)].push_back(indexed);
        else FTypes[key->LowerName].push_back(indexed);
      }
    }
}

// Looks at all compounds, not just the subject: "li:first-child a" records li, because a change of
// its place restyles the links below it.
void TRuleIndex::NotePositional(const css::TSelector& selector) {
  for (const css::TCompoundSelector& compound : selector.Compounds) {
    bool positional = false;
    for (const TSimpleSelector& simple : compound.Simple) {
      if (simple.Kind != TSimpleSelector::TKind::PseudoClass) continue;
      if (IsPositional(simple.Pseudo)) positional = true;
      // Inside an argument the element it applies to is not as easily told: any may be.
      if (HasPositional(simple.Arguments)) FAnyPositional = true;
    }
    if (!positional) continue;
    const TSimpleSelector* key = KeyOf(compound);
    if (!key) FAnyPositional = true;
    else if (key->Kind == TSimpleSelector::TKind::Id) FPositionalIds.insert(Key(key->Value));
    else if (key->Kind == TSimpleSelector::TKind::Class) FPositionalClasses.insert(Key(key->Value));
    else FPositionalTypes.insert(key->LowerName);
  }
}

// ofSubject tells whether the selector's first compound stands for the element being styled. In
// "ul:hover li:focus" focus is merely named, while hover also counts as a state of others.
void TRuleIndex::NoteStates(const css::TSelector& selector, bool ofSubject) {
  for (size_t i = 0; i < selector.Compounds.size(); ++i) {
    const bool subject = ofSubject && i == 0;
    for (const TSimpleSelector& simple : selector.Compounds[i].Simple) {
      if (simple.Kind != TSimpleSelector::TKind::PseudoClass) continue;
      unsigned state = StateOf(simple.Pseudo);
      // :focus-within asks about the element's descendants.
      if (simple.Pseudo == css::TPseudoClass::FocusWithin) FStatesOfOthers |= dom::StateFocus, state = dom::StateFocus;
      FStatesNamed |= state;
      if (!subject) FStatesOfOthers |= state;
      // An argument's first compound inherits the role of the compound around it, so :not(:hover)
      // on the subject still asks about the subject itself.
      for (const css::TSelector& argument : simple.Arguments) NoteStates(argument, subject);
    }
  }
}

// Errs towards true: sharing an id, class or type with a positional compound is enough, without
// matching the rest of the selector.
bool TRuleIndex::MayDependOnPosition(const dom::TElement& element) const {
  if (FAnyPositional || FUsesSiblingCombinators) return true;
  if (!element.Id().empty() && FPositionalIds.count(Key(element.Id()))) return true;
  for (const std::wstring& name : element.Classes())
    if (FPositionalClasses.count(Key(name))) return true;
  return FPositionalTypes.count(Key(element.LocalName())) > 0;
}

void TRuleIndex::Match(const std::vector<TIndexedRule>* bucket, const dom::TElement& element,
                       const TAncestorFilter& filter, std::vector<const TIndexedRule*>& out) const {
  if (!bucket) return;
  for (const TIndexedRule& rule : *bucket) {
    bool possible = true;
    // A miss in the filter proves that a required ancestor is absent and saves the full match. A
    // hit proves nothing, so css::Matches decides.
    for (unsigned char i = 0; i < rule.AncestorCount && possible; ++i) possible = filter.MayContain(rule.Ancestors[i]);
    if (possible && css::Matches(*rule.Selector, element)) out.push_back(&rule);
  }
}

void TRuleIndex::Collect(const dom::TElement& element, const TAncestorFilter& filter,
                         std::vector<const TIndexedRule*>& out) const {
  auto find = [](const auto& map, const std::wstring& key) -> const std::vector<TIndexedRule>* {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
  };
  if (!element.Id().empty()) Match(find(FIds, Key(element.Id())), element, filter, out);
  for (size_t i = 0; i < element.Classes().size(); ++i) {
    std::wstring key = Key(element.Classes()[i]);
    bool repeated = false;  // class="a a" must not match a rule twice
    // Names are compared as keys, so class="a A" also visits its shared bucket once; css::Matches
    // sees the whole element either way.
    for (size_t j = 0; j < i && !repeated; ++j) repeated = Key(element.Classes()[j]) == key;
    if (!repeated) Match(find(FClasses, key), element, filter, out);
  }
  // Type keys are lower case, so names outside HTML are lowered to meet them: linearGradient is
  // looked up as lineargradient.
  Match(find(FTypes, element.Namespace() == dom::TNamespace::Html ? element.LocalName() : Key(element.LocalName())),
        element, filter, out);
  // Rules without a key can pick any element, so this bucket is tried for all of them and its size
  // weighs on every call.
  Match(&FUniversal, element, filter, out);
}

}  // namespace style
