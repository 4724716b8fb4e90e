/*
 * Decides whether an element fits a selector by testing the subject compound first and then
 * walking left through parents and earlier siblings, and searches below a root for the elements
 * that a list picks. Each public call works with its own TContext, which carries the scope, the
 * quirks flag, the current :has() anchor and the memo through the whole recursion. MatchFrom tests
 * a compound, that tests its simple selectors, and pseudo-classes with selector arguments lead
 * back into MatchFrom. The memo is keyed by the addresses of selector parts and elements, so
 * neither the list nor the tree may change while a context is in use.
 */
#include "runtime/css/SelectorMatch.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "runtime/css/Tokenizer.h"

namespace css {

namespace {
using dom::TElement;

// Attributes whose values HTML compares case-insensitively in selectors on HTML elements.
constexpr std::wstring_view kCaseInsensitiveAttributes[] = {
    L"accept", L"accept-charset", L"align", L"alink", L"axis", L"bgcolor", L"charset", L"checked",
    L"clear", L"codetype", L"color", L"compact", L"declare", L"defer", L"dir", L"direction",
    L"disabled", L"enctype", L"face", L"frame", L"hreflang", L"http-equiv", L"lang", L"language",
    L"link", L"media", L"method", L"multiple", L"nohref", L"noresize", L"noshade", L"nowrap",
    L"readonly", L"rel", L"rev", L"rules", L"scope", L"scrolling", L"selected", L"shape",
    L"target", L"text", L"type", L"valign", L"valuetype", L"vlink",
};

// The separators of words in an attribute value for [name~=value]. Vertical tab and no-break space
// are not among them, so they stay part of a word.
bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\f' || c == L'\r'; }

// Why a match failed, so that the search of an outer combinator knows whether to go on
// (Servo's and WebKit's shortcuts): no other sibling, or no other ancestor, can help.
enum class TResult { Matched, RestartFromLaterSibling, RestartFromDescendant, NotMatchedGlobally };

// One context serves one call, or one whole tree walk in ForEachMatch. Scope and Quirks stay fixed
// for that time, which is why remembered results need not be keyed by them.
struct TContext {
  // When null, :scope falls back to the element directly under the document.
  const TElement* Scope = nullptr;
  const TElement* Anchor = nullptr;  // the element whose :has() is being matched
  // Makes ids and classes compare ignoring ASCII case; type and attribute names do not depend on
  // it.
  bool Quirks = false;
  // Results of selector arguments with combinators, per element: nested :is(a b) would
  // otherwise search the same ancestors again for every outer candidate.
  // Made on first use, as few selectors need it.
  using TMemo = std::unordered_map<const TSimpleSelector*, std::unordered_map<const TElement*, bool>>;
  std::unique_ptr<TMemo> Memo;
};

// Declared ahead because the matching is mutually recursive: a compound can hold :is(), :not() or
// :has(), whose arguments are matched by MatchFrom again.
bool MatchesCompound(const TCompoundSelector& compound, const TElement& element, TContext& context);

// Matches Compounds[index] on the element and the rest of the list on what its combinator reaches.
// For "a b c" on a c element, index 0 fits, the loop climbs to a b and recurses to look for an a.
// If no a is above that b, the result is NotMatchedGlobally and the climb ends, since a b further
// up has even fewer ancestors to offer.
TResult MatchFrom(const TSelector& selector, size_t index, const TElement& element, TContext& context) {
  const TCompoundSelector& compound = selector.Compounds[index];
  // The weakest failure: only this element was wrong, so an outer sibling or ancestor search may
  // still go on to its next candidate.
  if (!MatchesCompound(compound, element, context)) return TResult::RestartFromLaterSibling;
  if (index + 1 == selector.Compounds.size()) return TResult::Matched;
  TCombinator combinator = compound.Combinator;
  bool sibling = combinator == TCombinator::NextSibling || combinator == TCombinator::SubsequentSibling;
  for (const TElement* next = &element;;) {
    next = sibling ? next->PreviousElementSibling() : next->ParentElement();
    // Running out of siblings leaves hope only with a different ancestor; running out of ancestors
    // leaves none, as every candidate further out has a subset of the same ancestors.
    if (!next) return sibling ? TResult::RestartFromDescendant : TResult::NotMatchedGlobally;
    TResult result = MatchFrom(selector, index + 1, *next, context);
    // "+" has exactly one candidate, so its result is handed on as it is, whatever it says.
    if (result == TResult::Matched || result == TResult::NotMatchedGlobally || combinator == TCombinator::NextSibling)
      return result;
    // ">" also has one candidate, the parent. Earlier siblings share that parent and would fail
    // the same way, so an outer "~" search is told to stop while an outer descendant search may
    // continue.
    if (combinator == TCombinator::Child) return TResult::RestartFromDescendant;
    // Siblings further back have the same ancestors and fewer siblings before them, so they cannot
    // succeed either. A descendant combinator reaches none of these returns and simply climbs on.
    if (combinator == TCombinator::SubsequentSibling && result == TResult::RestartFromDescendant) return result;
  }
}

bool MatchesSelector(const TSelector& selector, const TElement& element, TContext& context) {
  return MatchFrom(selector, 0, element, context) == TResult::Matched;
}

// Returns the stored answer for this simple selector and element, or runs compute once and stores
// what it gives. The answer may depend only on these two and on what stays fixed in the context.
template <typename F>
bool Remembered(const TSimpleSelector& simple, const TElement& element, TContext& context, F compute) {
  if (!context.Memo) context.Memo = std::make_unique<TContext::TMemo>();
  // The reference must survive compute(), which may add entries for nested selectors to the outer
  // map. References to elements of an unordered_map stay valid when it grows; an iterator kept
  // across the call would not.
  std::unordered_map<const TElement*, bool>& memo = (*context.Memo)[&simple];
  if (auto known = memo.find(&element); known != memo.end()) return known->second;
  bool result = compute();
  memo[&element] = result;
  return result;
}

// Shared by :is(), :where(), :not() and the "of S" of :nth-child(). An empty argument list matches
// nothing, so :not() over it would hold for any element.
bool MatchesAnyArgument(const TSimpleSelector& simple, const TElement& element, TContext& context) {
  auto any = [&] {
    return std::any_of(simple.Arguments.begin(), simple.Arguments.end(),
                       [&](const TSelector& s) { return MatchesSelector(s, element, context); });
  };
  // Arguments of a single compound look at no ancestors or siblings through combinators, so
  // testing them again is usually cheaper than a memo entry.
  bool combinators = std::any_of(simple.Arguments.begin(), simple.Arguments.end(),
                                 [](const TSelector& s) { return s.Compounds.size() > 1; });
  return combinators ? Remembered(simple, element, context, any) : any();
}

// Whether a relative selector of :has() picks an element where it can lead from the anchor:
// among its descendants, or among its later siblings (and theirs, past a child or
// descendant combinator).
bool HasRelative(const TSelector& relative, const TElement& anchor, TContext& context) {
  auto picks = [&](const dom::TNode& n) {
    return n.IsElement() && MatchesSelector(relative, static_cast<const TElement&>(n), context);
  };
  // Visits the whole subtree below root but not root itself, and stops at the first element
  // picked.
  auto picksInside = [&](const dom::TNode& root) {
    for (const dom::TNode* n = root.FirstChild(); n; n = n->NextInTree(&root))
      if (picks(*n)) return true;
    return false;
  };
  // The last compound is the anchor placeholder, so the one before it holds the combinator written
  // first in the argument. For ":has(> a b)" the list is b, a, anchor, and the combinator of a is
  // ">". This needs at least two compounds, which the placeholder guarantees.
  TCombinator leading = relative.Compounds[relative.Compounds.size() - 2].Combinator;
  if (leading == TCombinator::Child || leading == TCombinator::Descendant) return picksInside(anchor);
  // In ":has(+ p b)" the subject b lies inside a later sibling, so the siblings' subtrees must be
  // searched; in ":has(+ p)" the siblings alone are enough.
  bool downwards = std::any_of(relative.Compounds.begin(), relative.Compounds.end(), [](const TCompoundSelector& c) {
    return c.Combinator == TCombinator::Child || c.Combinator == TCombinator::Descendant;
  });
  // Goes over all later siblings even for "+". A sibling too far away is refused by MatchFrom,
  // because its chain of combinators does not end at the anchor.
  for (const TElement* sibling = anchor.NextElementSibling(); sibling; sibling = sibling->NextElementSibling()) {
    if (picks(*sibling) || (downwards && picksInside(*sibling))) return true;
  }
  return false;
}

// The result can be remembered although Anchor changes during the work, because the anchor is
// always the element that the entry is keyed by.
bool MatchesHas(const TSimpleSelector& simple, const TElement& element, TContext& context) {
  return Remembered(simple, element, context, [&] {
    // A :has() can be reached while another is being matched, so the outer anchor is put back
    // afterwards; otherwise the rest of the outer argument would compare with the wrong element.
    const TElement* outer = context.Anchor;
    context.Anchor = &element;
    bool found = std::any_of(simple.Arguments.begin(), simple.Arguments.end(),
                             [&](const TSelector& relative) { return HasRelative(relative, element, context); });
    context.Anchor = outer;
    return found;
  });
}

bool EqualText(std::wstring_view a, std::wstring_view b, bool ignoreCase) { return ignoreCase ? EqualsIgnoringCase(a, b) : a == b; }

// Browsers compare the names of SVG and MathML elements and attributes ignoring case too
// in HTML documents, though the standard keeps their case.
const std::wstring* FindAttribute(const TElement& element, const TSimpleSelector& simple) {
  // HTML elements are looked up directly by the lower-case name; others need a scan, as their
  // attribute names may hold capitals.
  if (element.Namespace() == dom::TNamespace::Html) return element.Attribute(simple.LowerName);
  for (const dom::TAttribute& attribute : element.Attributes())
    if (EqualsIgnoringCase(attribute.Name, simple.Name)) return &attribute.Value;
  return nullptr;
}

bool MatchesAttribute(const TSimpleSelector& simple, const TElement& element) {
  bool html = element.Namespace() == dom::TNamespace::Html;
  const std::wstring* found = FindAttribute(element, simple);
  if (!found) return false;
  if (simple.Operator == TAttributeOperator::Exists) return true;
  // An explicit flag wins over the table: [type=A] ignores case on an HTML element, [type=A s]
  // does not, and [id=A i] does although id is not listed.
  bool ignoreCase = simple.Case == TSimpleSelector::TCase::Insensitive ||
                    (simple.Case == TSimpleSelector::TCase::Default && html &&
                     std::find(std::begin(kCaseInsensitiveAttributes), std::end(kCaseInsensitiveAttributes),
                               simple.LowerName) != std::end(kCaseInsensitiveAttributes));
  std::wstring value = ignoreCase ? LowerAscii(*found) : *found;
  std::wstring wanted = ignoreCase ? LowerAscii(simple.Value) : simple.Value;
  switch (simple.Operator) {
    case TAttributeOperator::Equals: return value == wanted;
    case TAttributeOperator::Includes: {
      // A wanted value with a space in it can equal no single word, and an empty one must not
      // match the empty piece that trailing spaces leave at the end of the loop below.
      if (wanted.empty() || std::any_of(wanted.begin(), wanted.end(), IsSpace)) return false;
      for (size_t i = 0; i < value.size();) {
        while (i < value.size() && IsSpace(value[i])) ++i;
        size_t start = i;
        while (i < value.size() && !IsSpace(value[i])) ++i;
        if (std::wstring_view(value).substr(start, i - start) == wanted) return true;
      }
      return false;
    }
    // The hyphen is part of the prefix, so "en" fits "en" and "en-US" but not "english".
    case TAttributeOperator::DashMatch: return value == wanted || value.starts_with(wanted + L"-");
    // Every string starts with, ends with and contains the empty string, so these three operators
    // refuse an empty value explicitly.
    case TAttributeOperator::Prefix: return !wanted.empty() && value.starts_with(wanted);
    case TAttributeOperator::Suffix: return !wanted.empty() && value.ends_with(wanted);
    case TAttributeOperator::Substring: return !wanted.empty() && value.find(wanted) != std::wstring::npos;
    case TAttributeOperator::Exists: break;
  }
  return true;
}

bool SameType(const TElement& a, const TElement& b) { return a.Namespace() == b.Namespace() && a.LocalName() == b.LocalName(); }

enum class TCount { All, OfType, OfSelector };

// The element's 1-based place among the siblings that count, from the first or the last.
long long Place(const TElement& element, bool fromEnd, TCount count, const TSimpleSelector& simple, TContext& context) {
  // The element counts as the first without being tested, so with OfSelector the caller must have
  // checked that it matches.
  long long place = 1;
  for (const TElement* e = fromEnd ? element.NextElementSibling() : element.PreviousElementSibling(); e;
       e = fromEnd ? e->NextElementSibling() : e->PreviousElementSibling()) {
    if (count == TCount::All || (count == TCount::OfType ? SameType(*e, element) : MatchesAnyArgument(simple, *e, context)))
      ++place;
  }
  return place;
}

bool MatchesNth(const TSimpleSelector& simple, const TElement& element, TContext& context) {
  bool fromEnd = simple.Pseudo == TPseudoClass::NthLastChild || simple.Pseudo == TPseudoClass::NthLastOfType;
  bool ofType = simple.Pseudo == TPseudoClass::NthOfType || simple.Pseudo == TPseudoClass::NthLastOfType;
  TCount count = ofType ? TCount::OfType : simple.Arguments.empty() ? TCount::All : TCount::OfSelector;
  // Without this, an element that S does not pick would still get a place and could match.
  if (count == TCount::OfSelector && !MatchesAnyArgument(simple, element, context)) return false;
  // Computed as long long, so subtracting an extreme B cannot overflow an int.
  long long n = Place(element, fromEnd, count, simple, context) - simple.B;
  if (simple.A == 0) return n == 0;
  // Looks for a k >= 0 with A * k == n. For 2n+1 at place 3, n is 2 and k is 1, a match. For -n+3,
  // place 2 gives n = -1 and k = 1, while place 4 gives n = 1 and k = -1, no match. A quotient
  // truncated to 0, as in -1 / 2, is caught by the remainder.
  return n / simple.A >= 0 && n % simple.A == 0;
}

bool IsFormControl(const TElement& e) {
  for (std::wstring_view name : {L"button", L"input", L"select", L"textarea", L"optgroup", L"option", L"fieldset"})
    if (e.IsHtml(name)) return true;
  return false;
}

// Disabled as the HTML standard says: its own attribute, its optgroup's, or a disabled
// fieldset around it (outside that fieldset's first legend).
bool IsDisabled(const TElement& e) {
  // The state bit counts for any element, before the restriction to form controls.
  if (e.State() & dom::StateDisabled) return true;
  if (!IsFormControl(e)) return false;
  if (e.HasAttribute(L"disabled")) return true;
  const TElement* parent = e.ParentElement();
  // Options and optgroups return here, so a disabled fieldset around them has no effect on them.
  if (e.IsHtml(L"option")) return parent && parent->IsHtml(L"optgroup") && parent->HasAttribute(L"disabled");
  if (e.IsHtml(L"optgroup")) return false;
  for (const TElement* a = parent; a; a = a->ParentElement()) {
    if (!a->IsHtml(L"fieldset") || !a->HasAttribute(L"disabled")) continue;
    const TElement* legend = a->FirstElementChild();
    while (legend && !legend->IsHtml(L"legend")) legend = legend->NextElementSibling();
    // Being in the first legend exempts the element from this fieldset only; the loop goes on, and
    // a disabled fieldset further out can still disable it.
    if (!legend || !legend->Contains(e)) return true;
  }
  return false;
}

bool MatchesLanguage(const std::wstring& ranges, const TElement& element) {
  const std::wstring* lang = nullptr;
  // The nearest lang attribute decides, even an empty one: it ends the climb and then matches no
  // range, not even "*".
  for (const TElement* e = &element; e && !lang; e = e->ParentElement()) lang = e->Attribute(L"lang");
  if (!lang || lang->empty()) return false;
  // For "en,fr" the pieces are 0 to 2 and 3 to 5; start then becomes 6, past the size, and the
  // loop ends. A missing comma gives npos, which min turns into the end of the string.
  for (size_t start = 0; start <= ranges.size();) {
    size_t end = std::min(ranges.find(L',', start), ranges.size());
    std::wstring_view range = std::wstring_view(ranges).substr(start, end - start);
    // A range fits the whole tag or a prefix that ends at a hyphen: "en" fits "en-US", where the
    // character at index 2 is '-', but not "eng".
    if (range == L"*" || EqualsIgnoringCase(*lang, range) ||
        (lang->size() > range.size() && (*lang)[range.size()] == L'-' &&
         EqualsIgnoringCase(std::wstring_view(*lang).substr(0, range.size()), range)))
      return true;
    start = end + 1;
  }
  return false;
}

bool HasFocusWithin(const TElement& element) {
  if (element.State() & dom::StateFocus) return true;
  for (const dom::TNode* n = element.FirstChild(); n; n = n->NextInTree(&element))
    if (n->IsElement() && (static_cast<const TElement*>(n)->State() & dom::StateFocus)) return true;
  return false;
}

bool MatchesPseudoClass(const TSimpleSelector& simple, const TElement& element, TContext& context) {
  unsigned state = element.State();
  switch (simple.Pseudo) {
    case TPseudoClass::FirstChild: return !element.PreviousElementSibling();
    case TPseudoClass::LastChild: return !element.NextElementSibling();
    case TPseudoClass::OnlyChild: return !element.PreviousElementSibling() && !element.NextElementSibling();
    case TPseudoClass::FirstOfType: return Place(element, false, TCount::OfType, simple, context) == 1;
    case TPseudoClass::LastOfType: return Place(element, true, TCount::OfType, simple, context) == 1;
    case TPseudoClass::OnlyOfType:
      return Place(element, false, TCount::OfType, simple, context) == 1 && Place(element, true, TCount::OfType, simple, context) == 1;
    case TPseudoClass::NthChild:
    case TPseudoClass::NthLastChild:
    case TPseudoClass::NthOfType:
    case TPseudoClass::NthLastOfType: return MatchesNth(simple, element, context);
    case TPseudoClass::Not: return !MatchesAnyArgument(simple, element, context);
    case TPseudoClass::Is:
    case TPseudoClass::Where: return MatchesAnyArgument(simple, element, context);
    case TPseudoClass::Has: return MatchesHas(simple, element, context);
    case TPseudoClass::HasAnchor: return &element == context.Anchor;
    case TPseudoClass::Root: return element.Parent() && element.Parent()->Type() == dom::TNodeType::Document;
    // Comments and empty text nodes do not count as content, but text of white space alone does.
    case TPseudoClass::Empty:
      for (const dom::TNode* n = element.FirstChild(); n; n = n->NextSibling())
        if (n->IsElement() || (n->IsText() && !static_cast<const dom::TText*>(n)->Data().empty())) return false;
      return true;
    case TPseudoClass::Scope:
      return context.Scope ? &element == context.Scope : element.Parent() && element.Parent()->Type() == dom::TNodeType::Document;
    case TPseudoClass::Link:
      return (element.IsHtml(L"a") || element.IsHtml(L"area") || element.IsHtml(L"link")) && element.HasAttribute(L"href");
    case TPseudoClass::Visited:  // nothing is remembered
    case TPseudoClass::Target: return false;
    case TPseudoClass::Lang: return MatchesLanguage(simple.Value, element);
    case TPseudoClass::Hover: return state & dom::StateHover;
    case TPseudoClass::Active: return state & dom::StateActive;
    case TPseudoClass::Focus:
    case TPseudoClass::FocusVisible: return state & dom::StateFocus;
    case TPseudoClass::FocusWithin: return HasFocusWithin(element);
    case TPseudoClass::Checked: return state & dom::StateChecked;
    case TPseudoClass::Disabled: return IsDisabled(element);
    // Not the plain opposite of :disabled: an element that is no form control, such as a div,
    // matches neither unless its state bit is set.
    case TPseudoClass::Enabled: return IsFormControl(element) && !IsDisabled(element);
  }
  return false;
}

bool MatchesSimple(const TSimpleSelector& simple, const TElement& element, TContext& context) {
  switch (simple.Kind) {
    case TSimpleSelector::TKind::Type:
      if (simple.NoNamespace) return false;
      // LowerName compares exactly for HTML elements, which relies on their local names being in
      // lower case; SVG names such as linearGradient need the comparison ignoring case.
      return element.Namespace() == dom::TNamespace::Html ? element.LocalName() == simple.LowerName
                                                          : EqualsIgnoringCase(element.LocalName(), simple.Name);
    // An element without an id is refused before the comparison, so an empty value cannot match
    // it.
    case TSimpleSelector::TKind::Id: return !element.Id().empty() && EqualText(element.Id(), simple.Value, context.Quirks);
    case TSimpleSelector::TKind::Class:
      return std::any_of(element.Classes().begin(), element.Classes().end(),
                         [&](const std::wstring& c) { return EqualText(c, simple.Value, context.Quirks); });
    case TSimpleSelector::TKind::Attribute: return MatchesAttribute(simple, element);
    case TSimpleSelector::TKind::PseudoClass: return MatchesPseudoClass(simple, element, context);
  }
  return false;
}

// all_of is true for an empty list, which is how "*" matches every element. The first simple
// selector that fails ends the test.
bool MatchesCompound(const TCompoundSelector& compound, const TElement& element, TContext& context) {
  return std::all_of(compound.Simple.begin(), compound.Simple.end(),
                     [&](const TSimpleSelector& simple) { return MatchesSimple(simple, element, context); });
}

TContext ContextFor(const dom::TNode& node, const TElement* scope) {
  TContext context;
  context.Scope = scope;
  context.Quirks = node.Document().Mode() == dom::TQuirksMode::Quirks;
  return context;
}

// Passes each matching element to found until that returns false. One context serves the whole
// walk, so remembered results are reused between elements; found must therefore leave the tree
// unchanged.
template <typename F>
void ForEachMatch(const TSelectorList& list, const dom::TNode& root, F found) {
  const TElement* scope = root.IsElement() ? static_cast<const TElement*>(&root) : nullptr;
  TContext context = ContextFor(root, scope);
  // Starts at the first child, so root is never a result itself, though compounds to the left may
  // match root or its ancestors.
  for (const dom::TNode* n = root.FirstChild(); n; n = n->NextInTree(&root)) {
    if (!n->IsElement()) continue;
    auto* element = const_cast<TElement*>(static_cast<const TElement*>(n));
    for (const TSelector& selector : list)
      if (selector.PseudoElement == TPseudoElement::None && MatchesSelector(selector, *element, context)) {
        if (!found(element)) return;
        // Leaves the list after the first selector that fits, so an element that several selectors
        // pick is reported once.
        break;
      }
  }
}
}  // namespace

// The pseudo-element is not looked at here, so the caller has to check it. The memo ends with the
// call, and nothing is reused between calls.
bool Matches(const TSelector& selector, const dom::TElement& element, const dom::TElement* scope) {
  TContext context = ContextFor(element, scope);
  return MatchesSelector(selector, element, context);
}

std::vector<dom::TElement*> QuerySelectorAll(const TSelectorList& list, const dom::TNode& root) {
  std::vector<dom::TElement*> found;
  ForEachMatch(list, root, [&](dom::TElement* e) {
    found.push_back(e);
    return true;
  });
  return found;
}

dom::TElement* QuerySelector(const TSelectorList& list, const dom::TNode& root) {
  dom::TElement* first = nullptr;
  ForEachMatch(list, root, [&](dom::TElement* e) {
    first = e;
    // Returning false ends the walk at the first match, so the rest of the tree is not visited.
    return false;
  });
  return first;
}

}  // namespace css
