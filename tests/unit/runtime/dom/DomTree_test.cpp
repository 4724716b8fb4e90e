// The trees that pages make, in the notation of the html5lib tree-construction tests.
#include <gtest/gtest.h>

#include "TreeDump.h"
#include "runtime/dom/Parser.h"

namespace {

// A page and the dump of its whole document, with the implied <html>, <head> and <body>. The
// comparison is exact, so indentation, attribute order and the newline after the last line all
// count.
struct TTreeCase {
  const wchar_t* Html;
  const char* Tree;
};

void ExpectTrees(const std::vector<TTreeCase>& cases) {
  for (const TTreeCase& c : cases) {
    // Each row gets a document of its own, so no open element or mode carries over from the row
    // before.
    auto document = dom::ParseDocument(c.Html);
    EXPECT_EQ(TreeDump(*document), c.Tree) << "input: " << testing::PrintToString(std::wstring(c.Html));
  }
}

// Start tags close what cannot hold them, and stray end tags may still leave something behind. In
// <p>a<div>b</p>c the <div> closes the paragraph, </p> then finds none open and makes an empty
// one, and "c" stays in the <div>. In <h1>a<h2>b</h1>c the end tag closes the <h2> although the
// levels differ, so "c" is in the body.
TEST(DomTree, ImpliedAndClosedElements) {
  // A repeated <html> or <body> tag only adds attributes that are not there yet: a="b" survives
  // a=x, while c="d" is added. One newline right after <textarea>, <pre> or <listing> is dropped,
  // so of the two in the <pre> row one remains. A <title> after </head> still goes into the head,
  // but the space before it stays between head and body.
  ExpectTrees({
      {L"Test", R"(| <html>
|   <head>
|   <body>
|     "Test"
)"},
      {L" \n<!--c--><!DOCTYPE html><html a=b><html a=x c=d><p>One<p>Two</html><!--after-->", R"(| <!-- c -->
| <!DOCTYPE html>
| <html>
|   a="b"
|   c="d"
|   <head>
|   <body>
|     <p>
|       "One"
|     <p>
|       "Two"
| <!-- after -->
)"},
      {L"<p>a<div>b</p>c", R"(| <html>
|   <head>
|   <body>
|     <p>
|       "a"
|     <div>
|       "b"
|       <p>
|       "c"
)"},
      {L"<ul><li>a<li>b</ul><dl><dt>c<dd>d<dt>e</dl>", R"(| <html>
|   <head>
|   <body>
|     <ul>
|       <li>
|         "a"
|       <li>
|         "b"
|     <dl>
|       <dt>
|         "c"
|       <dd>
|         "d"
|       <dt>
|         "e"
)"},
      {L"<h1>a<h2>b</h1>c</br>", R"(| <html>
|   <head>
|   <body>
|     <h1>
|       "a"
|     <h2>
|       "b"
|     "c"
|     <br>
)"},
      {L"<head></head> <title>t<b></title><meta charset=x><body></body></html> ", R"(| <html>
|   <head>
|     <title>
|       "t<b>"
|     <meta>
|       charset="x"
|   " "
|   <body>
|     " "
)"},
      {L"<textarea>\nx</textarea><pre>\n\ny</pre><listing>\nz</listing>", R"(| <html>
|   <head>
|   <body>
|     <textarea>
|       "x"
|     <pre>
|       "
y"
|     <listing>
|       "z"
)"},
      {L"<script><!--<script></script>--></script>x", R"(| <html>
|   <head>
|     <script>
|       "<!--<script></script>-->"
|   <body>
|     "x"
)"},
      {L"<image src=a><input type=hidden><plaintext></plaintext><b>", R"(| <html>
|   <head>
|   <body>
|     <img>
|       src="a"
|     <input>
|       type="hidden"
|     <plaintext>
|       "</plaintext><b>"
)"},
      {L"<!-- a -- b --><!---><!----><!--x--!><?php y ?><div></ x y></>", R"(| <!--  a -- b  -->
| <!--  -->
| <!--  -->
| <!-- x -->
| <!-- ?php y ? -->
| <html>
|   <head>
|   <body>
|     <div>
|       <!--  x y -->
)"},
      {L"<body a=1><body a=2 b=3>x</body><!--in html-->", R"(| <html>
|   <head>
|   <body>
|     a="1"
|     b="3"
|     "x"
|   <!-- in html -->
)"},
  });
}

// An end tag that crosses other formatting closes those elements too, and they are reopened for
// the content that follows. In <b>1<i>2</b>3</i>4 the </b> also ends the <i>, a new <i> opens
// around "3", and "4" is outside both.
TEST(DomTree, MisnestedFormattingIsAdopted) {
  // In the row with five formatting elements, four lie between the <a> and the <div>. The three
  // nearest the block, <s>, <u> and <i>, are copied around it and <b> is not. In the row with four
  // equal <b> tags each tag makes its element inside the paragraph, but only three come back
  // around "u". A second <a> or <nobr> closes the open one instead of nesting in it.
  ExpectTrees({
      {L"<b><i></b></i>", R"(| <html>
|   <head>
|   <body>
|     <b>
|       <i>
)"},
      {L"<b>1<i>2</b>3</i>4", R"(| <html>
|   <head>
|   <body>
|     <b>
|       "1"
|       <i>
|         "2"
|     <i>
|       "3"
|     "4"
)"},
      // The furthest block: the paragraph leaves the <b> and takes a copy of it inside.
      {L"<b><p>Bold </b> Not bold</p> Also not bold.", R"(| <html>
|   <head>
|   <body>
|     <b>
|     <p>
|       <b>
|         "Bold "
|       " Not bold"
|     " Also not bold."
)"},
      {L"<a><p>X<a>Y</a>Z</p></a>", R"(| <html>
|   <head>
|   <body>
|     <a>
|     <p>
|       <a>
|         "X"
|       <a>
|         "Y"
|       "Z"
)"},
      // Past three elements between the formatting element and the block, the rest is dropped.
      {L"<a><b><i><u><s><div>x</a>", R"(| <html>
|   <head>
|   <body>
|     <a>
|       <b>
|         <i>
|           <u>
|             <s>
|     <i>
|       <u>
|         <s>
|           <div>
|             <a>
|               "x"
)"},
      // Reopened at the next text, with their attributes; at most three equal ones.
      {L"<p><b class=x><b class=x><b class=x><b class=x>t</p>u", R"(| <html>
|   <head>
|   <body>
|     <p>
|       <b>
|         class="x"
|         <b>
|           class="x"
|           <b>
|             class="x"
|             <b>
|               class="x"
|               "t"
|     <b>
|       class="x"
|       <b>
|         class="x"
|         <b>
|           class="x"
|           "u"
)"},
      {L"<nobr>a<nobr>b", R"(| <html>
|   <head>
|   <body>
|     <nobr>
|       "a"
|     <nobr>
|       "b"
)"},
  });
}

// Content a table cannot hold is put just before the table, while whitespace, a hidden input and
// an empty form stay inside. Missing levels are filled in: a <td> after a caption closes the
// caption and gets a <tbody> and a <tr>, and a <col> after a row gets its own <colgroup>.
TEST(DomTree, TablesFosterParentAndKeepTheirStructure) {
  // In <table><b>x</table>y the <b> moves out before the table. As it was never closed, it is
  // opened again after the table around "y". In the select rows a <td> closes the select open in
  // its cell, and an <input> closes the select and lands after it.
  ExpectTrees({
      {L"<table>x<tr><td>y</table>", R"(| <html>
|   <head>
|   <body>
|     "x"
|     <table>
|       <tbody>
|         <tr>
|           <td>
|             "y"
)"},
      {L"<table><div>a</div><tr><td>b</td></tr><col></table>", R"(| <html>
|   <head>
|   <body>
|     <div>
|       "a"
|     <table>
|       <tbody>
|         <tr>
|           <td>
|             "b"
|       <colgroup>
|         <col>
)"},
      {L"<table> <tr> <td>x</td> </tr> </table>", R"(| <html>
|   <head>
|   <body>
|     <table>
|       " "
|       <tbody>
|         <tr>
|           " "
|           <td>
|             "x"
|           " "
|         " "
)"},
      {L"<table><b>x</table>y", R"(| <html>
|   <head>
|   <body>
|     <b>
|       "x"
|     <table>
|     <b>
|       "y"
)"},
      {L"<table><caption>c<td>d</table>", R"(| <html>
|   <head>
|   <body>
|     <table>
|       <caption>
|         "c"
|       <tbody>
|         <tr>
|           <td>
|             "d"
)"},
      {L"<table><input type=hidden><input type=text><form></table>", R"(| <html>
|   <head>
|   <body>
|     <input>
|       type="text"
|     <table>
|       <input>
|         type="hidden"
|       <form>
)"},
      {L"<table><tr><td><select><option>a<td>b</table>", R"(| <html>
|   <head>
|   <body>
|     <table>
|       <tbody>
|         <tr>
|           <td>
|             <select>
|               <option>
|                 "a"
|           <td>
|             "b"
)"},
      {L"<select><option>a<optgroup><option>b</select><select><input>", R"(| <html>
|   <head>
|   <body>
|     <select>
|       <option>
|         "a"
|       <optgroup>
|         <option>
|           "b"
|     <select>
|     <input>
)"},
  });
}

// A template's children are in a separate fragment, which the dump shows below a "content" line. A
// row or a <col> is kept there without the <tbody> or <colgroup> a table would add. A frameset
// takes the place of the body, so that tree has no <body> at all. By default scripts count as
// running, which makes the inside of <noscript> plain text.
TEST(DomTree, TemplatesFramesetsAndNoscript) {
  ExpectTrees({
      {L"<template><tr><td>x</template><p>", R"(| <html>
|   <head>
|     <template>
|       content
|         <tr>
|           <td>
|             "x"
|   <body>
|     <p>
)"},
      {L"<body><template>a<template><col></template></template>", R"(| <html>
|   <head>
|   <body>
|     <template>
|       content
|         "a"
|         <template>
|           content
|             <col>
)"},
      {L"<frameset><frame><frameset></frameset><noframes>n</noframes></frameset> ", R"(| <html>
|   <head>
|   <frameset>
|     <frame>
|     <frameset>
|     <noframes>
|       "n"
|   " "
)"},
      // Text has made a body: the frameset comes too late.
      {L"x<frameset><frame>", R"(| <html>
|   <head>
|   <body>
|     "x"
)"},
      {L"<noscript><p>x</p></noscript><body><noscript><b>y</b></noscript>", R"(| <html>
|   <head>
|     <noscript>
|       "<p>x</p>"
|   <body>
|     <noscript>
|       "<b>y</b>"
)"},
  });
}

TEST(DomTree, NoscriptIsMarkupWhenScriptsDoNotRun) {
  dom::TDocument document;
  // The last argument says that scripts do not run, so <noscript> is parsed as markup. Its <link>
  // may stay in the head, but the <p> may not: it closes both <noscript> and the head and opens
  // the body, and the later </noscript> has nothing left to close.
  dom::TParser parser(document, nullptr, false);
  parser.Feed(L"<noscript><link rel=x><p>x</p></noscript>");
  parser.Finish();
  EXPECT_EQ(TreeDump(document), R"(| <html>
|   <head>
|     <noscript>
|       <link>
|         rel="x"
|   <body>
|     <p>
|       "x"
)");
}

// The tokenizer lowercases names, and the tree builder restores the mixed case of SVG and MathML:
// viewbox becomes viewBox and definitionurl becomes definitionURL. CDATA is text only inside
// foreign content; after </svg> the same syntax ends up as a comment.
TEST(DomTree, ForeignContent) {
  // HTML elements may sit inside <foreignObject>, <desc> and <mi>, and inside <annotation-xml>
  // only when its encoding is an HTML one, compared without regard to case. Elsewhere a tag like
  // <p> or <div> closes the foreign elements: in <svg><g><p>x the paragraph lands beside the
  // <svg>, and the later </svg> is ignored.
  ExpectTrees({
      {L"<svg viewbox='0 0 1 1' xlink:href=a><foreignobject><p>x</p></foreignobject><lineargradient/>"
       L"<![CDATA[a<b]]></svg><![CDATA[c]]>",
       R"(| <html>
|   <head>
|   <body>
|     <svg svg>
|       viewBox="0 0 1 1"
|       xlink href="a"
|       <svg foreignObject>
|         <p>
|           "x"
|       <svg linearGradient>
|       "a<b"
|     <!-- [CDATA[c]] -->
)"},
      {L"<math definitionurl=x><mi><b>y</b></mi><annotation-xml encoding='Text/HTML'><div>z</div>"
       L"</annotation-xml><annotation-xml><div>w</div></math>",
       R"(| <html>
|   <head>
|   <body>
|     <math math>
|       definitionURL="x"
|       <math mi>
|         <b>
|           "y"
|       <math annotation-xml>
|         encoding="Text/HTML"
|         <div>
|           "z"
|       <math annotation-xml>
|     <div>
|       "w"
)"},
      {L"<svg><g><p>x</svg><font color=red>y", R"(| <html>
|   <head>
|   <body>
|     <svg svg>
|       <svg g>
|     <p>
|       "x"
|       <font>
|         color="red"
|         "y"
)"},
      {L"<math><mi><svg><desc><b>d</b></desc></svg></mi></math><p>", R"(| <html>
|   <head>
|   <body>
|     <math math>
|       <math mi>
|         <svg svg>
|           <svg desc>
|             <b>
|               "d"
|     <p>
)"},
  });
}

TEST(DomTree, CharacterReferences) {
  struct {
    // The longest known name wins: &notin; is one sign, but &notit; is &not followed by "it;".
    // Numbers for zero, a surrogate or a value past 10FFFF give U+FFFD, and &#x80; gives the euro
    // sign as in windows-1252.
    const wchar_t* Text;
    const wchar_t* Decoded;
  } cases[] = {
      {L"&amp;&lt;&gt;&quot;&apos;&AMP;&LT", L"&<>\"'&<"},
      {L"&notit; &notin; &copy2 &copy", L"\u00ACit; \u2209 \u00A92 \u00A9"},
      {L"&NotEqualTilde;&ThickSpace;&CounterClockwiseContourIntegral;", L"\u2242\u0338\u205F\u200A\u2233"},
      {L"&bogus; & &#; &#x; &#xg; &", L"&bogus; & &#; &#x; &#xg; &"},
      {L"&#65&#x42;&#X43;&#0;&#xD800;&#x110000;&#99999999999999;", L"ABC\uFFFD\uFFFD\uFFFD\uFFFD"},
      {L"&#x80;&#x81;&#x9F;&#128512;", L"\u20AC\u0081\u0178\U0001F600"},
  };
  for (const auto& c : cases) {
    auto document = dom::ParseDocument(std::wstring(L"<p>") + c.Text);
    EXPECT_EQ(document->Body()->TextContent(), c.Decoded) << testing::PrintToString(std::wstring(c.Text));
  }
  // In attribute values a name without ';' followed by '=' or a letter or digit is left as it is.
  auto document = dom::ParseDocument(L"<a href='?x=1&copy=2&copy2&copy;&copy &amp=&lt'>");
  const dom::TElement* a = document->Body()->FirstElementChild();
  // The next line dereferences the pointer, so the test has to stop here if the link is missing.
  ASSERT_TRUE(a);
  // &copy= and &copy2 stay as typed, and so does &amp before its equals sign. &copy; is decoded,
  // as is &copy before a space and &lt at the end of the value.
  EXPECT_EQ(*a->Attribute(L"href"), L"?x=1&copy=2&copy2\u00A9\u00A9 &amp=<");
}

TEST(DomTree, DoctypesSetTheMode) {
  using dom::TQuirksMode;
  struct {
    const wchar_t* Html;
    // A missing doctype, one without a name or with a name other than html, and one with junk
    // after the name all give Quirks. The system id can decide too: the HTML 4.01 Transitional
    // public id alone means Quirks, and with a system id beside it LimitedQuirks.
    TQuirksMode Mode;
  } cases[] = {
      {L"<p>", TQuirksMode::Quirks},
      {L"<!DOCTYPE html>", TQuirksMode::NoQuirks},
      {L"<!doctype HTML SYSTEM \"about:legacy-compat\">", TQuirksMode::NoQuirks},
      {L"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\">",
       TQuirksMode::NoQuirks},
      {L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">", TQuirksMode::Quirks},
      {L"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" \"http://www.w3.org/TR/html4/loose.dtd\">",
       TQuirksMode::LimitedQuirks},
      {L"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" \"x\">", TQuirksMode::LimitedQuirks},
      {L"<!DOCTYPE html PUBLIC '-//IETF//DTD HTML 2.0//EN'>", TQuirksMode::Quirks},
      {L"<!DOCTYPE html SYSTEM \"http://www.ibm.com/data/dtd/v11/ibmxhtml1-transitional.dtd\">", TQuirksMode::Quirks},
      {L"<!DOCTYPE svg>", TQuirksMode::Quirks},
      {L"<!DOCTYPE>", TQuirksMode::Quirks},
      {L"<!DOCTYPE html PUBLIC>", TQuirksMode::Quirks},
      {L"<!DOCTYPE html bogus>", TQuirksMode::Quirks},
  };
  for (const auto& c : cases)
    EXPECT_EQ(dom::ParseDocument(c.Html)->Mode(), c.Mode) << testing::PrintToString(std::wstring(c.Html));
  // Quirks lets a table sit in a paragraph.
  ExpectTrees({
      {L"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" \"http://www.w3.org/TR/html4/strict.dtd\"><p><table>",
       R"(| <!DOCTYPE html "-//W3C//DTD HTML 4.01//EN" "http://www.w3.org/TR/html4/strict.dtd">
| <html>
|   <head>
|   <body>
|     <p>
|     <table>
)"},
      {L"<p><table>", R"(| <html>
|   <head>
|   <body>
|     <p>
|       <table>
)"},
  });
}

}  // namespace
