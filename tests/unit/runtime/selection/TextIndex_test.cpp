// The page's text as selection reads it: points to places in the document, and the plain
// text of the whole page across blocks, lists, tables, hidden content and white space.
#include "SelectionPage.h"

namespace {

using selection::TPosition;

const wchar_t* kTwoParagraphs = L"<p id=a>Hello world</p><p id=b>Second line</p>";
const wchar_t* kTight = L"body { margin: 0 } p { margin: 0 0 10px }";

// Lines: #a from y 0 to 16, #b from 26 to 42; characters 8 px wide from x 0.
TEST(TextIndex, PointsMapToTheNearestPlace) {
  TSelectionPage page(kTwoParagraphs, kTight);
  selection::TTextIndex index(page.Tree, page.Measure);
  struct {
    const char* What;
    float X, Y;
    const wchar_t* Node;
    size_t Offset;
  } cases[] = {
      {"nearer the boundary before", 19, 8, L"#a", 2},
      {"nearer the boundary after", 21, 8, L"#a", 3},
      {"left of the line", 1, 8, L"#a", 0},
      {"right of the line", 300, 8, L"#a", 11},
      {"between lines, nearer the upper", 17, 19, L"#a", 2},
      {"between lines, nearer the lower", 17, 24, L"#b", 2},
      {"below all text", 17, 500, L"#b", 2},
  };
  for (const auto& c : cases) {
    std::optional<selection::TPlace> place = index.PlaceAt(At(c.X, c.Y));
    ASSERT_TRUE(place) << c.What;
    TPosition position = index.PositionOf(*place);
    EXPECT_EQ(position.Node, &page.TextOf(c.Node)) << c.What;
    EXPECT_EQ(position.Offset, c.Offset) << c.What;
    EXPECT_EQ(index.PlaceOf(position), place) << c.What;
  }
}

// In a box with text the point finds that box's text, even when other text is nearer.
TEST(TextIndex, PointsStayInTheBoxUnderThem) {
  TSelectionPage page(L"<div id=l>left text</div><div id=r>right</div>",
                      L"body { margin: 0 } #l { float: left; width: 100px; height: 50px } #r { margin-left: 104px }");
  selection::TTextIndex index(page.Tree, page.Measure);
  TPosition position = index.PositionOf(*index.PlaceAt(At(99, 5)));
  EXPECT_EQ(position.Node, &page.TextOf(L"#l"));
  EXPECT_EQ(position.Offset, 9u);
}

// Collapsed white space maps back to the characters around it in the node's data.
TEST(TextIndex, CollapsedWhiteSpaceMapsToTheNode) {
  TSelectionPage page(L"<p id=a>  one \n   two</p>", kTight);
  selection::TTextIndex index(page.Tree, page.Measure);
  // "one two": 't' is the fifth character shown, the eleventh of the data.
  TPosition position = index.PositionOf(*index.PlaceAt(At(33, 8)));
  EXPECT_EQ(position.Offset, 10u);
  EXPECT_EQ(index.PositionOf(*index.PlaceAt(At(0, 8))).Offset, 2u);
}

TEST(TextIndex, PlainTextOfThePage) {
  struct {
    const char* What;
    const wchar_t* Html;
    const wchar_t* Css;
    const wchar_t* Text;
  } cases[] = {
      {"blocks are lines", L"<div>a</div><div>b<div>c</div></div>", L"", L"a\nb\nc"},
      {"paragraphs and headings leave an empty line", L"<p>one</p><p>two</p><h2>three</h2><div>four</div>", L"",
       L"one\n\ntwo\n\nthree\n\nfour"},
      {"a wrapped line is a space", L"<div style='width:40px'>aaaa bbbb <b>cccc</b> dddd</div>", L"",
       L"aaaa bbbb cccc dddd"},
      {"line breaks", L"a<br>b<br><br>c", L"", L"a\nb\n\nc"},
      {"list items are lines, markers are not copied", L"<ul><li>one</li><li>two</li></ul><ol><li>three</ol>", L"",
       L"one\ntwo\nthree"},
      {"cells are tabs, rows are lines", L"<table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td></td><td>e</td></tr></table>",
       L"", L"a\tb\nc\t\te"},
      {"hidden text is left out",
       L"<p>shown <span style='display:none'>gone</span>text <span style='visibility:hidden'>ghost</span>end</p>", L"",
       L"shown text end"},
      {"white space collapses", L"<p>  a   <b>b</b>\n  c </p>", L"", L"a b c"},
      {"preformatted text keeps its lines", L"<pre>one\n  two\n\nthree</pre>", L"", L"one\n  two\n\nthree"},
      {"transformed text, no-break spaces, no generated text", L"<p style='text-transform:uppercase'>a&nbsp;b</p>",
       L"p::before { content: 'x' }", L"A B"},
      {"head, style and script are not text", L"<title>t</title><style>p{}</style><script>var x</script><p>body</p>",
       L"", L"body"},
  };
  for (const auto& c : cases) {
    TSelectionPage page(c.Html, c.Css);
    page.Selection->SelectAll();
    EXPECT_EQ(page.Selection->Text(), c.Text) << c.What;
  }
}

}  // namespace
