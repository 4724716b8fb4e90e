/*
 * Parses CSS media query lists into a tree of conditions and decides whether a list matches a
 * given environment. Parsing splits the values at top-level commas and hands each stretch to a
 * cursor-based recursive parser, which calls itself on the contents of parentheses; a stretch that
 * does not parse becomes a query that cannot match, leaving its neighbours intact. Evaluation
 * walks the tree with a three-valued truth, so a condition it cannot judge stays unknown even
 * under "not". Both halves share the two feature tables: the parser consults them to accept a
 * name, the evaluator to find its answer or the unit kind of its values.
 */
#include "runtime/css/MediaQuery.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "runtime/css/Tokenizer.h"

namespace css {

namespace {
using K = TToken::TKind;
using V = TComponentValue::TKind;
using TCompare = TMediaFeature::TCompare;

// Unknown has to stay apart from False until the whole query is judged: negating False gives True,
// while negating Unknown gives Unknown.
enum class TTruth { False, True, Unknown };

TTruth Truth(bool value) { return value ? TTruth::True : TTruth::False; }

// Features with a keyword value, and the keyword this engine answers. In a boolean context
// they are true unless that keyword is "none" or "no-preference".
struct TKeywordFeature {
  std::wstring_view Name, Value;
};
// Looked up by exact match, so entries must be lower case, as the parser lowers names before
// storing them. The answer for orientation is chosen in EvaluateFeature instead of being read from
// here.
constexpr TKeywordFeature kKeywordFeatures[] = {
    {L"orientation", L""},  // from the viewport
    {L"hover", L"hover"}, {L"any-hover", L"hover"}, {L"pointer", L"fine"}, {L"any-pointer", L"fine"},
    {L"prefers-color-scheme", L"light"}, {L"prefers-reduced-motion", L"no-preference"},
    {L"prefers-reduced-transparency", L"no-preference"}, {L"prefers-contrast", L"no-preference"},
    {L"forced-colors", L"none"}, {L"inverted-colors", L"none"}, {L"scripting", L"enabled"},
    {L"display-mode", L"browser"}, {L"update", L"fast"}, {L"overflow-block", L"scroll"},
    {L"overflow-inline", L"scroll"}, {L"color-gamut", L"srgb"}, {L"dynamic-range", L"standard"},
};

// Selects which units Resolve accepts and what they are converted to, so that the result is
// comparable with what Measure returns for the same feature.
enum class TValueKind { Length, Ratio, Resolution, Number };
struct TRangeFeature {
  std::wstring_view Name;
  TValueKind Kind;
};
// Names here may take min- and max- prefixes and the comparison operators; keyword features may
// not. A new entry also needs a branch in Measure, or it will measure as 0.
constexpr TRangeFeature kRangeFeatures[] = {
    {L"width", TValueKind::Length}, {L"height", TValueKind::Length},
    {L"device-width", TValueKind::Length}, {L"device-height", TValueKind::Length},
    {L"aspect-ratio", TValueKind::Ratio}, {L"device-aspect-ratio", TValueKind::Ratio},
    {L"resolution", TValueKind::Resolution}, {L"-webkit-device-pixel-ratio", TValueKind::Number},
    {L"color", TValueKind::Number}, {L"color-index", TValueKind::Number},
    {L"monochrome", TValueKind::Number}, {L"grid", TValueKind::Number},
};

// Null means the name is not a range feature; otherwise the pointer is into the constant table and
// stays valid. The comparison is case-sensitive, so callers pass lowered names.
const TRangeFeature* FindRange(std::wstring_view name) {
  for (const TRangeFeature& f : kRangeFeatures)
    if (f.Name == name) return &f;
  return nullptr;
}

const TKeywordFeature* FindKeyword(std::wstring_view name) {
  for (const TKeywordFeature& f : kKeywordFeatures)
    if (f.Name == name) return &f;
  return nullptr;
}

bool IsToken(const TComponentValue& value, K kind) { return value.Kind == V::Token && value.Token.Kind == kind; }
bool IsDelim(const TComponentValue& value, wchar_t c) { return IsToken(value, K::Delim) && value.Token.Text[0] == c; }
bool IsIdent(const TComponentValue& value, std::wstring_view name) {
  return IsToken(value, K::Ident) && EqualsIgnoringCase(value.Token.Text, name);
}

// Turns a comparison round so that the feature stands on the left: "400px <= width" is stored as
// width >= 400px. Equality reads the same both ways.
TCompare Mirror(TCompare compare) {
  switch (compare) {
    case TCompare::Less: return TCompare::Greater;
    case TCompare::LessOrEqual: return TCompare::GreaterOrEqual;
    case TCompare::GreaterOrEqual: return TCompare::LessOrEqual;
    case TCompare::Greater: return TCompare::Less;
    case TCompare::Equal: break;
  }
  return compare;
}

// Reads one list of component values (a whole query, or the inside of a parenthesis), white
// space skipped between the parts.
class TMediaParser {
public:
  // Keeps a reference to the values, not a copy, so the vector must outlive the parser. The end is
  // clamped to the vector's size, which lets the default mean "to the end".
  explicit TMediaParser(const std::vector<TComponentValue>& values, size_t begin = 0, size_t end = SIZE_MAX)
      : FValues(values), FPos(begin), FEnd(std::min(end, values.size())) {}

  // Accepts an optional "not" or "only", a media type and an optional "and" condition, or else a
  // bare condition. Anything left over makes the whole query fail. At most one condition is
  // stored, since joined parts are nested inside it.
  std::optional<TMediaQuery> Query() {
    TMediaQuery query;
    SkipWhitespace();
    const TComponentValue* first = Peek();
    // A leading "not" is ambiguous: in "not screen" it negates the query and sets query.Not, while
    // in "not (hover)" it belongs to the condition and is left for Condition to read. The token
    // after it decides.
    if (first && IsToken(*first, K::Ident) && !(IsIdent(*first, L"not") && NextIsParenthesis())) {
      if (IsIdent(*first, L"not") || IsIdent(*first, L"only")) {
        query.Not = IsIdent(*first, L"not");
        Take();
      }
      const TComponentValue* type = Take();
      if (!type || !IsToken(*type, K::Ident)) return std::nullopt;
      std::wstring name = LowerAscii(type->Token.Text);
      // These words cannot name a media type, so "only and (hover)" is rejected instead of being
      // read as a type called "and".
      if (name == L"only" || name == L"not" || name == L"and" || name == L"or" || name == L"layer") return std::nullopt;
      query.Type = name == L"all" ? TMediaQuery::TType::All
                   : name == L"screen" ? TMediaQuery::TType::Screen
                   : name == L"print" ? TMediaQuery::TType::Print
                                      : TMediaQuery::TType::Other;
      if (AtEnd()) return query;
      // Take cannot return null here, because AtEnd has just said that a value remains.
      if (!IsIdent(*Take(), L"and")) return std::nullopt;
      // After a media type "or" is not allowed at the top level: "screen and (hover) or (grid)"
      // fails, but "screen and ((hover) or (grid))" parses, as the inner parentheses start afresh
      // with "or" allowed.
      std::optional<TMediaCondition> condition = Condition(false);
      if (!condition) return std::nullopt;
      query.Condition.push_back(std::move(*condition));
    } else {
      std::optional<TMediaCondition> condition = Condition(true);
      if (!condition) return std::nullopt;
      query.Condition.push_back(std::move(*condition));
    }
    return AtEnd() ? std::optional(std::move(query)) : std::nullopt;
  }

  // <media-condition>, or <media-condition-without-or>; the whole rest of the input.
  std::optional<TMediaCondition> Condition(bool allowOr) {
    SkipWhitespace();
    const TComponentValue* first = Peek();
    if (first && IsIdent(*first, L"not")) {
      Take();
      std::optional<TMediaCondition> operand = InParens();
      if (!operand) return std::nullopt;
      TMediaCondition negation;
      negation.Kind = TMediaCondition::TKind::Not;
      negation.Children.push_back(std::move(*operand));
      // "not" takes a single operand and cannot be mixed with "and" or "or" at the same level, so
      // anything after it is an error.
      return AtEnd() ? std::optional(std::move(negation)) : std::nullopt;
    }
    std::optional<TMediaCondition> operand = InParens();
    if (!operand) return std::nullopt;
    // A lone operand is returned as it is, without a joining node around it.
    if (AtEnd()) return operand;
    TMediaCondition joined;
    const TComponentValue* word = Peek();
    bool isAnd = IsIdent(*word, L"and");
    if (!isAnd && !(allowOr && IsIdent(*word, L"or"))) return std::nullopt;
    joined.Kind = isAnd ? TMediaCondition::TKind::And : TMediaCondition::TKind::Or;
    joined.Children.push_back(std::move(*operand));
    while (!AtEnd()) {
      // The first joining word fixes the kind for the whole level, so "(a) and (b) or (c)" is
      // rejected; the mixture needs its own parentheses.
      if (!IsIdent(*Take(), isAnd ? L"and" : L"or")) return std::nullopt;
      std::optional<TMediaCondition> next = InParens();
      if (!next) return std::nullopt;
      joined.Children.push_back(std::move(*next));
    }
    return joined;
  }

private:
  void SkipWhitespace() {
    while (FPos < FEnd && IsToken(FValues[FPos], K::Whitespace)) ++FPos;
  }
  // Moves the cursor past white space as a side effect. Code that cares whether two tokens touch
  // must look at FValues directly before calling this, Peek or Take.
  bool AtEnd() {
    SkipWhitespace();
    return FPos >= FEnd;
  }
  const TComponentValue* Peek() { return AtEnd() ? nullptr : &FValues[FPos]; }
  const TComponentValue* Take() {
    const TComponentValue* value = Peek();
    if (value) ++FPos;
    return value;
  }
  // Looks ahead without moving the cursor, which must be on the word itself and not on white space
  // before it; Query calls Peek first, which ensures that.
  bool NextIsParenthesis() {
    size_t i = FPos + 1;
    while (i < FEnd && IsToken(FValues[i], K::Whitespace)) ++i;
    return i < FEnd && FValues[i].Kind == V::Block && FValues[i].Token.Kind == K::OpenParen;
  }

  // <media-in-parens>: a condition or a feature in parentheses, else <general-enclosed>,
  // which is valid and unknown.
  std::optional<TMediaCondition> InParens() {
    const TComponentValue* value = Take();
    if (!value) return std::nullopt;
    if (value->Kind == V::Function) return TMediaCondition{};
    if (value->Kind != V::Block || value->Token.Kind != K::OpenParen) return std::nullopt;
    // Tries a nested condition first, on a parser of its own, so a failed attempt leaves nothing
    // to undo. "((hover) and (grid))" succeeds here; "(width > 400px)" fails at the bare word and
    // falls through to Feature.
    if (std::optional<TMediaCondition> inner = TMediaParser(value->Children).Condition(true)) return inner;
    TMediaCondition feature;
    // When Feature fails, the node keeps its default kind and is still returned, so an
    // unrecognised feature does not invalidate the query around it. Whatever Feature wrote before
    // failing is then not consulted.
    if (TMediaParser(value->Children).Feature(feature.Feature)) feature.Kind = TMediaCondition::TKind::Feature;
    return feature;
  }

  // <media-feature>: plain "name: value", boolean "name", or a range.
  bool Feature(TMediaFeature& feature) {
    SkipWhitespace();
    size_t start = FPos;
    const TComponentValue* first = Take();
    if (!first) return false;
    if (IsToken(*first, K::Ident) && AtEnd()) {
      feature.Name = LowerAscii(first->Token.Text);
      return Known(feature.Name, false);
    }
    // Peek cannot be null here: an identifier at the end of the input has already returned above.
    if (IsToken(*first, K::Ident) && IsToken(*Peek(), K::Colon)) {
      Take();
      std::wstring name = LowerAscii(first->Token.Text);
      TCompare compare = TCompare::Equal;
      // Strips the bound from the name and turns it into a comparison: "min-width: 600px" becomes
      // width >= 600px, and "-webkit-min-device-pixel-ratio: 2" becomes -webkit-device-pixel-ratio
      // >= 2, keeping the vendor prefix that the table expects.
      for (auto [prefix, bound] : {std::pair{L"min-", TCompare::GreaterOrEqual}, std::pair{L"max-", TCompare::LessOrEqual},
                                   std::pair{L"-webkit-min-", TCompare::GreaterOrEqual},
                                   std::pair{L"-webkit-max-", TCompare::LessOrEqual}}) {
        std::wstring_view p = prefix;
        if (name.starts_with(p)) {
          name = (p.starts_with(L"-webkit-") ? L"-webkit-" : L"") + name.substr(p.size());
          compare = bound;
          break;
        }
      }
      feature.Name = name;
      std::optional<TMediaValue> value = Value();
      // With a min- or max- prefix the name must be a range feature, so "min-hover: hover" is
      // refused while "hover: hover" is accepted.
      if (!value || !AtEnd() || !Known(name, compare != TCompare::Equal)) return false;
      feature.Comparisons.push_back({compare, std::move(*value)});
      return true;
    }
    // A range: "name op value", "value op name", or "value op name op value".
    if (IsToken(*first, K::Ident) && FindRange(LowerAscii(first->Token.Text))) {
      feature.Name = LowerAscii(first->Token.Text);
      std::optional<TCompare> compare = Comparison();
      std::optional<TMediaValue> value = compare ? Value() : std::nullopt;
      if (!value || !AtEnd()) return false;
      feature.Comparisons.push_back({*compare, std::move(*value)});
      return true;
    }
    // The first token was not a range feature's name, so go back and read it again as a value.
    FPos = start;
    std::optional<TMediaValue> low = Value();
    std::optional<TCompare> lowCompare = low ? Comparison() : std::nullopt;
    const TComponentValue* name = lowCompare ? Take() : nullptr;
    if (!name || !IsToken(*name, K::Ident) || !FindRange(LowerAscii(name->Token.Text))) return false;
    feature.Name = LowerAscii(name->Token.Text);
    // The feature is stored on the left, so the first operator is mirrored: "400px <= width <
    // 800px" gives width >= 400px here and width < 800px below.
    feature.Comparisons.push_back({Mirror(*lowCompare), std::move(*low)});
    if (AtEnd()) return true;
    std::optional<TCompare> highCompare = Comparison();
    std::optional<TMediaValue> high = highCompare ? Value() : std::nullopt;
    // Both bounds point the same way: a < width < b, or a > width > b.
    bool lessLow = *lowCompare == TCompare::Less || *lowCompare == TCompare::LessOrEqual;
    bool lessHigh = highCompare && (*highCompare == TCompare::Less || *highCompare == TCompare::LessOrEqual);
    // Testing high first also guards the reads of highCompare, since high can be set only if the
    // second operator was read. Equality is refused in the two-sided form, and "400px < width >
    // 200px" fails because its operators point opposite ways.
    if (!high || !AtEnd() || *lowCompare == TCompare::Equal || *highCompare == TCompare::Equal || lessLow != lessHigh)
      return false;
    feature.Comparisons.push_back({*highCompare, std::move(*high)});
    return true;
  }

  static bool Known(const std::wstring& name, bool ranged) { return FindRange(name) || (!ranged && FindKeyword(name)); }

  // '<', '<=', '>', '>=' or '=', with no space inside.
  std::optional<TCompare> Comparison() {
    const TComponentValue* value = Take();
    if (!value || !IsToken(*value, K::Delim)) return std::nullopt;
    wchar_t c = value->Token.Text[0];
    if (c == L'=') return TCompare::Equal;
    if (c != L'<' && c != L'>') return std::nullopt;
    // Reads the next value directly, since Take would skip white space and accept "< =" as one
    // operator.
    bool orEqual = FPos < FEnd && IsDelim(FValues[FPos], L'=');
    if (orEqual) ++FPos;
    if (c == L'<') return orEqual ? TCompare::LessOrEqual : TCompare::Less;
    return orEqual ? TCompare::GreaterOrEqual : TCompare::Greater;
  }

  // Reads a keyword, a number with a unit, or a plain number that may continue as a ratio such as
  // "16 / 9". Whether the value suits the feature is left to Resolve.
  std::optional<TMediaValue> Value() {
    const TComponentValue* value = Take();
    if (!value || value->Kind != V::Token) return std::nullopt;
    const TToken& token = value->Token;
    TMediaValue result;
    if (token.Kind == K::Ident) {
      result.Keyword = LowerAscii(token.Text);
      return result;
    }
    if (token.Kind != K::Number && token.Kind != K::Dimension) return std::nullopt;
    result.Number = token.Number;
    if (token.Kind == K::Dimension) {
      result.Unit = LowerAscii(token.Text);
      return result;
    }
    // The slash is optional, so remember the place and return to it if something else follows, as
    // the operator does in "400 < width".
    size_t mark = FPos;
    if (const TComponentValue* slash = Take(); slash && IsDelim(*slash, L'/')) {
      const TComponentValue* denominator = Take();
      // Zero and negative denominators are refused, so Resolve never divides by one and can take a
      // positive Denominator as the sign that a ratio was written.
      if (!denominator || !IsToken(*denominator, K::Number) || denominator->Token.Number <= 0) return std::nullopt;
      result.Denominator = denominator->Token.Number;
      return result;
    }
    FPos = mark;
    return result;
  }

  const std::vector<TComponentValue>& FValues;
  size_t FPos;
  size_t FEnd;
};

// The value in the feature's own terms: pixels, a ratio, dots per CSS pixel, a number.
std::optional<double> Resolve(const TMediaValue& value, TValueKind kind, const TMediaEnvironment& environment) {
  if (!value.Keyword.empty()) return std::nullopt;
  switch (kind) {
    case TValueKind::Length: {
      // Zero is the one length that may go without a unit.
      if (value.Unit.empty()) return value.Number == 0 ? std::optional(0.0) : std::nullopt;
      // Pixels per unit: 72pt gives 72 * 96 / 72 = 96, and 50vw in a viewport 1200 wide gives 50 *
      // 12 = 600. Font-relative units use a fixed 16-pixel font, not the page's own style.
      struct {
        std::wstring_view Unit;
        double Px;
      } units[] = {{L"px", 1}, {L"em", 16}, {L"rem", 16}, {L"ex", 8}, {L"ch", 8}, {L"in", 96}, {L"cm", 96 / 2.54},
                   {L"mm", 96 / 25.4}, {L"q", 96 / 101.6}, {L"pt", 96.0 / 72}, {L"pc", 16},
                   {L"vw", environment.Width / 100}, {L"vh", environment.Height / 100},
                   {L"vmin", std::min(environment.Width, environment.Height) / 100},
                   {L"vmax", std::max(environment.Width, environment.Height) / 100}};
      for (auto [unit, px] : units)
        if (value.Unit == unit) return value.Number * px;
      return std::nullopt;
    }
    case TValueKind::Ratio:
      if (!value.Unit.empty() || value.Number < 0) return std::nullopt;
      // A single number is a ratio over one, so "2" and "2/1" resolve alike.
      return value.Denominator > 0 ? value.Number / value.Denominator : value.Number;
    case TValueKind::Resolution:
      if (value.Unit == L"dppx" || value.Unit == L"x") return value.Number;
      // A CSS inch is 96 pixels, so 192dpi is 2 dots per pixel.
      if (value.Unit == L"dpi") return value.Number / 96;
      if (value.Unit == L"dpcm") return value.Number * 2.54 / 96;
      return std::nullopt;
    case TValueKind::Number:
      if (!value.Unit.empty() || value.Denominator > 0) return std::nullopt;
      return value.Number;
  }
  return std::nullopt;
}

// Gives the environment's side of a comparison, in the units Resolve produces. A zero height gives
// a ratio of 0 instead of a division by zero.
double Measure(std::wstring_view name, const TMediaEnvironment& e) {
  if (name == L"width") return e.Width;
  if (name == L"height") return e.Height;
  if (name == L"device-width") return e.ScreenWidth;
  if (name == L"device-height") return e.ScreenHeight;
  if (name == L"aspect-ratio") return e.Height > 0 ? e.Width / e.Height : 0;
  if (name == L"device-aspect-ratio") return e.ScreenHeight > 0 ? e.ScreenWidth / e.ScreenHeight : 0;
  if (name == L"resolution" || name == L"-webkit-device-pixel-ratio") return e.Resolution;
  if (name == L"color") return 8;
  return 0;  // color-index, monochrome, grid
}

TTruth EvaluateFeature(const TMediaFeature& feature, const TMediaEnvironment& environment) {
  if (const TKeywordFeature* keyword = FindKeyword(feature.Name)) {
    std::wstring_view answer = keyword->Value;
    // A square viewport counts as portrait.
    if (feature.Name == L"orientation") answer = environment.Height >= environment.Width ? L"portrait" : L"landscape";
    if (feature.Comparisons.empty()) return Truth(answer != L"none" && answer != L"no-preference");
    // One comparison is enough to look at: the parser gives keyword features no ranges, so they
    // carry at most one, and it is an equality.
    return Truth(feature.Comparisons[0].Value.Keyword == answer);
  }
  const TRangeFeature* range = FindRange(feature.Name);
  if (!range) return TTruth::Unknown;
  double measured = Measure(feature.Name, environment);
  // In the boolean form a range feature is true when its measure is not zero: "(color)" holds with
  // 8, "(monochrome)" does not with 0.
  if (feature.Comparisons.empty()) return Truth(measured != 0);
  // All bounds must hold. At a width of 900, "400px <= width < 800px" passes the first and is
  // False at the second.
  for (const TMediaFeature::TComparison& comparison : feature.Comparisons) {
    std::optional<double> value = Resolve(comparison.Value, range->Kind, environment);
    if (!value) return TTruth::Unknown;
    bool holds = false;
    switch (comparison.Compare) {
      case TCompare::Less: holds = measured < *value; break;
      case TCompare::LessOrEqual: holds = measured <= *value; break;
      case TCompare::Equal: holds = measured == *value; break;
      case TCompare::GreaterOrEqual: holds = measured >= *value; break;
      case TCompare::Greater: holds = measured > *value; break;
    }
    if (!holds) return TTruth::False;
  }
  return TTruth::True;
}

TTruth EvaluateCondition(const TMediaCondition& condition, const TMediaEnvironment& environment) {
  switch (condition.Kind) {
    case TMediaCondition::TKind::Feature: return EvaluateFeature(condition.Feature, environment);
    case TMediaCondition::TKind::Unknown: return TTruth::Unknown;
    case TMediaCondition::TKind::Not: {
      // The parser gives a Not node exactly one child, which this index relies on.
      TTruth operand = EvaluateCondition(condition.Children[0], environment);
      return operand == TTruth::Unknown ? operand : Truth(operand == TTruth::False);
    }
    case TMediaCondition::TKind::And:
    case TMediaCondition::TKind::Or: {
      // Three-valued: "and" is false if any part is, "or" true if any part is.
      bool isAnd = condition.Kind == TMediaCondition::TKind::And;
      // Start from the value an empty join would have, True for "and" and False for "or". A child
      // with the opposite value settles the result at once, even after an unknown one: unknown and
      // False is False, while unknown and True stays unknown.
      TTruth result = Truth(isAnd);
      for (const TMediaCondition& child : condition.Children) {
        TTruth part = EvaluateCondition(child, environment);
        if (part == Truth(!isAnd)) return part;
        if (part == TTruth::Unknown) result = TTruth::Unknown;
      }
      return result;
    }
  }
  return TTruth::Unknown;
}
}  // namespace

// Blank input gives an empty list, which Evaluate treats as matching. Otherwise there is one query
// per comma-separated stretch, so an empty stretch, as after a trailing comma, yields a query that
// cannot match.
TMediaQueryList ParseMediaQueryList(const std::vector<TComponentValue>& values) {
  TMediaQueryList list;
  if (std::all_of(values.begin(), values.end(), [](const TComponentValue& v) { return IsToken(v, K::Whitespace); }))
    return list;
  size_t start = 0;
  // Runs one step past the last value so that the final stretch, which has no comma after it, is
  // parsed too. Commas inside parentheses are nested in their block and do not split.
  for (size_t i = 0; i <= values.size(); ++i) {
    if (i < values.size() && !IsToken(values[i], K::Comma)) continue;
    std::optional<TMediaQuery> query = TMediaParser(values, start, i).Query();
    if (!query) {
      query.emplace();
      query->Not = true;  // "not all"
    }
    list.push_back(std::move(*query));
    start = i + 1;
  }
  return list;
}

// For rules other than imports the whole prelude is the query list. For an import with
// "layer(base) supports(display: grid) screen" after the address, just "screen" remains to be
// parsed.
TMediaQueryList MediaQueriesOf(const TRule& rule) {
  if (rule.Kind != TRule::TKind::Import) return ParseMediaQueryList(rule.Prelude);
  // After the address (the prelude's first value) may come layer, layer(...) and supports(...)
  // before the queries.
  auto queries = rule.Prelude.begin() + std::min<size_t>(1, rule.Prelude.size());
  for (; queries != rule.Prelude.end(); ++queries) {
    bool before = IsIdent(*queries, L"layer") ||
                 (queries->Kind == V::Function && (EqualsIgnoringCase(queries->Token.Text, L"layer") ||
                                                   EqualsIgnoringCase(queries->Token.Text, L"supports")));
    if (!before && !IsToken(*queries, K::Whitespace)) break;
  }
  return ParseMediaQueryList(std::vector<TComponentValue>(queries, rule.Prelude.end()));
}

// The list matches as soon as one query does. The environment is treated as a screen, so "print"
// fails and "not print" succeeds.
bool Evaluate(const TMediaQueryList& list, const TMediaEnvironment& environment) {
  if (list.empty()) return true;
  for (const TMediaQuery& query : list) {
    bool typeMatches = query.Type == TMediaQuery::TType::All || query.Type == TMediaQuery::TType::Screen;
    TTruth truth = Truth(typeMatches);
    // The condition is skipped when the type does not match, so "not print and (width > 1px)" is
    // true whatever the width.
    if (typeMatches && !query.Condition.empty()) truth = EvaluateCondition(query.Condition[0], environment);
    if (truth == TTruth::Unknown) continue;  // unknown is false, "not" or not
    // "not" is applied after the type and condition are combined, so it negates the two together.
    if ((truth == TTruth::True) != query.Not) return true;
  }
  return false;
}

}  // namespace css
