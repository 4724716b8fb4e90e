// The parser against tables of style sheets, style attributes and values and what they give,
// error recovery above all.
#include <gtest/gtest.h>

#include "CssText.h"
#include "runtime/css/Parser.h"

namespace {

struct TCase {
  const wchar_t* Css;
  const wchar_t* Result;
};

TEST(CssParser, StyleRulesAndTheirDeclarations) {
  TCase cases[] = {
      {L"a{color:red}", L"a{color: red}"},
      {L" a , b { COLOR : red ; ; background: blue !important } ", L"a _ , _ b{color: red; background: blue !}"},
      {L"a{x:y ! IMPORTANT ;z:w!important}", L"a{x: y !; z: w !}"},
      {L"a{--My-Var: 1 2 ; --e:;}", L"a{--My-Var: 1i _ 2i; --e: }"},
      {L"a{x:(;)y; z:{p;q}}", L"a{x: (;) y; z: {p ; q}}"},  // a block may be a whole value
      {L"a{x: important; y: b !ie}", L"a{x: important; y: b _ '!' ie}"},
      {L"a{}b{;}", L"a{} b{}"},
      {L"a;b{c:d}", L"a ; b{c: d}"},        // a semicolon does not end a prelude
      {L"} a{b:c}", L"} _ a{b: c}"},        // nor does a stray '}' at the top
      {L"a{color:red", L"a{color: red}"},   // an unclosed block ends at the end
      {L"a{b:c} d", L"a{b: c}"},            // a prelude without block is dropped
  };
  for (const TCase& c : cases) EXPECT_EQ(RulesText(css::ParseStyleSheet(c.Css).Rules), c.Result) << c.Css;
}

TEST(CssParser, ABadDeclarationDropsOnlyItself) {
  TCase cases[] = {
      {L"a{color red; margin:0}", L"a{margin: 0i}"},
      {L"a{5px:1;b:2}", L"a{b: 2i}"},
      {L"a{:x;b:2}", L"a{b: 2i}"},
      {L"a{*zoom:1;b:2}", L"a{b: 2i}"},
      {L"a{*zoom:1 {x} ;b:2}", L"a{'*' zoom : 1i{} +{b: 2i}}"},  // a rule, whose bad selector drops it later
      {L"a{@foo bar; c:d}", L"a{c: d}"},             // at-rules other than group rules are dropped
      {L"a{@font-face{x:y} b:c}", L"a{b: c}"},
      {L"a{x:[;};y:z}", L"a{x: [; } ; y : z }]}"},     // an unclosed [ takes the rest
  };
  for (const TCase& c : cases) EXPECT_EQ(RulesText(css::ParseStyleSheet(c.Css).Rules), c.Result) << c.Css;
}

TEST(CssParser, AtRules) {
  TCase cases[] = {
      {L"@media screen{a{b:c}} d{e:f}", L"@media screen{a{b: c}} d{e: f}"},
      {L"@MEDIA print { @media (min-width:1px) { a{b:c} } }", L"@media print{@media (min-width : 1i:px){a{b: c}}}"},
      {L"@media screen{a{b:c}", L"@media screen{a{b: c}}"},
      {L"@media screen { a { color: red", L"@media screen{a{color: red}}"},
      {L"@media screen; a{b:c}", L"a{b: c}"},
      {L"@media x{<!-- a{b:c}}", L"@media x{<!-- _ a{b: c}}"},  // <!-- is dropped at the top only
      {L"<!-- a{b:c} --> d{e:f}", L"a{b: c} d{e: f}"},
      {L"@font-face{font-family:x; src:url(f.woff)}", L"@font-face{font-family: x; src: url(f.woff)}"},
      {L"@page :first{margin:1cm}", L"@page : first{margin: 1i:cm}"},
      {L"@supports (display:grid){a{b:c}}", L"@supports (display : grid){a{b: c}}"},
      {L"@keyframes k{from{a:b}to{c:d}} x{y:z}", L"@keyframes k x{y: z}"},
      {L"@unknown foo{bar{}} @also; x{y:z}", L"@unknown foo @also x{y: z}"},
      {L"@charset \"utf-8\"; a{b:c}", L"a{b: c}"},
      {L"@unknown { ( } ) } x{y:z}", L"@unknown x{y: z}"},  // blocks inside match their own closers
      {L"@media x{ color: red; a { b: c } }", L"@media x{color : _ red ; _ a{b: c}}"},  // rules only, ';' and all
      {L"@media x{ a:hover { b: c } d; e {} }", L"@media x{a : hover{b: c} d ; _ e{}}"},
      {L"@media x{ ; a{} }", L"@media x{; _ a{}}"},
      {L"@font-face{a:b; c{d:e} f:g}", L"@font-face{a: b; f: g}"},
  };
  for (const TCase& c : cases) EXPECT_EQ(RulesText(css::ParseStyleSheet(c.Css).Rules), c.Result) << c.Css;
}

// A style rule's block holds rules too: a declaration is tried first, and what is not one is
// read again as a rule.
TEST(CssParser, NestedRules) {
  TCase cases[] = {
      {L"a{color:red; &:hover{color:blue} margin:0}", L"a{color: red | '&' : hover{color: blue} +{margin: 0i}}"},
      {L".x{ .y{a:b} }", L"'.' x{'.' y{a: b}}"},
      {L"a{div{color:red}}", L"a{div{color: red}}"},
      {L"a{div:hover{x:y}}", L"a{div : hover{x: y}}"},
      {L"a{> b{c:d}; e:f}", L"a{'>' _ b{c: d} +{e: f}}"},
      {L"a{--x:{a:b} c; d:e}", L"a{--x: {a : b} _ c; d: e}"},  // custom properties take blocks anywhere
      {L"a{x:{y} z; d:e}", L"a{x :{} +{d: e}}"},
      {L"a{b; c:d}", L"a{c: d}"},
      {L"a{b:c;@media x{y:z} d:e}", L"a{b: c | @media x{y: z} +{d: e}}"},
      {L"a{@media (x){color:red; b{c:d}} e:f}", L"a{@media (x){color: red | b{c: d}} +{e: f}}"},
      {L"a{@supports (x){@media y{z:w}}}", L"a{@supports (x){@media y{z: w}}}"},
      {L"a{b{c{d{e:f}}}}", L"a{b{c{d{e: f}}}}"},
      {L"a{b{c:d}", L"a{b{c: d}}"},
      {L"--x:y{a:b} c{d:e}", L"c{d: e}"},  // reads as a custom property, not a rule
  };
  for (const TCase& c : cases) EXPECT_EQ(RulesText(css::ParseStyleSheet(c.Css).Rules), c.Result) << c.Css;
}

TEST(CssParser, ImportsComeFirstOrNotAtAll) {
  TCase cases[] = {
      {L"@import \"a.css\"; @import url(b.css) screen; @import url( \"c.css\" ) print, (min-width: 9px);",
       L"@import <a.css> \"a.css\" @import <b.css> url(b.css) _ screen "
       L"@import <c.css> url(_ \"c.css\" _) _ print , _ (min-width : _ 9i:px)"},
      {L"@charset \"x\"; @layer base; @import 'a.css';", L"@layer base @import <a.css> \"a.css\""},
      {L"a{} @import \"late.css\";", L"a{}"},
      {L"a! {} @import \"x.css\"; b{}", L"a '!'{} @import <x.css> \"x.css\" b{}"},
      {L"@media all{} @import \"late.css\";", L"@media all"},
      {L"@media all{@import \"x\"; a{}}", L"@media all{a{}}"},
      {L"@import; @import 12px; @import \"x\" {}", L""},
      {L"@import \"a\"", L"@import <a> \"a\""},
  };
  for (const TCase& c : cases) EXPECT_EQ(RulesText(css::ParseStyleSheet(c.Css).Rules), c.Result) << c.Css;
}

TEST(CssParser, DeclarationListsOfStyleAttributes) {
  TCase cases[] = {
      {L"color: red; background : blue", L"color: red; background: blue"},
      {L"color:red } margin:0", L"color: red _ } _ margin : 0i"},
      {L";;x; y:1", L"y: 1i"},
      {L"a:!important", L"a:  !"},
      {L"a: b ! important", L"a: b !"},
      {L"a: b; c", L"a: b"},
      {L"{a:b}; c:d", L"c: d"},
      {L"color:red; a{b:c} margin:0; x:y", L"color: red; x: y"},  // no rules: the junk runs to the ';'
      {L"a:hover{b:c} d:e", L"a: hover {b : c} _ d : e"},
      {L"color: red; @media x{margin:0} padding:0", L"color: red; padding: 0i"},
      {L"", L""},
  };
  for (const TCase& c : cases) EXPECT_EQ(DeclarationsText(css::ParseDeclarationList(c.Css)), c.Result) << c.Css;
}

TEST(CssParser, ComponentValues) {
  TCase cases[] = {
      {L"1px solid rgb(0, 0, 0)", L"1i:px _ solid _ rgb(0i , _ 0i , _ 0i)"},
      {L"f(a [b (c)]", L"f(a _ [b _ (c)])"},
      {L" x ", L"_ x _"},
      {L"a) ]}", L"a ) _ ] }"},
  };
  for (const TCase& c : cases) EXPECT_EQ(ValuesText(css::ParseComponentValues(c.Css)), c.Result) << c.Css;
}

}  // namespace
