// The tokenizer against tables of CSS text and the tokens it must give.
#include <gtest/gtest.h>

#include "CssText.h"
#include "runtime/css/Tokenizer.h"

namespace {

// One row pairs CSS text with the dump of its tokens. Tokens are set apart by spaces, _ is a
// whitespace token, a lone delimiter stands in single quotes, an i after a number marks an
// integer, and #? marks a hash that is not an id.
struct TCase {
  const wchar_t* Css;
  const wchar_t* Tokens;
};

void Check(const std::vector<TCase>& cases) {
  // The CSS goes into the failure message, and EXPECT lets the loop go on, so one run shows each
  // failing row.
  for (const TCase& c : cases) EXPECT_EQ(TokensText(c.Css), c.Tokens) << c.Css;
}

TEST(CssTokenizer, IdentsFunctionsAtKeywordsAndHashes) {
  Check({
      {L"foo -foo --bar -- _x", L"foo _ -foo _ --bar _ -- _ _x"},
      {L"- -1a \u00e9t\u00e9", L"'-' _ -1i:a _ \u00e9t\u00e9"},
      {L"rgb( calc(", L"rgb( _ calc("},
      {L"@media @-x @1 @", L"@media _ @-x _ '@' 1i _ '@'"},
      {L"#id #1a #-x #--y #\\31 a # x", L"#id _ #?1a _ #-x _ #--y _ #1a _ '#' _ x"},
  });
}

// Up to six hex digits make an escape and one whitespace after them is swallowed, so \41 B gives
// AB and \000041x gives Ax. Zero, surrogates and values past 10FFFF give U+FFFD.
TEST(CssTokenizer, Escapes) {
  Check({
      {L"\\41 B", L"AB"},
      {L"\\000041x \\41\tx", L"Ax _ Ax"},
      {L"\\0 x \\110000 \\D800", L"\uFFFDx _ \uFFFD\uFFFD"},
      {L"\\1F600", L"\U0001F600"},
      {L"a\\:b \\@x", L"a:b _ @x"},
      {L"\\\nx", L"'\\' _ x"},  // an escaped newline is no escape
      {L"a\\", L"a\uFFFD"},      // nor is it at the end, where it stands for U+FFFD
  });
}

// The dump uses double quotes whichever quote the CSS had. After a bad string, y is an ident and
// the last quote opens a new string that the end closes, hence the "" in that row.
TEST(CssTokenizer, Strings) {
  Check({
      {L"\"a\\\"b\" 'c\\'d'", L"\"a\"b\" _ \"c'd\""},
      {L"\"x\\\ny\"", L"\"xy\""},            // escaped newline is dropped
      {L"\"x\ny\"", L"bad-string _ y \"\""},  // a raw newline ends it badly and is kept
      {L"'open", L"\"open\""},                // the end closes it
      {L"\"\\", L"\"\""},
      {L"\"a\\62 c\"", L"\"abc\""},
  });
}

// An exponent needs a digit, so 1e+ is the dimension 1e and a delimiter. In 2n-1 the dash
// continues the unit, while 2n+1 splits in two. Numbers too large are held at the largest float,
// and 1e-999 becomes 0.
TEST(CssTokenizer, NumbersPercentagesAndDimensions) {
  Check({
      {L"1 +1 -1 1.5 .5 -.5 +.5", L"1i _ +1i _ -1i _ 1.5 _ 0.5 _ -0.5 _ +0.5"},
      {L"1e3 1E+3 1e-3 2.5e1", L"1000 _ 1000 _ 0.001 _ 25"},
      {L"1.e3", L"1i '.' e3"},
      {L"1e 1e+ 1ex", L"1i:e _ 1i:e '+' _ 1i:ex"},
      {L"50% -0.5% 10px -5EM 1\\70 x", L"50i% _ -0.5% _ 10i:px _ -5i:EM _ 1i:px"},
      {L"2n+1 3-n 2n-1 -n", L"2i:n +1i _ 3i:-n _ 2i:n-1 _ -n"},
      {L"+ . +a .a", L"'+' _ '.' _ '+' a _ '.' a"},
      {L"1e999 -1e999 1e-999 0.5e999", L"3.40282e+38 _ -3.40282e+38 _ 0 _ 3.40282e+38"},
  });
}

TEST(CssTokenizer, Urls) {
  Check({
      {L"url(foo) URL( a.png ) url()", L"url(foo) _ url(a.png) _ url()"},
      {L"url(\"x\") url( 'y' )", L"url( \"x\" ) _ url( _ \"y\" _ )"},
      {L"url(a\\)b) url(a\\ b)", L"url(a)b) _ url(a b)"},
      {L"url(a b) c", L"bad-url _ c"},
      {L"url(a\"b) c", L"bad-url _ c"},
      {L"url(a(b) c", L"bad-url _ c"},
      {L"url(a\x01) c", L"bad-url _ c"},
      {L"url(a b\\)c) d", L"bad-url _ d"},  // an escaped ) does not end the bad url
      {L"url(x", L"url(x)"},
      {L"url(a\\\nb) c", L"bad-url _ c"},
  });
}

TEST(CssTokenizer, PunctuationCommentsAndMarkupDelimiters) {
  Check({
      {L":;,[](){}", L": ; , [ ] ( ) { }"},
      {L"a/* x */b /**/c/* never closed", L"a b _ c"},
      {L"a/*/b*/c", L"a c"},
      {L"<!-- --> <!- <", L"<!-- _ --> _ '<' '!' '-' _ '<'"},
      {L"a-->", L"a-- '>'"},  // the dashes belong to the ident
      {L"a --> ", L"a _ --> _"},
      {L"~ | ^ $ * > ! \\\n", L"'~' _ '|' _ '^' _ '$' _ '*' _ '>' _ '!' _ '\\' _"},
  });
}

TEST(CssTokenizer, InputIsPreprocessed) {
  Check({
      {L"a\r\nb\rc\fd", L"a _ b _ c _ d"},
      {L"\"a\r\nb\"", L"bad-string _ b \"\""},
      {L"\xD800x \xDC00", L"\uFFFDx _ \uFFFD"},
  });
  // The length is given because a view made from the pointer alone would stop at the NUL.
  EXPECT_EQ(TokensText(std::wstring_view(L"a\0b", 3)), L"a\uFFFDb");
}

TEST(CssTokenizer, TypeFlagsAndValues) {
  css::TTokenizer tokenizer(L"7 7.0 -3e2 #x #9");
  css::TToken seven = tokenizer.Next();
  EXPECT_TRUE(seven.IsInteger);
  EXPECT_EQ(seven.Number, 7);
  // Each bare Next() skips the whitespace token between two values.
  tokenizer.Next();
  css::TToken sevenPointZero = tokenizer.Next();
  EXPECT_FALSE(sevenPointZero.IsInteger);
  tokenizer.Next();
  css::TToken negative = tokenizer.Next();
  EXPECT_EQ(negative.Number, -300);
  EXPECT_TRUE(negative.HasSign);
  tokenizer.Next();
  EXPECT_TRUE(tokenizer.Next().IsIdHash);
  tokenizer.Next();
  EXPECT_FALSE(tokenizer.Next().IsIdHash);
  EXPECT_EQ(tokenizer.Next().Kind, css::TToken::TKind::Eof);
  // Once the end is reached, further calls keep giving Eof.
  EXPECT_EQ(tokenizer.Next().Kind, css::TToken::TKind::Eof);
}

}  // namespace
