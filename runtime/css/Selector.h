// Selectors (Level 3, the common Level 4 parts with :has(), and the '&' of nested rules) read
// from a style rule's prelude: each complex selector is kept right to left, as it is matched,
// with its specificity and its pseudo-element. Matching against the tree is in SelectorMatch.h.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/css/Syntax.h"

namespace css {

// Deepest nesting of selector functions (:not(:is(...))); a deeper selector is invalid.
constexpr int kMaxSelectorNesting = 16;

// Other: one the engine knows of but never draws (::selection, ::placeholder, ::-webkit-...).
enum class TPseudoElement : unsigned char { None, Before, After, Marker, FirstLine, FirstLetter, Other };

enum class TPseudoClass : unsigned char {
  FirstChild, LastChild, OnlyChild, FirstOfType, LastOfType, OnlyOfType,
  NthChild, NthLastChild, NthOfType, NthLastOfType,
  Not, Is, Where, Has, Root, Empty, Scope, Link, Visited, Target, Lang,
  Hover, Active, Focus, FocusWithin, FocusVisible, Checked, Disabled, Enabled,
  HasAnchor,  // never written: the element of a :has(), leftmost in each of its arguments
};

enum class TAttributeOperator : unsigned char { Exists, Equals, Includes, DashMatch, Prefix, Suffix, Substring };

struct TSelector;

struct TSimpleSelector {
  enum class TKind : unsigned char { Type, Id, Class, Attribute, PseudoClass };
  // For attribute values: as the attribute decides, or the i or s flag.
  enum class TCase : unsigned char { Default, Insensitive, Sensitive };
  TKind Kind = TKind::Type;
  TPseudoClass Pseudo = TPseudoClass::Root;
  TAttributeOperator Operator = TAttributeOperator::Exists;
  TCase Case = TCase::Default;
  bool NoNamespace = false;  // Type: "|name", which no element of an HTML document has
  std::wstring Name;       // Type and Attribute: as written
  std::wstring LowerName;  // Type and Attribute: lower case, for HTML elements
  std::wstring Value;      // Id, Class, Attribute; Lang: the ranges apart by commas
  int A = 0, B = 0;        // the An+B of the :nth-* classes
  std::vector<TSelector> Arguments;  // :not(), :is(), :where(), :has(), and the "of S" of :nth-child()
};

enum class TCombinator : unsigned char { None, Descendant, Child, NextSibling, SubsequentSibling };

struct TCompoundSelector {
  std::vector<TSimpleSelector> Simple;  // empty for "*"
  TCombinator Combinator = TCombinator::None;  // to the compound after it in the list (its left)
};

struct TSelector {
  std::vector<TCompoundSelector> Compounds;  // right to left: the subject first
  TPseudoElement PseudoElement = TPseudoElement::None;
  // (ids << 20) | (classes, attributes and pseudo-classes << 10) | (types and pseudo-elements),
  // each saturating at 1023, so that specificities compare as numbers.
  unsigned Specificity = 0;
};

using TSelectorList = std::vector<TSelector>;

// A style rule's selector list; nothing when any of it is invalid, which drops the rule. For a
// rule nested in another, parent is the other's list: '&' stands for it, and a selector
// without '&' is relative to it ("> a" and "a" read as "& > a" and "& a").
std::optional<TSelectorList> ParseSelectorList(const std::vector<TComponentValue>& prelude,
                                               const TSelectorList* parent = nullptr);
std::optional<TSelectorList> ParseSelectorList(std::wstring_view text, const TSelectorList* parent = nullptr);

}  // namespace css
