// Hostile style sheets stay bounded: nesting is capped without recursion past the cap, and a
// huge sheet parses in one pass.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "runtime/css/MediaQuery.h"
#include "runtime/css/Parser.h"
#include "runtime/css/SelectorMatch.h"

namespace {

// Counts the levels below the given list: a flat list is 0, and a block counts only if it holds
// something, so "(())" gives 1. It recurses itself and relies on the parser's cap to stay shallow.
size_t Depth(const std::vector<css::TComponentValue>& values) {
  size_t deepest = 0;
  for (const css::TComponentValue& value : values) deepest = std::max(deepest, value.Children.empty() ? 0 : 1 + Depth(value.Children));
  return deepest;
}

// The same count for rules nested in rules: "a{b{}}" gives 1.
size_t Depth(const std::vector<css::TRule>& rules) {
  size_t deepest = 0;
  for (const css::TRule& rule : rules) deepest = std::max(deepest, rule.Rules.empty() ? 0 : 1 + Depth(rule.Rules));
  return deepest;
}

// Tells which rule the sheet ended with, as a sign that the parser found its way out of the deep
// part. The sheet must have at least one rule.
std::wstring RulesTail(const css::TStyleSheet& sheet) {
  const css::TRule& last = sheet.Rules.back();
  return last.Prelude.empty() ? L"" : last.Prelude[0].Token.Text;
}

std::wstring Repeat(std::wstring_view part, size_t count) {
  std::wstring out;
  out.reserve(part.size() * count);
  for (size_t i = 0; i < count; ++i) out += part;
  return out;
}

TEST(CssBounds, DeepBlocksAreCutAtTheCapAndParsingGoesOn) {
  struct {
    const wchar_t* Open;
    const wchar_t* Close;
  } blocks[] = {{L"(", L")"}, {L"[", L"]"}, {L"{", L"}"}, {L"f(", L")"}};
  for (auto [open, close] : blocks) {
    const size_t n = 200000;
    // The declaration c:d and the rule e{f:g} come after the deep blocks. They turn up as the
    // second declaration and the second rule only if the closers past the cap are still paired
    // with their openers.
    std::wstring text = L"a{b:" + Repeat(open, n) + Repeat(close, n) + L";c:d} e{f:g}";
    css::TStyleSheet sheet = css::ParseStyleSheet(text);
    ASSERT_EQ(sheet.Rules.size(), 2u) << open;
    ASSERT_EQ(sheet.Rules[0].Declarations.size(), 2u) << open;
    EXPECT_LE(Depth(sheet.Rules[0].Declarations[0].Value), size_t(css::kMaxNesting)) << open;
    EXPECT_EQ(sheet.Rules[0].Declarations[1].Name, L"c") << open;

    EXPECT_EQ(css::ParseStyleSheet(L"a{b:" + Repeat(open, n)).Rules.size(), 1u) << open;  // never closed
    EXPECT_LE(Depth(css::ParseComponentValues(Repeat(open, n))), size_t(css::kMaxNesting)) << open;
  }
}

TEST(CssBounds, DeepNestedRulesAreCutAtTheCap) {
  const size_t n = 100000;
  // The patterns reach nesting in different ways: a plain rule, a start that looks like a
  // declaration, a block inside a declaration's value, and a rule inside an at-rule.
  for (const wchar_t* open : {L"a{", L"a:b{", L"a{b:{", L"@media x{a{"}) {
    std::wstring_view pattern = open;
    // Some patterns open two braces each time, so the closers have to be counted: "a{b:{" repeated
    // 100000 times needs 200000 of them. With too few, the final x rule would end up inside the
    // nest.
    size_t opens = std::count(pattern.begin(), pattern.end(), L'{');
    css::TStyleSheet sheet = css::ParseStyleSheet(Repeat(open, n) + L"c:d" + Repeat(L"}", opens * n) + L"x{y:z}");
    EXPECT_LE(Depth(sheet.Rules), size_t(css::kMaxNesting)) << open;
    ASSERT_FALSE(sheet.Rules.empty()) << open;
    EXPECT_EQ(RulesTail(sheet), L"x") << open;
  }
}

TEST(CssBounds, DeepAtRulesAreCutAtTheCap) {
  const size_t n = 100000;
  css::TStyleSheet sheet = css::ParseStyleSheet(Repeat(L"@media all{", n) + L"a{b:c}" + Repeat(L"}", n) + L"x{y:z}");
  EXPECT_LE(Depth(sheet.Rules), size_t(css::kMaxNesting));
  ASSERT_FALSE(sheet.Rules.empty());
  // One declaration identifies the last rule as x{y:z}, standing outside the closed at-rules.
  EXPECT_EQ(sheet.Rules.back().Declarations.size(), 1u);
  EXPECT_FALSE(css::ParseStyleSheet(Repeat(L"@supports (x){", n)).Rules.empty());
  EXPECT_TRUE(css::ParseDeclarationList(Repeat(L"@x{", n) + L"a:b").empty());  // all inside the first block
}

TEST(CssBounds, DeepMediaConditions) {
  const size_t n = 100000;
  css::TMediaEnvironment environment{800, 600, 800, 600, 1};
  // Conditions nested this deep evaluate to false. The "not" form below must be false too, so a
  // condition that was cut off is not turned into a match by negation.
  EXPECT_FALSE(css::Evaluate(css::ParseMediaQueryList(css::ParseComponentValues(Repeat(L"(", n))), environment));
  EXPECT_FALSE(css::Evaluate(css::ParseMediaQueryList(css::ParseComponentValues(Repeat(L"not (", n))), environment));
  // Thirty levels are still accepted and evaluated, so the limit does not reject moderate nesting.
  // The innermost condition holds for a width of 800.
  std::wstring nested = Repeat(L"(", 30) + L"min-width: 1px" + Repeat(L")", 30);
  EXPECT_TRUE(css::Evaluate(css::ParseMediaQueryList(css::ParseComponentValues(nested)), environment));
}

TEST(CssBounds, AMillionRules) {
  // This many rules still fit under the cap on component values, so the count must be exact.
  const size_t n = 1000000;
  css::TStyleSheet sheet = css::ParseStyleSheet(Repeat(L"a{b:c}", n));
  ASSERT_EQ(sheet.Rules.size(), n);
  EXPECT_EQ(sheet.Rules.back().Declarations[0].Name, L"b");
}

// Past the cap of component values the sheet ends: what came before is kept.
TEST(CssBounds, AHugeSheetStopsAtTheCap) {
  const size_t n = 2000000;
  css::TStyleSheet sheet = css::ParseStyleSheet(Repeat(L".c{color:red}", n));
  // With three values a rule, about a third of the cap's number of rules fits, and a quarter and a
  // half bracket it: a cap of 12 would give 4, between 3 and 6.
  EXPECT_GT(sheet.Rules.size(), css::kMaxComponentValues / 4);  // three values a rule
  EXPECT_LT(sheet.Rules.size(), css::kMaxComponentValues / 2);
  // Each "a " yields two values, the name and the space, so the input offers 12 million and the
  // list stops exactly at the cap.
  EXPECT_EQ(css::ParseComponentValues(Repeat(L"a ", 3 * n)).size(), css::kMaxComponentValues);
}

TEST(CssBounds, LongTokens) {
  const size_t n = 1000000;
  std::vector<css::TComponentValue> values =
      css::ParseComponentValues(Repeat(L"9", n) + L" ." + Repeat(L"0", n) + L"1 " + Repeat(L"x", n) + L" /*" + Repeat(L"*", n));
  // Three tokens, each followed by whitespace that counts as a value of its own, so the tokens are
  // at 0, 2 and 4.
  ASSERT_EQ(values.size(), 6u);  // the unclosed comment gives nothing
  // A number too large for a float is clamped to the largest finite one instead of becoming
  // infinity; the tiny fraction below becomes 0.
  EXPECT_EQ(values[0].Token.Number, std::numeric_limits<float>::max());
  EXPECT_EQ(values[2].Token.Number, 0);
  EXPECT_EQ(values[4].Token.Text.size(), n);
}

// Nested(L"not", 2, L"p") gives ":not(:not(p))".
std::wstring Nested(std::wstring_view function, size_t levels, std::wstring_view inner) {
  return Repeat(std::wstring(L":") + std::wstring(function) + L"(", levels) + std::wstring(inner) + Repeat(L")", levels);
}

TEST(CssBounds, NestedSelectorFunctionsAreCapped) {
  EXPECT_FALSE(css::ParseSelectorList(Nested(L"not", 100000, L"*")));
  // Nesting exactly as deep as the cap is already refused; one level less, tried below, still
  // parses.
  EXPECT_FALSE(css::ParseSelectorList(Nested(L"not", css::kMaxSelectorNesting, L"p")));
  dom::TDocument document;
  dom::TElement& p = document.CreateElement(L"p");
  document.AppendChild(p);
  for (size_t levels : {size_t(css::kMaxSelectorNesting - 2), size_t(css::kMaxSelectorNesting - 1)}) {
    std::optional<css::TSelectorList> list = css::ParseSelectorList(L"*" + Nested(L"not", levels, L"p"));
    ASSERT_TRUE(list) << levels;
    // Each :not turns the result round, so p matches at an even number of levels. The two depths
    // differ by one, so one must match and the other must not.
    EXPECT_EQ(css::Matches(list->front(), p), levels % 2 == 0) << levels;
  }
}

// A chain of 2000 nested div elements, or of 2000 sibling div elements, with their last one.
dom::TElement& Chain(dom::TDocument& document, bool siblings) {
  dom::TElement* last = &document.CreateElement(L"div");
  document.AppendChild(*last);
  // Stays bound to the first div while last moves on. Siblings are all appended to it; in a nested
  // chain each new div goes into the one before.
  dom::TElement& parent = *last;
  for (int i = 0; i < 2000; ++i) {
    dom::TElement& next = document.CreateElement(L"div");
    (siblings ? parent : *last).AppendChild(next);
    last = &next;
  }
  return *last;
}

bool Matches(const std::wstring& selector, const dom::TElement& element) {
  std::optional<css::TSelectorList> list = css::ParseSelectorList(selector);
  // Records a failure when the selector does not parse. Otherwise the false returned here would
  // satisfy a caller that expects no match.
  EXPECT_TRUE(list) << selector.substr(0, 40);
  return list && css::Matches(list->front(), element);
}

// Without the shortcuts each of these would try every way of placing 200 compounds on 2000
// elements; with them they take one pass.
TEST(CssBounds, LongCombinatorChainsMatchInOnePass) {
  dom::TDocument nested;
  dom::TElement& deepest = Chain(nested, false);
  // The document has no p, so the mismatch shows only at the leftmost compound, after all 200 div
  // compounds have found a place. That is the worst case for a search that tries other placements.
  EXPECT_FALSE(Matches(L"p" + Repeat(L" div", 200), deepest));
  EXPECT_TRUE(Matches(L"div" + Repeat(L" div", 200), deepest));
  EXPECT_FALSE(Matches(L"p" + Repeat(L" > div", 100) + Repeat(L" div", 100), deepest));
  dom::TDocument flat;
  dom::TElement& youngest = Chain(flat, true);
  EXPECT_FALSE(Matches(L"p" + Repeat(L" ~ div", 200), youngest));
  EXPECT_FALSE(Matches(L"p div" + Repeat(L" ~ div", 200), youngest));
  EXPECT_TRUE(Matches(L"div > div" + Repeat(L" ~ div", 200), youngest));
  // 301 compounds are refused, while the 201 used above are accepted.
  EXPECT_FALSE(css::ParseSelectorList(L"div" + Repeat(L" div", 300)));  // past the cap of compounds
}

// Nested arguments with combinators search the same ancestors again for every outer
// candidate; their results are kept per element, so five levels stay linear.
TEST(CssBounds, NestedArgumentsWithCombinatorsAreNotSearchedAgain) {
  dom::TDocument document;
  dom::TElement& deepest = Chain(document, false);
  std::wstring selector = L"p div";
  // The first round gives ":is(p div) div", and each further round wraps the result again. With no
  // p in the document, no level can end its search early with a match.
  for (int level = 0; level < 5; ++level) selector = L":is(" + selector + L") div";
  EXPECT_FALSE(Matches(selector, deepest));
  EXPECT_FALSE(Matches(L":not(" + selector + L") :not(" + selector + L") p", deepest));
}

// Each '&' copies the parent's selectors: doubling them at every level of nesting stops at
// the cap of compounds instead of growing without end.
TEST(CssBounds, NestingSelectorsDoNotMultiplyWithoutEnd) {
  std::optional<css::TSelectorList> list = css::ParseSelectorList(L"a, b");
  int levels = 0;
  // The longer selector repeats its parent three times, so its length grows as 1, 3, 9, 27, 81,
  // 243 and soon passes the cap. The limit of 40 ends the loop if nothing else does. The old list
  // serves as the parent and is replaced only after the parse has returned.
  for (; list && levels < 40; ++levels) list = css::ParseSelectorList(L"& &, & & &", &*list);
  EXPECT_FALSE(list);
  EXPECT_LT(levels, 10);
}

TEST(CssBounds, LongSelectorLists) {
  // The cap on compounds holds for a single selector, not for the list: these 10001 selectors have
  // 30001 compounds between them and still parse.
  std::optional<css::TSelectorList> list = css::ParseSelectorList(Repeat(L"ul li a, ", 10000) + L"p");
  ASSERT_TRUE(list);
  EXPECT_EQ(list->size(), 10001u);
}

}  // namespace
