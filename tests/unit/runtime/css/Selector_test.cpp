// Selectors: which texts are valid and their specificity, the An+B forms, and which elements
// of a small page each selector picks.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

#include "runtime/css/SelectorMatch.h"

namespace {

using TAttributes = std::initializer_list<std::pair<const wchar_t*, const wchar_t*>>;

// Packs the three counts into one number, ten bits each for b and c, so that comparing two numbers
// compares a first, then b, then c. (0, 1, 3) gives 1024 + 3 = 1027, and (1, 0, 0) gives 1048576,
// more than any b and c below 1024. A count of 1024 or more would spill into the field above it.
constexpr unsigned Specificity(unsigned a, unsigned b, unsigned c) { return a << 20 | b << 10 | c; }

// :is(), :not() and :has() count as their most specific argument: ".foo :is(.bar, #baz)" is one
// class plus one id, (1, 1, 0). :where() adds nothing, and :nth-child(2n of #x, .y) adds itself as
// a class on top of #x.
TEST(CssSelector, ValidSelectorsAndTheirSpecificity) {
  struct {
    const wchar_t* Text;
    // The field shares its name with the function above, but the name is confined to the struct,
    // so the table can still call the function.
    unsigned Specificity;
  } cases[] = {
      {L"*", 0},
      {L"li", Specificity(0, 0, 1)},
      {L"ul li", Specificity(0, 0, 2)},
      {L"ul ol+li", Specificity(0, 0, 3)},
      {L"H1 + *[REL=up]", Specificity(0, 1, 1)},
      {L"ul ol li.red", Specificity(0, 1, 3)},
      {L"li.red.level", Specificity(0, 2, 1)},
      {L"#x34y", Specificity(1, 0, 0)},
      {L"#s12:not(FOO)", Specificity(1, 0, 1)},
      {L".foo :is(.bar, #baz)", Specificity(1, 1, 0)},
      {L":where(#a, .b) p", Specificity(0, 0, 1)},
      {L":nth-child(2n of #x, .y)", Specificity(1, 1, 0)},
      {L"li:nth-of-type(odd)", Specificity(0, 1, 1)},
      {L"a::before", Specificity(0, 0, 2)},
      {L"a:AFTER", Specificity(0, 0, 2)},
      {L":is(:bogus, p) , :is()", Specificity(0, 0, 1)},  // forgiving; the first selector's
      {L"*|p [ *|title ] [|lang]", Specificity(0, 2, 1)},
      {L"a > b ~ c + d e", Specificity(0, 0, 5)},
      {L" a\t>\nb ", Specificity(0, 0, 2)},
      {L"[a|=b][c='d' i][e=f S]", Specificity(0, 3, 0)},
      {L"p:lang(en, \"fr\")", Specificity(0, 1, 1)},
      {L"::selection, ::-webkit-scrollbar", Specificity(0, 0, 1)},
      {L"::-webkit-scrollbar-thumb:vertical:hover", Specificity(0, 0, 1)},
      {L"dd:has(+ dd)", Specificity(0, 0, 2)},
      {L":has(> img, .x ~ p)", Specificity(0, 1, 1)},
      {L"a > :has(b)", Specificity(0, 0, 2)},
  };
  for (const auto& c : cases) {
    std::optional<css::TSelectorList> list = css::ParseSelectorList(c.Text);
    // Both checks come before front(), which needs a list that exists and has an entry. For texts
    // with commas, the first selector is the one compared.
    ASSERT_TRUE(list && !list->empty()) << c.Text;
    EXPECT_EQ(list->front().Specificity, c.Specificity) << c.Text;
  }
}

TEST(CssSelector, SpecificityOfNestedSelectors) {
  // '&' weighs as much as the most specific selector of the parent list, here #main, even for an
  // element that matches through p. A nested selector without '&' gets the parent in front of it,
  // so "span" weighs the same as "& span", (1, 0, 1).
  std::optional<css::TSelectorList> parent = css::ParseSelectorList(L"#main, p");
  struct {
    const wchar_t* Text;
    unsigned Specificity;
  } cases[] = {
      {L"& span", Specificity(1, 0, 1)}, {L"span", Specificity(1, 0, 1)}, {L"> .x", Specificity(1, 1, 0)},
      {L":is(&)", Specificity(1, 0, 0)}, {L":where(&) b", Specificity(0, 0, 1)}, {L"& &", Specificity(2, 0, 0)},
  };
  for (const auto& c : cases) {
    std::optional<css::TSelectorList> list = css::ParseSelectorList(c.Text, &*parent);
    ASSERT_TRUE(list) << c.Text;
    EXPECT_EQ(list->front().Specificity, c.Specificity) << c.Text;
  }
  // Without a parent there is nothing for a leading combinator to start from, and '&' is valid but
  // weighs nothing.
  EXPECT_FALSE(css::ParseSelectorList(L"> a"));  // relative only when nested
  EXPECT_EQ(css::ParseSelectorList(L"&")->front().Specificity, 0u);
}

// One bad selector empties the whole result, as "p, :bogus" shows, and so does empty text. This
// differs from :is(), which drops its bad arguments and keeps the rest.
TEST(CssSelector, AnInvalidSelectorInvalidatesTheList) {
  for (const wchar_t* text :
       {L"", L"a,", L",a", L"a,,b", L"a >", L"> a", L"a > > b", L"#1a", L".1", L". a", L"a::before.x", L"a::before b",
        L"a::before::after", L"::bogus", L"::marker()", L":marker", L":bogus", L":hover()", L":not()", L":not(::before)",
        L":not(:bogus)", L"[a=]", L"[a=b c]", L"[a b]", L"[ns|a]", L"[a=1]", L"[a=b x]", L"[]",
        L"ns|p", L"a!", L"a{", L":nth-child(foo)", L":nth-of-type(1 of p)", L":nth-child(2 of)", L"a||b",
        L":lang()", L":lang(en,)", L"p, :bogus", L"a:before:hover", L":has()", L":has(:has(a))", L":has(::before)",
        L":has(a,)", L":has(> )", L":not(:has(:has(a)))", L"p::selection:hover x"}) {
    EXPECT_FALSE(css::ParseSelectorList(text)) << text;
  }
}

TEST(CssSelector, AnPlusB) {
  struct {
    const wchar_t* Text;
    int A, B;
  } valid[] = {
      {L"odd", 2, 1}, {L"EVEN", 2, 0}, {L"5", 0, 5}, {L"-5", 0, -5}, {L"+5", 0, 5}, {L"n", 1, 0}, {L"+n", 1, 0},
      {L"-n", -1, 0}, {L"N", 1, 0}, {L"2n", 2, 0}, {L"2n+1", 2, 1}, {L"2n + 1", 2, 1}, {L"2n- 1", 2, -1},
      {L"2n -1", 2, -1}, {L"2n-1", 2, -1}, {L"-n+3", -1, 3}, {L"-n- 3", -1, -3}, {L"n-1", 1, -1}, {L"+n-1", 1, -1},
      {L"-2n+ 3", -2, 3}, {L"10N+5", 10, 5}, {L" 3n ", 3, 0}, {L"-n-12", -1, -12}, {L"0n+0", 0, 0},
  };
  for (const auto& c : valid) {
    // An+B is reached through :nth-child(), so the form is tested as the selector parser reads it,
    // including the spaces around it.
    std::optional<css::TSelectorList> list = css::ParseSelectorList(std::wstring(L":nth-child(") + c.Text + L")");
    ASSERT_TRUE(list) << c.Text;
    // The pseudo-class is the sole part of the selector, hence the first simple selector of the
    // first compound. The reference points into list, which lives to the end of this pass.
    const css::TSimpleSelector& nth = list->front().Compounds[0].Simple[0];
    EXPECT_EQ(nth.A, c.A) << c.Text;
    EXPECT_EQ(nth.B, c.B) << c.Text;
  }
  // Spaces may stand around the sign between the two terms, but not inside "2n" or after a leading
  // sign, and a second sign is an error: "2n + 1" is valid, while "2 n", "+ n" and "2n + -1" are
  // not.
  for (const wchar_t* text : {L"2n+ +1", L"2n + -1", L"+ n", L"2 n", L"n-a", L"2.5n", L"1.0", L"--n", L"n - - 1", L"n +",
                              L"odd 1", L"2n++1", L"n-1-", L""}) {
    EXPECT_FALSE(css::ParseSelectorList(std::wstring(L":nth-child(") + text + L")")) << text;
  }
}

// A small page; every element has an "n" attribute naming it for the tables.
class CssSelectorMatch : public ::testing::Test {
protected:
  // Runs before each test on a new fixture, so modes and states set by one test do not reach the
  // next. The order of the calls is the tree order in which the tables list their names; moving or
  // adding an element changes many expected results.
  void SetUp() override {
    dom::TElement& html = Add(FDocument, L"html", {{L"lang", L"en-US"}});
    Add(html, L"head");
    dom::TElement& body = Add(html, L"body", {{L"class", L"Page"}});
    dom::TElement& div = Add(body, L"div", {{L"id", L"main"}, {L"class", L"a b"}});
    // The paragraphs differ in content for the sake of :empty: p1 and p2 hold text, p3 holds
    // nothing and p4 holds just a comment.
    Add(div, L"p", {{L"n", L"p1"}, {L"class", L"x"}}).AppendChild(FDocument.CreateText(L"one"));
    Add(div, L"p", {{L"n", L"p2"}}).AppendChild(FDocument.CreateText(L"two"));
    Add(div, L"span", {{L"title", L"hello world"}, {L"data-x", L"Foo-bar"}, {L"lang", L"fr"}});
    Add(div, L"a", {{L"n", L"a1"}, {L"href", L"/h"}});
    Add(div, L"a", {{L"n", L"a2"}}).AppendChild(FDocument.CreateText(L"no link"));
    Add(div, L"p", {{L"n", L"p3"}});
    Add(div, L"p", {{L"n", L"p4"}}).AppendChild(FDocument.CreateComment(L"only a comment"));
    dom::TElement& ul = Add(body, L"ul");
    // Odd items get class "o" and even ones "e". The temporary string behind c_str() lives until
    // the end of the full expression, so the pointer stays valid throughout Add.
    for (int i = 1; i <= 6; ++i) Add(ul, L"li", {{L"n", (L"li" + std::to_wstring(i)).c_str()}, {L"class", i % 2 ? L"o" : L"e"}});
    dom::TElement& form = Add(body, L"form");
    // The disabled fieldset holds one input inside its legend and one outside, because the first
    // stays enabled and the second does not. The optgroup below does the same for options: o1 is
    // disabled through it, o2 beside it is not.
    dom::TElement& fieldset = Add(form, L"fieldset", {{L"n", L"fs"}, {L"disabled", L""}});
    Add(Add(fieldset, L"legend", {{L"n", L"lg"}}), L"input", {{L"n", L"in1"}});
    Add(fieldset, L"input", {{L"n", L"in2"}});
    Add(form, L"input", {{L"n", L"in3"}, {L"type", L"CHECKBOX"}});
    dom::TElement& select = Add(form, L"select", {{L"n", L"sel"}});
    Add(Add(select, L"optgroup", {{L"n", L"og"}, {L"disabled", L""}}), L"option", {{L"n", L"o1"}});
    Add(select, L"option", {{L"n", L"o2"}});
    dom::TElement& svg = Add(body, L"svg", {}, dom::TNamespace::Svg);
    Add(svg, L"foreignObject", {{L"viewBox", L"0 0 1 1"}}, dom::TNamespace::Svg);
  }

  dom::TElement& Add(dom::TNode& parent, const wchar_t* name, TAttributes attributes = {},
                     dom::TNamespace ns = dom::TNamespace::Html) {
    dom::TElement& element = FDocument.CreateElement(name, ns);
    // An element without an explicit "n" is named after its tag. Named and Picks dereference the
    // attribute without a check, so elements of the page have to be made here. The string view
    // makes the test compare characters instead of pointers.
    if (std::none_of(attributes.begin(), attributes.end(), [](auto& a) { return std::wstring_view(a.first) == L"n"; }))
      element.SetAttribute(L"n", name);
    for (auto [attribute, value] : attributes) element.SetAttribute(attribute, value);
    parent.AppendChild(element);
    return element;
  }

  dom::TElement& Named(std::wstring_view name) {
    // Goes through the tree in document order and returns the first element with the name. Text
    // and comment nodes are skipped before the cast, and an unknown name throws, which fails the
    // test at once.
    for (dom::TNode* n = FDocument.FirstChild(); n; n = n->NextInTree(&FDocument))
      if (n->IsElement() && *static_cast<dom::TElement*>(n)->Attribute(L"n") == name) return *static_cast<dom::TElement*>(n);
    throw std::runtime_error("no such element");
  }

  // The names of the elements the selector picks, in tree order; parent: the selectors of
  // the rule the selector's rule is nested in.
  std::wstring Picks(const wchar_t* selector, const dom::TNode* root = nullptr, const css::TSelectorList* parent = nullptr) {
    std::optional<css::TSelectorList> list = css::ParseSelectorList(selector, parent);
    // A selector that does not parse gives a text of its own, so it cannot pass for one that is
    // valid but picks nothing, which gives an empty string.
    if (!list) return L"(invalid)";
    std::wstring names;
    for (dom::TElement* e : css::QuerySelectorAll(*list, root ? *root : FDocument))
      names += (names.empty() ? L"" : L" ") + *e->Attribute(L"n");
    return names;
  }

  // Searches the whole document with no parent selectors; tests that need a root or a parent call
  // Picks themselves.
  void Check(std::initializer_list<std::pair<const wchar_t*, const wchar_t*>> cases) {
    for (auto [selector, names] : cases) EXPECT_EQ(Picks(selector), names) << selector;
  }

  dom::TDocument FDocument;
};

TEST_F(CssSelectorMatch, TypesIdsAndClasses) {
  Check({
      {L"p", L"p1 p2 p3 p4"},
      {L"P", L"p1 p2 p3 p4"},
      {L"*|p", L"p1 p2 p3 p4"},
      {L"|p", L""},
      {L"#main", L"div"},
      {L"#MAIN", L""},
      {L".a.b", L"div"},
      {L".A, .page", L""},
      {L"div.a#main.b", L"div"},
      {L"foreignObject", L"foreignObject"},
      {L"foreignobject, FOREIGNOBJECT", L"foreignObject"},  // as browsers match SVG names in HTML documents
      {L"svg", L"svg"},
      {L"SVG", L"svg"},
  });
}

// Quirks mode loosens classes and ids, but not attribute values: [n=P1] still finds nothing
// although p1 exists.
TEST_F(CssSelectorMatch, QuirksModeClassesAndIdsIgnoreCase) {
  FDocument.SetMode(dom::TQuirksMode::Quirks);
  Check({{L"#MAIN", L"div"}, {L".A.B", L"div"}, {L".page", L"body"}, {L"P", L"p1 p2 p3 p4"}, {L"[n=P1]", L""}});
}

// In "body > div > p + span ~ p", p2 is the paragraph right before the span, and p3 and p4 follow
// the span. "p + p" leaves out p3, since a2 stands right before it. "form > :not(select) input"
// leaves out in3, which is a child of the form with no element between them.
TEST_F(CssSelectorMatch, Combinators) {
  Check({
      {L"div > p", L"p1 p2 p3 p4"},
      {L"body > p", L""},
      {L"body p", L"p1 p2 p3 p4"},
      {L"html div p", L"p1 p2 p3 p4"},
      {L"ul div p", L""},
      {L"p + p", L"p2 p4"},
      {L"p ~ p", L"p2 p3 p4"},
      {L"span + a", L"a1"},
      {L"p ~ a", L"a1 a2"},
      {L"body > div > p + span ~ p", L"p3 p4"},
      {L"div ~ ul > li + li + li", L"li3 li4 li5 li6"},
      {L"form > :not(select) input", L"in1 in2"},
      {L"head + body > * > a", L"a1 a2"},
  });
}

// An empty value matches nothing with ^=, $=, *= and ~=, although every string contains the empty
// one. ~= compares single words, so a value with a space in it cannot match either.
TEST_F(CssSelectorMatch, Attributes) {
  Check({
      {L"[title]", L"span"},
      {L"[TITLE]", L"span"},
      {L"[title=\"hello world\"]", L"span"},
      {L"[title=Hello]", L""},
      {L"[title~=world]", L"span"},
      {L"[title~=\"hello world\"]", L""},
      {L"[title~=\"\"]", L""},
      {L"[data-x|=Foo]", L"span"},
      {L"[data-x|=foo]", L""},
      {L"[data-x|=foo i]", L"span"},
      {L"[data-x^=Foo][data-x$=bar][data-x*=o-b]", L"span"},
      {L"[data-x^=\"\"], [data-x$=\"\"], [data-x*=\"\"]", L""},
      {L"[data-x=foo-BAR i]", L"span"},
      {L"[type=checkbox]", L"in3"},  // HTML compares type's value ignoring case
      {L"[type=checkbox s]", L""},
      {L"[disabled=\"\"]", L"fs og"},
      {L"[viewbox], [VIEWBOX]", L"foreignObject"},
      {L"[viewBox$=\"1\"]", L"foreignObject"},
  });
}

// Positions count from 1, and n runs from 0 upwards: -n+3 gives 3, 2, 1 and then nothing usable,
// while -n and 0n+0 reach no position at all. With "of", only matching siblings are counted: the
// .o items are li1, li3 and li5, so the even one is li3. Counted from the end, the odd positions
// 1, 3 and 5 of six items are li6, li4 and li2.
TEST_F(CssSelectorMatch, TreeStructure) {
  Check({
      {L"li:first-child", L"li1"},
      {L"li:last-child", L"li6"},
      {L"input:only-child", L"in1"},
      {L"p:first-of-type", L"p1"},
      {L"p:last-of-type", L"p4"},
      {L"div > :only-of-type", L"span"},
      {L"li:nth-child(2n+1)", L"li1 li3 li5"},
      {L"li:nth-child(even)", L"li2 li4 li6"},
      {L"li:nth-child(-n+3)", L"li1 li2 li3"},
      {L"li:nth-child(n+5)", L"li5 li6"},
      {L"li:nth-child(3)", L"li3"},
      {L"li:nth-child(0n+0), li:nth-child(-n)", L""},
      {L"li:nth-last-child(2)", L"li5"},
      {L"li:nth-last-child(odd)", L"li2 li4 li6"},
      {L"p:nth-of-type(2)", L"p2"},
      {L"p:nth-last-of-type(1)", L"p4"},
      {L":nth-child(2 of p)", L"p2"},
      {L":nth-child(even of .o)", L"li3"},
      {L":nth-last-child(1 of .e)", L"li6"},
      {L":root", L"html"},
      {L"div > :empty", L"span a1 p3 p4"},  // a comment leaves it empty
      {L"select :empty", L"o1 o2"},
  });
}

// Arguments may be whole selectors with combinators, tested against the element's real ancestors:
// "p:not(div p)" is empty because all the paragraphs are inside the div.
TEST_F(CssSelectorMatch, Logic) {
  Check({
      {L"div > :not(p)", L"span a1 a2"},
      {L"div > :not(p, a)", L"span"},
      {L"div > :not(:not(span))", L"span"},
      {L"li:not(.o):not(:last-child)", L"li2 li4"},
      {L":is(p, span).x", L"p1"},
      {L"div :is(ul li, p.x)", L"p1"},
      {L":where(#main) > span", L"span"},
      {L":is(:bogus, span)", L"span"},
      {L":is()", L""},
      {L"p:not(div p)", L""},
      {L"li:not(div li)", L"li1 li2 li3 li4 li5 li6"},
      {L":is(body > div) :is(p + p)", L"p2 p4"},
  });
}

// The argument is matched from the candidate outwards. For ":has(~ form input)" the div and the ul
// qualify, as both have the form as a later sibling with inputs inside it. "div > :has(+ p:empty)"
// gives a2, followed by p3, and p3, followed by p4 with its comment.
TEST_F(CssSelectorMatch, Has) {
  Check({
      {L"div:has(> span)", L"div"},
      {L"body:has(span)", L"body"},
      {L"body:has(> span)", L""},
      {L":has(> [title])", L"div"},
      {L"p:has(+ span)", L"p2"},
      {L"p:has(+ p)", L"p1 p3"},
      {L"p:has(~ a)", L"p1 p2"},
      {L"li:has(+ li + li)", L"li1 li2 li3 li4"},
      {L"ul:has(> li.o):has(> li.e)", L"ul"},
      {L"form:has(:disabled)", L"form"},
      {L"fieldset:has(+ input[type=checkbox])", L"fs"},
      {L":has(+ ul > li)", L"div"},
      {L":has(~ form input)", L"div ul"},
      {L"p:not(:has(*))", L"p1 p2 p3 p4"},
      {L"div > :has(+ p:empty)", L"a2 p3"},
  });
}

// The language comes from the nearest ancestor that sets one: the paragraphs take en-US from html,
// and the span has its own. A range matches whole subtags, so "en" fits en-US and "e" does not. An
// anchor without href is no link, yet a2 still passes :not(:visited).
TEST_F(CssSelectorMatch, LinksLanguagesAndForms) {
  Check({
      {L":link", L"a1"},
      {L":any-link", L"a1"},
      {L":visited, :target", L""},
      {L"a:not(:visited)", L"a1 a2"},
      {L"span:lang(fr)", L"span"},
      {L"p:lang(en)", L"p1 p2 p3 p4"},
      {L"p:lang(EN-us)", L"p1 p2 p3 p4"},
      {L"p:lang(e), span:lang(en)", L""},
      {L":lang(\"fr\", de)", L"span"},
      {L":disabled", L"fs in2 og o1"},  // not in the fieldset's legend
      {L":enabled", L"in1 in3 sel o2"},
  });
}

TEST_F(CssSelectorMatch, StatesTheReaderChanges) {
  // Has to come before the SetState calls, to show that the page starts without any of these
  // states.
  Check({{L":hover, :active, :focus, :checked, :focus-within", L""}});
  Named(L"div").SetState(dom::StateHover, true);
  Named(L"in3").SetState(dom::StateChecked, true);
  // Focus is set on one input, and :focus-within then finds it and its ancestors up to html.
  Named(L"in1").SetState(dom::StateFocus, true);
  // The select has no disabled attribute, so this shows that the state alone is enough for
  // :disabled.
  Named(L"sel").SetState(dom::StateDisabled, true);
  Named(L"a1").SetState(dom::StateActive, true);
  Check({
      {L":hover", L"div"},
      {L":hover > p:first-child", L"p1"},
      {L":checked", L"in3"},
      {L":focus, :focus-visible", L"in1"},
      {L":focus-within", L"html body form fs lg in1"},
      {L"a:active", L"a1"},
      {L"select:disabled", L"sel"},
  });
}

// Where '&' appears, no ancestor is implied: ":not(&)" picks elements from the whole page, html
// included, and leaves out just the div and the ul. "& > & div" needs a body directly inside a
// body and so finds nothing.
TEST_F(CssSelectorMatch, NestedRules) {
  struct {
    const wchar_t* Parent;
    const wchar_t* Nested;
    const wchar_t* Names;
  } cases[] = {
      {L"div", L"p", L"p1 p2 p3 p4"},
      {L"div", L"> span", L"span"},
      {L"div", L"&.a", L"div"},
      {L"div", L"& + ul > li:first-child", L"li1"},
      {L"div", L"+ ul", L"ul"},
      {L"li", L"ul &", L"li1 li2 li3 li4 li5 li6"},
      {L"li, p", L"&:first-child", L"p1 li1"},
      {L"#main, ul", L":not(&)", L"html head body p1 p2 span a1 a2 p3 p4 li1 li2 li3 li4 li5 li6 form fs lg in1 in2 in3 sel og o1 o2 svg foreignObject"},
      {L"body", L"& > & div", L""},
  };
  for (const auto& c : cases) {
    std::optional<css::TSelectorList> parent = css::ParseSelectorList(c.Parent);
    ASSERT_TRUE(parent) << c.Parent;
    EXPECT_EQ(Picks(c.Nested, nullptr, &*parent), c.Names) << c.Parent << L" { " << c.Nested << L" }";
  }
  std::optional<css::TSelectorList> div = css::ParseSelectorList(L"div");
  std::optional<css::TSelectorList> paragraphs = css::ParseSelectorList(L"p", &*div);
  // The inner '&' stands for "p" already nested in "div", so the chain of parents is div, then its
  // paragraphs, then the first child among them.
  EXPECT_EQ(Picks(L"&:first-child", nullptr, &*paragraphs), L"p1");  // two levels down
  EXPECT_EQ(Picks(L"&"), L"html");  // at the top, '&' is :scope
}

TEST_F(CssSelectorMatch, ScopeAndPseudoElements) {
  dom::TElement& div = Named(L"div");
  // The root limits which elements can be picked and is what :scope stands for, but it is not a
  // candidate itself.
  EXPECT_EQ(Picks(L":scope > p", &div), L"p1 p2 p3 p4");
  EXPECT_EQ(Picks(L":scope", &div), L"");  // the root itself is not inside it
  EXPECT_EQ(Picks(L"body p", &div), L"p1 p2 p3 p4");  // the combinators may leave it
  EXPECT_EQ(Picks(L":scope"), L"html");
  EXPECT_EQ(Picks(L"p::before, span"), L"span");  // querySelector never picks pseudo-elements

  struct {
    const wchar_t* Text;
    css::TPseudoElement Pseudo;
  } cases[] = {
      {L"p::before", css::TPseudoElement::Before},    {L"p:before", css::TPseudoElement::Before},
      {L"p::after", css::TPseudoElement::After},      {L"p::marker", css::TPseudoElement::Marker},
      {L"p::first-line", css::TPseudoElement::FirstLine}, {L"p:first-letter", css::TPseudoElement::FirstLetter},
      {L"p::selection", css::TPseudoElement::Other},  {L"p", css::TPseudoElement::None},
  };
  for (const auto& c : cases) {
    std::optional<css::TSelectorList> list = css::ParseSelectorList(c.Text);
    ASSERT_TRUE(list) << c.Text;
    EXPECT_EQ(list->front().PseudoElement, c.Pseudo) << c.Text;
    // Matches looks at the element and leaves the pseudo-element aside: "p::before" matches p1,
    // whereas the query above does not pick paragraphs for it. Code that calls Matches has to read
    // PseudoElement to know what the rule is for.
    EXPECT_TRUE(css::Matches(list->front(), Named(L"p1"))) << c.Text;
    EXPECT_FALSE(css::Matches(list->front(), Named(L"span"))) << c.Text;
  }
}

}  // namespace
