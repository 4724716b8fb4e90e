/*
 * Decides whether a comma-separated media query list matches a viewport, reading and evaluating in
 * one pass with no tree in between. MediaMatches splits the list and gives the parts to Query,
 * which goes down through Condition and InParens to Feature, where a measured value is compared
 * with the written one. Results have three states: true, false, and nullopt for what cannot be
 * read, which is passed up as it is so that a negation cannot turn it into a match. The methods
 * consume tokens from a shared reader, and a query with tokens left over is rejected.
 */
#include "runtime/style/MediaQuery.h"

#include <optional>
#include <string>

#include "runtime/style/Values.h"

namespace style {

using css::TComponentValue;
using TTokenKind = css::TToken::TKind;

namespace {

// Limits the recursion between Condition and InParens, so deeply nested parentheses cannot use up
// the stack. The outermost pair has depth 0, so 17 levels are read and the next one makes the
// query unreadable.
constexpr int kMaxDepth = 16;

// Accepts null, as IsDelim does, so the result of Peek or Take can be passed on without a check
// for the end of input.
bool IsParenBlock(const TComponentValue* value) {
  return value && value->Kind == TComponentValue::TKind::Block && value->Token.Kind == TTokenKind::OpenParen;
}

bool IsDelim(const TComponentValue* value, wchar_t c) {
  return value && value->Kind == TComponentValue::TKind::Token && value->Token.Kind == TTokenKind::Delim &&
         value->Token.Text.size() == 1 && value->Token.Text[0] == c;
}

// Keeps a reference to the viewport, which must outlive the evaluator.
class TEvaluator {
public:
  explicit TEvaluator(const TViewport& viewport) : FViewport(viewport) {}

  // One query of the list; nullopt when it cannot be read.
  std::optional<bool> Query(std::span<const TComponentValue> query) {
    TValueReader r(query);
    if (r.AtEnd()) return std::nullopt;
    bool negate = false;
    std::optional<bool> result;
    if (!IsParenBlock(r.Peek())) {
      // A leading "not" with a media type negates the whole query, not just the type, so it is
      // remembered here and applied on the last line.
      negate = r.TakeIdent(L"not");
      bool only = !negate && r.TakeIdent(L"only");
      const TComponentValue* type = r.Take();
      if (!type || type->Kind != TComponentValue::TKind::Token || type->Token.Kind != TTokenKind::Ident) {
        // Without a media type only "not" may stand before a condition; "only" needs a type after
        // it.
        if (!negate || only || !type) return std::nullopt;
        // "not (condition)": a negated condition without a type.
        r.Rewind(r.Position() - 1);
        std::optional<bool> condition = Condition(r, 0);
        return condition && r.AtEnd() ? std::optional(!*condition) : std::nullopt;
      }
      // Other types, such as print, give false rather than nullopt, so "not print" matches. The
      // features after the type are still read, as a mistake in them makes the whole query
      // unreadable.
      result = IsIdent(*type, L"all") || IsIdent(*type, L"screen");
      while (r.TakeIdent(L"and")) {
        std::optional<bool> feature = InParens(r, 0);
        if (!feature) return std::nullopt;
        result = *result && *feature;
      }
    } else {
      result = Condition(r, 0);
    }
    if (!result || !r.AtEnd()) return std::nullopt;
    return negate ? !*result : *result;
  }

private:
  // <media-condition>: not X | X [and X]* | X [or X]*.
  std::optional<bool> Condition(TValueReader& r, int depth) {
    if (r.TakeIdent(L"not")) {
      std::optional<bool> inner = InParens(r, depth);
      return inner ? std::optional(!*inner) : std::nullopt;
    }
    std::optional<bool> result = InParens(r, depth);
    if (!result) return std::nullopt;
    // The first joining word decides for the whole chain. In "(a) and (b) or (c)" the loop stops
    // at "or", and the tokens left over make the caller's AtEnd test fail, so the two words cannot
    // be mixed without parentheses.
    bool conjunction = r.Peek() && IsIdent(*r.Peek(), L"and");
    while (r.TakeIdent(conjunction ? L"and" : L"or")) {
      // The operand is read before it is combined, so a chain whose result is already settled
      // still has its remaining operands checked.
      std::optional<bool> next = InParens(r, depth);
      if (!next) return std::nullopt;
      result = conjunction ? *result && *next : *result || *next;
    }
    return result;
  }

  std::optional<bool> InParens(TValueReader& r, int depth) {
    const TComponentValue* block = r.Take();
    if (!IsParenBlock(block) || depth > kMaxDepth) return std::nullopt;
    TValueReader inner(block->Children);
    // An opening parenthesis or "not" inside the block means a nested condition; anything else, an
    // empty block included, goes to Feature.
    if (IsParenBlock(inner.Peek()) || (inner.Peek() && IsIdent(*inner.Peek(), L"not"))) {
      std::optional<bool> condition = Condition(inner, depth + 1);
      return condition && inner.AtEnd() ? condition : std::nullopt;
    }
    return Feature(inner);
  }

  // A length, a ratio or a plain number, as features compare them; ratios as their quotient.
  std::optional<double> Value(TValueReader& r) {
    const TComponentValue* value = r.Peek();
    if (!value) return std::nullopt;
    if (value->Kind == TComponentValue::TKind::Token && value->Token.Kind == TTokenKind::Number) {
      r.Take();
      double number = value->Token.Number;
      // The position just after the first number. If no nonzero number follows the slash, the
      // reader returns here and the slash stays unread, which makes the caller reject the feature.
      // "16/9" gives about 1.78.
      size_t position = r.Position();
      if (IsDelim(r.Peek(), L'/')) {
        r.Take();
        const TComponentValue* denominator = r.Take();
        if (denominator && denominator->Token.Kind == TTokenKind::Number && denominator->Token.Number != 0)
          return number / denominator->Token.Number;
        r.Rewind(position);
      }
      return number;
    }
    // em in media queries is the initial font size.
    std::optional<TLength> length = ReadLength(r, TUnits{16, 16, FViewport.Width, FViewport.Height}, AllowNegative);
    if (!length) return std::nullopt;
    return length->Px;
  }

  // The value of a feature on this screen; nullopt for a feature not known.
  std::optional<double> Measure(std::wstring_view name) {
    // The numeric features of all three forms, "(width)", "(min-width: 600px)" and "(width >=
    // 600px)", are measured here, so one added here works in each of them.
    if (EqualsIgnoringCase(name, L"width")) return FViewport.Width;
    if (EqualsIgnoringCase(name, L"height")) return FViewport.Height;
    if (EqualsIgnoringCase(name, L"aspect-ratio"))
      return FViewport.Height > 0 ? FViewport.Width / FViewport.Height : 0;
    if (EqualsIgnoringCase(name, L"color")) return 8;
    if (EqualsIgnoringCase(name, L"monochrome") || EqualsIgnoringCase(name, L"grid") ||
        EqualsIgnoringCase(name, L"color-index"))
      return 0;
    return std::nullopt;
  }

  static bool Compare(double actual, wchar_t op, bool orEqual, double expected) {
    // Equality ignores orEqual, and an operator that is neither = nor < is taken as >.
    if (op == L'=') return actual == expected;
    if (op == L'<') return orEqual ? actual <= expected : actual < expected;
    return orEqual ? actual >= expected : actual > expected;
  }

  // An operator of the range syntax: <, <=, >, >=, =.
  static std::optional<std::pair<wchar_t, bool>> Operator(TValueReader& r) {
    for (wchar_t c : {L'<', L'>', L'='})
      if (IsDelim(r.Peek(), c)) {
        r.Take();
        // "<=" arrives as two delimiters, so the equals sign is looked for separately. The result
        // for "<=" is '<' with true; for "=" alone the flag is true as well.
        bool orEqual = c != L'=' && IsDelim(r.Peek(), L'=');
        if (orEqual) r.Take();
        return std::pair(c, orEqual || c == L'=');
      }
    return std::nullopt;
  }

  std::optional<bool> Feature(TValueReader& r) {
    const TComponentValue* first = r.Peek();
    if (!first) return std::nullopt;
    if (first->Kind == TComponentValue::TKind::Token && first->Token.Kind == TTokenKind::Ident) {
      std::wstring name = first->Token.Text;
      r.Take();
      // A name alone asks whether the feature is there, a colon brings a value, and anything else
      // must be an operator.
      if (r.AtEnd()) return Boolean(name);
      if (r.TakeDelim(L':')) return Plain(name, r);
      std::optional<std::pair<wchar_t, bool>> op = Operator(r);  // "width >= 600px"
      std::optional<double> value = op ? Value(r) : std::nullopt;
      std::optional<double> actual = Measure(name);
      if (!value || !r.AtEnd()) return std::nullopt;
      return actual && Compare(*actual, op->first, op->second, *value);
    }
    // "400px <= width <= 700px" or "600px < width".
    std::optional<double> low = Value(r);
    std::optional<std::pair<wchar_t, bool>> op = low ? Operator(r) : std::nullopt;
    const TComponentValue* name = op ? r.Take() : nullptr;
    if (!name || name->Token.Kind != TTokenKind::Ident) return std::nullopt;
    std::optional<double> actual = Measure(name->Token.Text);
    // value op name is name reversed-op value.
    wchar_t reversed = op->first == L'<' ? L'>' : op->first == L'>' ? L'<' : L'=';
    bool result = actual && Compare(*actual, reversed, op->second, *low);
    if (std::optional<std::pair<wchar_t, bool>> second = Operator(r)) {
      std::optional<double> high = Value(r);
      if (!high) return std::nullopt;
      // For an unknown name result is already false, and the short circuit keeps the empty actual
      // from being read.
      result = result && Compare(*actual, second->first, second->second, *high);
    }
    if (!r.AtEnd()) return std::nullopt;
    return result;
  }

  std::optional<bool> Boolean(std::wstring_view name) {
    // A measured feature counts as present when it is not zero: "(color)" is true and
    // "(monochrome)" is false.
    if (std::optional<double> value = Measure(name)) return *value != 0;
    for (std::wstring_view feature : {L"hover", L"any-hover", L"pointer", L"any-pointer", L"scripting", L"update",
                                      L"orientation", L"resolution", L"prefers-color-scheme"})
      if (EqualsIgnoringCase(name, feature)) return true;
    for (std::wstring_view feature : {L"prefers-reduced-motion", L"prefers-contrast", L"forced-colors",
                                      L"inverted-colors", L"prefers-reduced-transparency"})
      if (EqualsIgnoringCase(name, feature)) return false;
    return std::nullopt;
  }

  std::optional<bool> Plain(const std::wstring& name, TValueReader& r) {
    // Keyword features and what this screen answers.
    struct {
      std::wstring_view Name, Value;
    } const keywords[] = {
        {L"hover", L"hover"},
        {L"any-hover", L"hover"},
        {L"pointer", L"fine"},
        {L"any-pointer", L"fine"},
        {L"scripting", L"enabled"},
        {L"update", L"fast"},
        {L"prefers-color-scheme", L"light"},
        {L"prefers-reduced-motion", L"no-preference"},
        {L"prefers-contrast", L"no-preference"},
        {L"forced-colors", L"none"},
        {L"inverted-colors", L"none"},
        {L"display-mode", L"browser"},
        {L"orientation", FViewport.Height >= FViewport.Width ? L"portrait" : L"landscape"},
    };
    // Comes before the min- and max- handling, as these features compare words. A word other than
    // the one listed gives false, not nullopt, so "(hover: none)" can be negated into a match.
    for (const auto& k : keywords)
      if (EqualsIgnoringCase(name, k.Name)) {
        const TComponentValue* value = r.Take();
        if (!value || value->Token.Kind != TTokenKind::Ident || !r.AtEnd()) return std::nullopt;
        return EqualsIgnoringCase(value->Token.Text, k.Value);
      }
    if (name.find(L"resolution") != std::wstring::npos) {  // ignored: every resolution matches
      while (r.Take()) {
      }
      return true;
    }
    std::wstring_view feature = name;
    wchar_t op = L'=';
    // The prefix turns into an operator, and the orEqual passed to Compare below makes both bounds
    // inclusive: "min-width: 600px" matches at exactly 600. The size test leaves at least one
    // character for the name. Without a prefix the value must be equal.
    if (feature.size() > 4 && EqualsIgnoringCase(feature.substr(0, 4), L"min-")) op = L'>', feature.remove_prefix(4);
    else if (feature.size() > 4 && EqualsIgnoringCase(feature.substr(0, 4), L"max-")) op = L'<', feature.remove_prefix(4);
    std::optional<double> actual = Measure(feature);
    std::optional<double> value = Value(r);
    if (!actual || !value || !r.AtEnd()) return std::nullopt;
    return Compare(*actual, op, true, *value);
  }

  const TViewport& FViewport;
};

}  // namespace

bool MediaMatches(std::span<const TComponentValue> queries, const TViewport& viewport) {
  auto parts = SplitAtCommas(queries);
  // An empty list matches everything. This has to be settled before the loop, because Query calls
  // an empty part unreadable.
  if (parts.size() == 1 && TValueReader(parts[0]).AtEnd()) return true;
  TEvaluator evaluator(viewport);
  for (auto part : parts)
    if (evaluator.Query(part).value_or(false)) return true;
  return false;
}

}  // namespace style
