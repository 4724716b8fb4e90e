// The parser fed in pieces, paused by scripts and written to, and parsing fragments.
#include <gtest/gtest.h>

#include <functional>

#include "TreeDump.h"
#include "runtime/dom/Parser.h"

namespace {

// Feeds the page in slices of the given size and dumps the tree once Finish has ended the input.
// The size must be above zero or the loop never advances; substr shortens the last slice.
std::string ParsedInPieces(std::wstring_view html, size_t piece) {
  dom::TDocument document;
  dom::TParser parser(document);
  for (size_t i = 0; i < html.size(); i += piece) parser.Feed(html.substr(i, piece));
  parser.Finish();
  return TreeDump(document);
}

TEST(DomParser, TextFedInPiecesMakesTheSameTree) {
  const wchar_t* pages[] = {
      L"<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\" 'x'><title>a&amp;b</title>",
      L"<p class=\"a b\" id=x>&notin;&notit;&CounterClockwiseContourIntegral; &#x1F600;&#65x</p>",
      L"<!-- c --><!--x--!><!doctype><svg><![CDATA[a]]b]]></svg><?pi?>",
      L"<script>if (a<b) document.write('<!--<script>x</script>-->')</script><textarea>\n&lt;</textarea>",
      L"<table><tr><td>a<td>b</table><a href='?a=1&copy=2&amp;b'>x</a>",
  };
  for (const wchar_t* page : pages) {
    std::string whole = TreeDump(*dom::ParseDocument(page));
    // A piece of 1 puts a boundary between every two characters, so each tag, reference, comment
    // marker and CDATA opening is cut at each possible place. The larger sizes cut at other places
    // and leave some constructs whole.
    for (size_t piece : {1, 2, 3, 7}) EXPECT_EQ(ParsedInPieces(page, piece), whole) << piece;
  }
  // A carriage return is a line break, also when its line feed comes in the next piece.
  std::string lines = TreeDump(*dom::ParseDocument(L"<pre>a\nb\nc\n\nd\n\ne</pre>"));
  for (size_t piece : {1, 2, 5, 100}) EXPECT_EQ(ParsedInPieces(L"<pre>a\r\nb\rc\r\n\r\nd\r\re</pre>", piece), lines) << piece;
}

// Plays the part of the script engine: what each script "does" is a function of the test.
class TScripts : public dom::TParserClient {
public:
  // When unset, scripts are only recorded and the parser is not held up.
  std::function<bool(dom::TParser&, dom::TElement&)> OnScript;
  // Texts of the scripts in the order they ended, noted before OnScript runs, so a script that
  // writes another one comes first.
  std::vector<std::wstring> Ran;

  // The result tells the parser whether to wait: true blocks it after this script until Resume,
  // false lets it go on.
  bool ScriptEnded(dom::TParser& parser, dom::TElement& script) override {
    Ran.push_back(script.TextContent());
    return OnScript ? OnScript(parser, script) : false;
  }
};

TEST(DomParser, ScriptsWriteAtTheInsertionPoint) {
  dom::TDocument document;
  TScripts scripts;
  scripts.OnScript = [&document](dom::TParser& parser, dom::TElement& script) {
    std::wstring text = script.TextContent();
    if (text == L"outer") {
      // Parsed at once, before the rest of the input, all of it even past a script in it that
      // writes in turn.
      EXPECT_TRUE(parser.Write(L"<i>one</i><script>inner</script><b>two</b>"));
      // The inner script ran during the Write above and put its "three" ahead of the <b> still to
      // be parsed, so "two" comes last. Script texts count in TextContent, and "rest" is not there
      // yet.
      EXPECT_EQ(document.Body()->TextContent(), L"outeroneinnerthreetwo");
      // The <u> is left open, so the page's own "rest" falls into it and joins the text as
      // "fourrest".
      EXPECT_TRUE(parser.Write(L"<u>four"));
    } else if (text == L"inner") {
      EXPECT_TRUE(parser.Write(L"<s>three</s>"));
    }
    return false;
  };
  dom::TParser parser(document, &scripts);
  parser.Feed(L"<body><script>outer</script>rest");
  parser.Finish();
  EXPECT_FALSE(parser.Write(L"late")) << "no insertion point once the page is parsed";
  EXPECT_EQ(scripts.Ran, (std::vector<std::wstring>{L"outer", L"inner"}));
  EXPECT_EQ(TreeDump(*document.Body()), R"(| <script>
|   "outer"
| <i>
|   "one"
| <script>
|   "inner"
| <s>
|   "three"
| <b>
|   "two"
| <u>
|   "fourrest"
)");
}

TEST(DomParser, ABlockingScriptPausesTheParserUntilResumed) {
  dom::TDocument document;
  TScripts scripts;
  // A script with src stands for one that must be fetched, so it alone blocks.
  scripts.OnScript = [](dom::TParser&, dom::TElement& script) { return script.HasAttribute(L"src"); };
  dom::TParser parser(document, &scripts);
  parser.Feed(L"<p>before<script src=a.js></script><b>after");
  EXPECT_TRUE(parser.Blocked());
  // Input fed while blocked is kept, and so is the call to Finish: Done stays false here and turns
  // true on Resume without a second Finish.
  parser.Feed(L"</b> more");
  parser.Finish();
  EXPECT_FALSE(parser.Done());
  // Nothing after the script is in the tree yet; the fetched script writes, then the parser goes on.
  EXPECT_EQ(TreeDump(*document.Body()), R"(| <p>
|   "before"
|   <script>
|     src="a.js"
)");
  // Text written while blocked goes in at the script, ahead of the kept input, so <i> lands before
  // <b>.
  EXPECT_TRUE(parser.Write(L"<i>written</i>"));
  parser.Resume();
  EXPECT_TRUE(parser.Done());
  EXPECT_EQ(TreeDump(*document.Body()), R"(| <p>
|   "before"
|   <script>
|     src="a.js"
|   <i>
|     "written"
|   <b>
|     "after"
|   " more"
)");
}

TEST(DomParser, WrittenTextCanEndInsideATag) {
  dom::TDocument document;
  TScripts scripts;
  // Write returns true when it takes the text, so the negation gives false and the parser does not
  // block. The open attribute value "x" then runs on into the page's "y'>", giving href "xy".
  scripts.OnScript = [](dom::TParser& parser, dom::TElement&) { return !parser.Write(L"<a href='x"); };
  dom::TParser parser(document, &scripts);
  parser.Feed(L"<script></script>y'>link</a>");
  parser.Finish();
  EXPECT_EQ(TreeDump(*document.Body()), R"(| <a>
|   href="xy"
|   "link"
)");
}

TEST(DomParser, BaseHrefIsTheFirstBaseWithAnHref) {
  EXPECT_EQ(dom::ParseDocument(L"<p>")->BaseHref(), nullptr);
  // The first base has no href and is passed over, the second one counts, and the third comes too
  // late.
  auto document = dom::ParseDocument(L"<base target=t><base href='/help/'><base href=other/>");
  ASSERT_NE(document->BaseHref(), nullptr);
  EXPECT_EQ(*document->BaseHref(), L"/help/");
}

TEST(DomParser, FragmentsParseInTheContextOfAnElement) {
  struct {
    // The context decides how the same markup is read: a <td> is kept inside tr, a row in table
    // gets its <tbody>, tags in textarea are text, and select drops the <div> but keeps its "b",
    // giving "ab".
    const wchar_t* Context;
    dom::TNamespace Namespace;
    const wchar_t* Html;
    const char* Tree;
  } cases[] = {
      {L"div", dom::TNamespace::Html, L"<p>a<b>b</p>c", R"(| <p>
|   "a"
|   <b>
|     "b"
| <b>
|   "c"
)"},
      {L"tr", dom::TNamespace::Html, L"<td>x<td>y", R"(| <td>
|   "x"
| <td>
|   "y"
)"},
      {L"table", dom::TNamespace::Html, L"<tr><td>x", R"(| <tbody>
|   <tr>
|     <td>
|       "x"
)"},
      {L"textarea", dom::TNamespace::Html, L"<b>x</textarea>y", R"(| "<b>xy"
)"},
      {L"select", dom::TNamespace::Html, L"<option>a<div>b</div>", R"(| <option>
|   "ab"
)"},
      {L"svg", dom::TNamespace::Svg, L"<path/><foreignobject><p>x", R"(| <svg path>
| <svg foreignObject>
|   <p>
|     "x"
)"},
      {L"template", dom::TNamespace::Html, L"<td>x</td>", R"(| <td>
|   "x"
)"},
      {L"body", dom::TNamespace::Html, L"</body></html><!--c-->x", R"(| <!-- c -->
| "x"
)"},
  };
  for (const auto& c : cases) {
    dom::TDocument document;
    // The context is created but not put in the tree; its name and namespace are what the parse
    // goes by.
    dom::TElement& context = document.CreateElement(c.Context, c.Namespace);
    dom::TDocumentFragment& fragment = dom::ParseFragment(context, c.Html);
    EXPECT_EQ(TreeDump(fragment), c.Tree) << testing::PrintToString(std::wstring(c.Html));
    // The parsed nodes belong to the fragment, and the context itself must stay empty.
    EXPECT_EQ(context.FirstChild(), nullptr);
  }
}

}  // namespace
