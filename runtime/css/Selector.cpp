/*
 * Turns a rule's prelude, or a text, into a list of complex selectors with their specificities, or
 * into nothing when the input is invalid. List cuts the input at its commas, Complex reads one
 * selector as compounds joined by combinators, and Compound reads the simple selectors that apply
 * to one element. A selector function gets a new parser over its children, one level deeper, and
 * what that parser reads is stored in the simple selector. The parsers share one TShared, so the
 * compound budget and the '&' flag cover a selector together with its arguments; List resets both
 * only at depth 0.
 */
#include "runtime/css/Selector.h"

#include <algorithm>
#include <utility>

#include "runtime/css/Parser.h"
#include "runtime/css/Tokenizer.h"

namespace css {

namespace {
using K = TToken::TKind;
using V = TComponentValue::TKind;

// Compounds in one complex selector, its arguments' included: matching recurses once per compound.
constexpr size_t kMaxCompounds = 256;
// Three ten-bit counters packed in one number, so that comparing two specificities as plain
// integers compares ids first, then classes, then types. One id and two classes make 1048576 +
// 2048 = 1050624.
constexpr unsigned kId = 1u << 20, kClass = 1u << 10, kType = 1;

// Adds specificities field by field, each field saturating.
unsigned AddSpecificity(unsigned x, unsigned y) {
  unsigned sum = 0;
  for (unsigned shift : {20u, 10u, 0u}) {
    // A plain sum of the packed numbers would carry out of a full field: 1023 types plus one more
    // would turn into a class. Here the field stays at 1023.
    unsigned field = ((x >> shift) & 1023) + ((y >> shift) & 1023);
    sum |= std::min(field, 1023u) << shift;
  }
  return sum;
}

struct TPseudoClassName {
  std::wstring_view Name;
  TPseudoClass Pseudo;
};

// Names valid without parentheses. The functions have a table of their own, so ":not" without
// arguments and ":hover()" are both found in neither place they are looked up, and fail.
constexpr TPseudoClassName kPseudoClasses[] = {
    {L"first-child", TPseudoClass::FirstChild}, {L"last-child", TPseudoClass::LastChild},
    {L"only-child", TPseudoClass::OnlyChild}, {L"first-of-type", TPseudoClass::FirstOfType},
    {L"last-of-type", TPseudoClass::LastOfType}, {L"only-of-type", TPseudoClass::OnlyOfType},
    {L"root", TPseudoClass::Root}, {L"empty", TPseudoClass::Empty}, {L"scope", TPseudoClass::Scope},
    {L"link", TPseudoClass::Link}, {L"any-link", TPseudoClass::Link}, {L"visited", TPseudoClass::Visited},
    {L"target", TPseudoClass::Target}, {L"hover", TPseudoClass::Hover}, {L"active", TPseudoClass::Active},
    {L"focus", TPseudoClass::Focus}, {L"focus-within", TPseudoClass::FocusWithin},
    {L"focus-visible", TPseudoClass::FocusVisible}, {L"checked", TPseudoClass::Checked},
    {L"disabled", TPseudoClass::Disabled}, {L"enabled", TPseudoClass::Enabled},
};

constexpr TPseudoClassName kPseudoFunctions[] = {
    {L"nth-child", TPseudoClass::NthChild}, {L"nth-last-child", TPseudoClass::NthLastChild},
    {L"nth-of-type", TPseudoClass::NthOfType}, {L"nth-last-of-type", TPseudoClass::NthLastOfType},
    {L"not", TPseudoClass::Not}, {L"is", TPseudoClass::Is}, {L"where", TPseudoClass::Where}, {L"has", TPseudoClass::Has},
    {L"lang", TPseudoClass::Lang},
};

std::optional<TPseudoClass> FindPseudo(const auto& table, std::wstring_view name) {
  for (const TPseudoClassName& entry : table)
    if (EqualsIgnoringCase(entry.Name, name)) return entry.Pseudo;
  return std::nullopt;
}

// Pseudo-elements; those the engine never draws still make a valid selector, which picks
// nothing, so that the rest of its list stays.
std::optional<TPseudoElement> FindPseudoElement(std::wstring_view name, bool legacy) {
  // Names compare without regard to ASCII case, so "::BEFORE" is the same as "::before".
  std::wstring lower = LowerAscii(name);
  if (lower == L"before") return TPseudoElement::Before;
  if (lower == L"after") return TPseudoElement::After;
  if (lower == L"first-line") return TPseudoElement::FirstLine;
  if (lower == L"first-letter") return TPseudoElement::FirstLetter;
  // With a single colon only the four names above count as pseudo-elements; ":marker" is invalid
  // while "::marker" is not.
  if (legacy) return std::nullopt;
  if (lower == L"marker") return TPseudoElement::Marker;
  if (lower == L"selection" || lower == L"placeholder" || lower == L"backdrop" || lower == L"file-selector-button" ||
      lower.starts_with(L"-webkit-"))
    return TPseudoElement::Other;
  return std::nullopt;
}

// Converting a double outside the range of int is undefined behaviour, so the value is limited
// first. The bound of 1e9 also leaves room to negate the result.
int ClampToInt(double value) { return static_cast<int>(std::clamp(value, -1e9, 1e9)); }

// Counts the compounds of the arguments at any depth as well. A parent list may already hold
// copies of its own parent inside :is(), and those have to count against the budget too.
size_t CountCompounds(const TSelectorList& list) {
  size_t count = 0;
  for (const TSelector& selector : list)
    for (const TCompoundSelector& compound : selector.Compounds) {
      ++count;
      for (const TSimpleSelector& simple : compound.Simple) count += CountCompounds(simple.Arguments);
    }
  return count;
}

// An empty list, which a forgiving :is() can leave behind, gives 0.
unsigned MostSpecific(const TSelectorList& list) {
  unsigned most = 0;
  for (const TSelector& selector : list) most = std::max(most, selector.Specificity);
  return most;
}

// What the parsers of a selector list and of its arguments share.
struct TShared {
  const TSelectorList* Parent = nullptr;  // of a nested style rule: what '&' stands for
  size_t Compounds = 0;                   // in the complex selector being read, copies of the parent's too
  bool Nesting = false;                   // whether that selector has a '&'
};

// Reads one vector of values through a cursor, FPos, and an exclusive end, FEnd. A new parser has
// an empty range: List, Nth and Languages set it themselves, and Attribute sets FEnd by hand
// before it calls AttributeContents.
class TSelectorParser {
public:
  // depth: of selector functions around the input (0 for a rule's prelude); inHas: inside a
  // :has(), where no other :has() may be.
  TSelectorParser(const std::vector<TComponentValue>& values, int depth, TShared& shared, bool inHas = false)
      : FValues(values), FDepth(depth), FShared(shared), FInHas(inHas) {}

  // The whole input as a selector list; forgiving (:is, :where) drops its bad selectors,
  // relative (:has) ones may start with a combinator.
  std::optional<TSelectorList> List(bool forgiving, bool relative = false) {
    TSelectorList list;
    size_t start = 0;
    // Runs one step past the last value, so that the end of the input closes the last selector as
    // a comma would: "a, b" is four values and gives the ranges [0, 1) and [2, 4). Commas inside
    // parentheses or brackets are children of their block and do not split here.
    for (size_t i = 0; i <= FValues.size(); ++i) {
      if (i < FValues.size() && !IsToken(i, K::Comma)) continue;
      FPos = start;
      FEnd = i;
      // Only the outermost list starts a new budget. An argument list keeps counting on behalf of
      // the selector around it, and even selectors that a forgiving list drops stay counted.
      if (FDepth == 0) {
        FShared.Compounds = 0;
        FShared.Nesting = false;
      }
      std::optional<TSelector> selector = Complex(relative);
      if (selector)
        list.push_back(std::move(*selector));
      else if (!forgiving)
        return std::nullopt;
      start = i + 1;
    }
    if (list.empty() && !forgiving) return std::nullopt;
    return list;
  }

  // An+B from the start of the input, then for nth-child "of S".
  bool Nth(TSimpleSelector& simple, bool allowOf) {
    FPos = 0;
    FEnd = FValues.size();
    if (!AnPlusB(simple.A, simple.B)) return false;
    SkipWhitespace();
    if (AtEnd()) return true;
    const TToken* of = TokenAt(FPos);
    if (!allowOf || !of || of->Kind != K::Ident || !EqualsIgnoringCase(of->Text, L"of")) return false;
    // The parser keeps a reference to its input, so this copy of what follows "of" has to outlive
    // the List call. The greater depth keeps List from resetting the shared budget.
    std::vector<TComponentValue> rest(FValues.begin() + FPos + 1, FValues.end());
    std::optional<TSelectorList> list = TSelectorParser(rest, FDepth + 1, FShared, FInHas).List(false);
    if (!list) return false;
    simple.Arguments = std::move(*list);
    return true;
  }

private:
  // Null at the end of the current selector and for a function or block, so callers can look ahead
  // without checking the range first. IsToken is bounded by the whole input instead, which lets
  // List see the commas.
  const TToken* TokenAt(size_t i) const {
    return i < FEnd && FValues[i].Kind == V::Token ? &FValues[i].Token : nullptr;
  }
  bool IsToken(size_t i, K kind) const { return i < FValues.size() && FValues[i].Kind == V::Token && FValues[i].Token.Kind == kind; }
  bool IsDelim(size_t i, wchar_t c) const {
    const TToken* token = TokenAt(i);
    return token && token->Kind == K::Delim && token->Text[0] == c;
  }
  bool AtEnd() const { return FPos >= FEnd; }
  bool SkipWhitespace() {
    size_t start = FPos;
    while (TokenAt(FPos) && TokenAt(FPos)->Kind == K::Whitespace) ++FPos;
    return FPos > start;
  }

  // Reads one complex selector between FPos and FEnd. For "a > b c" the compounds are read as a
  // (None), b (Child), c (Descendant) and stored as c, b, a, each combinator telling how to reach
  // the next compound in the vector.
  std::optional<TSelector> Complex(bool relative) {
    TSelector selector;
    SkipWhitespace();
    TCombinator combinator = TCombinator::None;
    TCombinator leading = Combinator();
    // Only the top level of a nested rule is relative to its parent; the arguments of a function
    // inside it are ordinary selectors, where a leading combinator is an error unless relative is
    // set.
    bool nestedRule = FShared.Parent && FDepth == 0;
    bool leads = leading != TCombinator::None;
    if (leads && !relative && !nestedRule) return std::nullopt;
    if (!leads) leading = TCombinator::Descendant;
    for (;;) {
      if (++FShared.Compounds > kMaxCompounds) return std::nullopt;
      TCompoundSelector compound;
      compound.Combinator = combinator;
      // Also catches a combinator with nothing after it, as in "a >", and two in a row, since
      // Compound then reads nothing.
      if (!Compound(compound, selector)) return std::nullopt;
      selector.Compounds.push_back(std::move(compound));
      bool space = SkipWhitespace();
      if (AtEnd()) break;
      // A pseudo-element may stand only in the last compound written, so "a::before b" is invalid.
      if (selector.PseudoElement != TPseudoElement::None) return std::nullopt;
      combinator = Combinator();
      // Compound stopped at something it cannot read and neither white space nor a combinator
      // explains it, as at the star in "a*".
      if (combinator == TCombinator::None && !space) return std::nullopt;
      if (combinator == TCombinator::None) combinator = TCombinator::Descendant;
    }
    // Each compound took the combinator on its left, which is what it keeps right to left.
    std::reverse(selector.Compounds.begin(), selector.Compounds.end());
    // The element of a :has(), or the parent rule's for a nested selector without '&', is
    // the leftmost compound, reached through the leading combinator.
    if (relative || (nestedRule && (leads || !FShared.Nesting))) {
      selector.Compounds.back().Combinator = leading;
      TCompoundSelector anchor;
      anchor.Simple.push_back(relative ? HasAnchor() : Nesting(selector));
      if (++FShared.Compounds > kMaxCompounds) return std::nullopt;
      selector.Compounds.push_back(std::move(anchor));
    }
    // Nesting adds the parent's compounds without testing the cap, so it is tested once more here.
    // With a parent of 200 compounds, "& &" reaches 2 + 400 = 402 and is refused. Without this
    // limit, copies could double at each level of nested rules.
    return FShared.Compounds <= kMaxCompounds ? std::optional(std::move(selector)) : std::nullopt;
  }

  static TSimpleSelector HasAnchor() {
    TSimpleSelector anchor;
    anchor.Kind = TSimpleSelector::TKind::PseudoClass;
    anchor.Pseudo = TPseudoClass::HasAnchor;
    return anchor;
  }

  // '&': the parent rule's selectors as :is() would take them, or :scope without a parent.
  TSimpleSelector Nesting(TSelector& selector) {
    TSimpleSelector nesting;
    nesting.Kind = TSimpleSelector::TKind::PseudoClass;
    nesting.Pseudo = TPseudoClass::Scope;
    FShared.Nesting = true;
    // Without a parent '&' adds no specificity; with one it adds that of the parent's most
    // specific selector, whichever of them matches.
    if (!FShared.Parent) return nesting;
    nesting.Pseudo = TPseudoClass::Is;
    nesting.Arguments = *FShared.Parent;
    FShared.Compounds += CountCompounds(nesting.Arguments);
    selector.Specificity = AddSpecificity(selector.Specificity, MostSpecific(nesting.Arguments));
    return nesting;
  }

  // '>', '+' or '~' and the white space after it, or None.
  TCombinator Combinator() {
    const TToken* token = TokenAt(FPos);
    if (!token || token->Kind != K::Delim) return TCombinator::None;
    wchar_t c = token->Text[0];
    TCombinator combinator = c == L'>' ? TCombinator::Child
                             : c == L'+' ? TCombinator::NextSibling
                             : c == L'~' ? TCombinator::SubsequentSibling
                                         : TCombinator::None;
    if (combinator != TCombinator::None) {
      ++FPos;
      SkipWhitespace();
    }
    return combinator;
  }

  // Reads simple selectors until white space, the end or a token that starts none, which is left
  // for Complex to judge. False means either an error or that nothing was read.
  bool Compound(TCompoundSelector& compound, TSelector& selector) {
    bool inFunction = FDepth > 0;
    bool any = TypeSelector(compound, selector);
    // The step expression also runs on continue, so "::before" alone makes a valid compound
    // although it adds no simple selector; a break leaves any as it was.
    for (; !AtEnd(); any = true) {
      const TComponentValue& value = FValues[FPos];
      if (value.Kind == V::Token && value.Token.Kind == K::Whitespace) break;
      // Pseudo-classes after one never drawn (::-webkit-scrollbar-thumb:hover) are not read.
      if (selector.PseudoElement == TPseudoElement::Other && IsToken(FPos, K::Colon) && FPos + 1 < FEnd &&
          (FValues[FPos + 1].Kind == V::Function || IsToken(FPos + 1, K::Ident))) {
        FPos += 2;
        continue;
      }
      if (selector.PseudoElement != TPseudoElement::None) return false;  // nothing else follows a pseudo-element
      const TToken& token = value.Token;
      TSimpleSelector simple;
      if (value.Kind == V::Token && token.Kind == K::Hash) {
        // A hash that is not a valid identifier, such as "#1a", is a proper token but no id
        // selector.
        if (!token.IsIdHash) return false;
        simple.Kind = TSimpleSelector::TKind::Id;
        simple.Value = token.Text;
        selector.Specificity = AddSpecificity(selector.Specificity, kId);
        ++FPos;
      } else if (IsDelim(FPos, L'&')) {
        simple = Nesting(selector);
        ++FPos;
      } else if (IsDelim(FPos, L'.')) {
        // White space is a token of its own, so ". a" fails here.
        const TToken* name = TokenAt(FPos + 1);
        if (!name || name->Kind != K::Ident) return false;
        simple.Kind = TSimpleSelector::TKind::Class;
        simple.Value = name->Text;
        selector.Specificity = AddSpecificity(selector.Specificity, kClass);
        FPos += 2;
      } else if (value.Kind == V::Block && token.Kind == K::OpenSquare) {
        if (!Attribute(value.Children, simple)) return false;
        selector.Specificity = AddSpecificity(selector.Specificity, kClass);
        ++FPos;
      } else if (value.Kind == V::Token && token.Kind == K::Colon) {
        ++FPos;
        if (IsToken(FPos, K::Colon) && FPos < FEnd) {
          const TToken* name = TokenAt(++FPos);
          std::optional<TPseudoElement> pseudo = name && name->Kind == K::Ident ? FindPseudoElement(name->Text, false) : std::nullopt;
          // No pseudo-element may stand inside a function: :not(::before) is invalid, while
          // :is(::before, a) merely loses its first argument.
          if (!pseudo || inFunction) return false;
          selector.PseudoElement = *pseudo;
          selector.Specificity = AddSpecificity(selector.Specificity, kType);
          ++FPos;
          continue;
        }
        if (!PseudoClass(simple, selector)) return false;
        if (selector.PseudoElement != TPseudoElement::None) continue;  // a legacy one-colon pseudo-element
      } else {
        break;
      }
      compound.Simple.push_back(std::move(simple));
    }
    return any;
  }

  // [namespace-prefix '|'] (name | '*'), where only '*|' (any) and '|' (none) can be known:
  // no @namespace rule declares a prefix.
  bool TypeSelector(TCompoundSelector& compound, TSelector& selector) {
    // IsDelim is asked only after TokenAt has found a token; a name is an identifier or '*'.
    auto isName = [&](size_t i) {
      const TToken* token = TokenAt(i);
      return token && (token->Kind == K::Ident || IsDelim(i, L'*'));
    };
    bool noNamespace = false;
    if (isName(FPos) && IsDelim(FPos + 1, L'|') && isName(FPos + 2)) {
      // A named prefix such as "svg|a" is refused with FPos unmoved. Compound then meets the
      // identifier, cannot read it and reports that it found nothing, which voids the selector.
      if (!IsDelim(FPos, L'*')) return false;
      FPos += 2;
    } else if (IsDelim(FPos, L'|') && isName(FPos + 1)) {
      noNamespace = true;
      FPos += 1;
    }
    if (!isName(FPos)) return false;
    const TToken& name = *TokenAt(FPos++);
    // A plain '*' or "*|*" sets no condition: it returns true but adds neither a simple selector
    // nor specificity. "|*" does add one, with an empty name, to carry NoNamespace.
    if (name.Kind == K::Ident || noNamespace) {
      TSimpleSelector simple;
      simple.Kind = TSimpleSelector::TKind::Type;
      simple.NoNamespace = noNamespace;
      if (name.Kind == K::Ident) {
        simple.Name = name.Text;
        simple.LowerName = LowerAscii(name.Text);
        selector.Specificity = AddSpecificity(selector.Specificity, kType);
      }
      compound.Simple.push_back(std::move(simple));
    }
    return true;
  }

  bool Attribute(const std::vector<TComponentValue>& block, TSimpleSelector& simple) {
    // The same depth is passed because brackets are not a selector function and do not count as
    // nesting.
    TSelectorParser inner(block, FDepth, FShared, FInHas);
    inner.FEnd = block.size();
    return inner.AttributeContents(simple);
  }

  bool AttributeContents(TSimpleSelector& simple) {
    simple.Kind = TSimpleSelector::TKind::Attribute;
    SkipWhitespace();
    if (IsDelim(FPos, L'*') && IsDelim(FPos + 1, L'|')) {
      FPos += 2;
    } else if (IsDelim(FPos, L'|')) {
      FPos += 1;
    } else if (TokenAt(FPos) && TokenAt(FPos)->Kind == K::Ident && IsDelim(FPos + 1, L'|') && !IsDelim(FPos + 2, L'=')) {
      return false;  // an undeclared namespace prefix
    }
    const TToken* name = TokenAt(FPos);
    if (!name || name->Kind != K::Ident) return false;
    simple.Name = name->Text;
    simple.LowerName = LowerAscii(name->Text);
    ++FPos;
    SkipWhitespace();
    // A bare [name] leaves Operator and Value at their defaults.
    if (AtEnd()) return true;
    static constexpr std::pair<wchar_t, TAttributeOperator> operators[] = {
        {L'~', TAttributeOperator::Includes}, {L'|', TAttributeOperator::DashMatch}, {L'^', TAttributeOperator::Prefix},
        {L'$', TAttributeOperator::Suffix}, {L'*', TAttributeOperator::Substring}};
    if (IsDelim(FPos, L'=')) {
      simple.Operator = TAttributeOperator::Equals;
      FPos += 1;
    } else {
      auto op = std::find_if(std::begin(operators), std::end(operators), [&](auto& o) { return IsDelim(FPos, o.first); });
      // Both characters arrive as separate tokens and must touch: "~ =" is invalid because the
      // second token is white space.
      if (op == std::end(operators) || !IsDelim(FPos + 1, L'=')) return false;
      simple.Operator = op->second;
      FPos += 2;
    }
    SkipWhitespace();
    const TToken* value = TokenAt(FPos);
    // An unquoted value has to be an identifier, so [a=1] is invalid and [a="1"] is not.
    if (!value || (value->Kind != K::Ident && value->Kind != K::String)) return false;
    simple.Value = value->Text;
    ++FPos;
    SkipWhitespace();
    // The optional case flag, as in [type="a" i]. Other words, or anything after the flag, make
    // the selector invalid.
    if (const TToken* flag = TokenAt(FPos); flag && flag->Kind == K::Ident) {
      if (EqualsIgnoringCase(flag->Text, L"i"))
        simple.Case = TSimpleSelector::TCase::Insensitive;
      else if (EqualsIgnoringCase(flag->Text, L"s"))
        simple.Case = TSimpleSelector::TCase::Sensitive;
      else
        return false;
      ++FPos;
      SkipWhitespace();
    }
    return AtEnd();
  }

  // After the colon.
  bool PseudoClass(TSimpleSelector& simple, TSelector& selector) {
    bool inFunction = FDepth > 0;
    if (AtEnd()) return false;
    // Steps over the name or the whole function at once, since a function's arguments are its
    // children and not further values here.
    const TComponentValue& value = FValues[FPos++];
    simple.Kind = TSimpleSelector::TKind::PseudoClass;
    if (value.Kind == V::Token && value.Token.Kind == K::Ident) {
      if (std::optional<TPseudoClass> pseudo = FindPseudo(kPseudoClasses, value.Token.Text)) {
        simple.Pseudo = *pseudo;
        selector.Specificity = AddSpecificity(selector.Specificity, kClass);
        return true;
      }
      std::optional<TPseudoElement> legacy = FindPseudoElement(value.Token.Text, true);
      if (!legacy || inFunction) return false;
      selector.PseudoElement = *legacy;
      selector.Specificity = AddSpecificity(selector.Specificity, kType);
      return true;
    }
    if (value.Kind != V::Function) return false;
    std::optional<TPseudoClass> pseudo = FindPseudo(kPseudoFunctions, value.Token.Text);
    // The depth test bounds the recursion through nested functions. FInHas is handed down to the
    // arguments, so a :has() is also refused when an :is() stands between it and the outer one.
    if (!pseudo || FDepth + 1 >= kMaxSelectorNesting || (FInHas && *pseudo == TPseudoClass::Has)) return false;
    simple.Pseudo = *pseudo;
    TSelectorParser arguments(value.Children, FDepth + 1, FShared, FInHas || *pseudo == TPseudoClass::Has);
    // What the function itself counts for, one class, unless a case below replaces it.
    unsigned own = kClass;
    switch (*pseudo) {
      case TPseudoClass::Not:
      case TPseudoClass::Is:
      case TPseudoClass::Where:
      case TPseudoClass::Has: {
        bool forgiving = *pseudo == TPseudoClass::Is || *pseudo == TPseudoClass::Where;
        std::optional<TSelectorList> list = arguments.List(forgiving, *pseudo == TPseudoClass::Has);
        if (!list) return false;
        simple.Arguments = std::move(*list);
        // The argument list counts as its most specific member: :is(#a, .b) adds one id even for
        // an element that matches only .b. :where() adds nothing.
        own = *pseudo == TPseudoClass::Where ? 0 : MostSpecific(simple.Arguments);
        break;
      }
      case TPseudoClass::Lang:
        if (!arguments.Languages(simple.Value)) return false;
        break;
      default: {
        bool allowOf = *pseudo == TPseudoClass::NthChild || *pseudo == TPseudoClass::NthLastChild;
        if (!arguments.Nth(simple, allowOf)) return false;
        // The class of the function plus the most specific selector after "of": ":nth-child(2 of
        // .a, #b)" adds one id and one class.
        own = AddSpecificity(own, MostSpecific(simple.Arguments));
        break;
      }
    }
    selector.Specificity = AddSpecificity(selector.Specificity, own);
    return true;
  }

  // Idents or strings apart by commas.
  bool Languages(std::wstring& out) {
    FPos = 0;
    FEnd = FValues.size();
    for (;;) {
      SkipWhitespace();
      const TToken* range = TokenAt(FPos);
      if (!range || (range->Kind != K::Ident && range->Kind != K::String)) return false;
      if (!out.empty()) out += L',';
      out += range->Text;
      ++FPos;
      SkipWhitespace();
      if (AtEnd()) return true;
      if (!IsToken(FPos++, K::Comma)) return false;
    }
  }

  // The An+B microsyntax of CSS Syntax Level 3, section 6, on tokens.
  bool AnPlusB(int& a, int& b) {
    SkipWhitespace();
    const TToken* first = TokenAt(FPos);
    if (!first) return false;
    auto signless = [](const TToken* t) { return t && t->Kind == K::Number && t->IsInteger && !t->HasSign; };
    std::wstring rest;  // what follows A: "n", "n-", "n-<digits>"
    if (first->Kind == K::Ident && EqualsIgnoringCase(first->Text, L"odd")) {
      a = 2, b = 1, ++FPos;
      return true;
    }
    if (first->Kind == K::Ident && EqualsIgnoringCase(first->Text, L"even")) {
      a = 2, b = 0, ++FPos;
      return true;
    }
    if (first->Kind == K::Number && first->IsInteger) {
      a = 0, b = ClampToInt(first->Number), ++FPos;
      return true;
    }
    if (first->Kind == K::Dimension && first->IsInteger) {
      a = ClampToInt(first->Number), rest = LowerAscii(first->Text), ++FPos;
    } else if (IsDelim(FPos, L'+') && TokenAt(FPos + 1) && TokenAt(FPos + 1)->Kind == K::Ident) {
      a = 1, rest = LowerAscii(TokenAt(FPos + 1)->Text), FPos += 2;
    } else if (first->Kind == K::Ident && first->Text.starts_with(L"-")) {
      a = -1, rest = LowerAscii(first->Text.substr(1)), ++FPos;
    } else if (first->Kind == K::Ident) {
      a = 1, rest = LowerAscii(first->Text), ++FPos;
    } else {
      return false;
    }
    b = 0;
    if (rest == L"n") {
      size_t before = FPos;
      SkipWhitespace();
      const TToken* next = TokenAt(FPos);
      if (next && next->Kind == K::Number && next->IsInteger && next->HasSign) {
        b = ClampToInt(next->Number), ++FPos;
      } else if (IsDelim(FPos, L'+') || IsDelim(FPos, L'-')) {
        int sign = IsDelim(FPos, L'-') ? -1 : 1;
        ++FPos;
        SkipWhitespace();
        // After a separate sign the number may not carry its own, so "2n + +1" is invalid.
        if (!signless(TokenAt(FPos))) return false;
        b = sign * ClampToInt(TokenAt(FPos)->Number), ++FPos;
      } else {
        // No B follows. The position goes back to just after the "n", leaving a following "of" for
        // Nth to read.
        FPos = before;
      }
      return true;
    }
    if (rest == L"n-") {
      SkipWhitespace();
      // For "2n- 1" the minus went into the unit, so an unsigned number must follow, and it is
      // negated: a = 2, b = -1.
      if (!signless(TokenAt(FPos))) return false;
      b = -ClampToInt(TokenAt(FPos)->Number), ++FPos;
      return true;
    }
    if (rest.size() > 2 && rest.starts_with(L"n-") &&
        std::all_of(rest.begin() + 2, rest.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; })) {
      double digits = 0;
      // Held at 1e9 on each step, so a long run of digits cannot grow without bound. "n-12" gives
      // 1, then 12, and b = -12.
      for (size_t i = 2; i < rest.size(); ++i) digits = std::min(digits * 10 + (rest[i] - L'0'), 1e9);
      b = -ClampToInt(digits);
      return true;
    }
    return false;
  }

  // Kept by reference: the values must outlive the parser.
  const std::vector<TComponentValue>& FValues;
  int FDepth;
  TShared& FShared;
  bool FInHas;
  size_t FPos = 0;
  size_t FEnd = 0;
};
}  // namespace

std::optional<TSelectorList> ParseSelectorList(const std::vector<TComponentValue>& prelude, const TSelectorList* parent) {
  TShared shared;
  shared.Parent = parent;
  return TSelectorParser(prelude, 0, shared).List(false);
}

std::optional<TSelectorList> ParseSelectorList(std::wstring_view text, const TSelectorList* parent) {
  // The temporary values last until the call has returned, which is as long as the parser needs
  // them.
  return ParseSelectorList(ParseComponentValues(text), parent);
}

}  // namespace css
