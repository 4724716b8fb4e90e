// The cascade on parsed pages: origins, importance, specificity and order; media and imports;
// the user-agent defaults and the presentational hints; pseudo-elements; inheritance down the
// tree; and restyling only what a tree change touches.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "StylePage.h"

using namespace style;
using S = TComputedStyle;

namespace {

// The CSS keyword green is 0, 128, 0. Full 255 is lime, which is why the #0f0 case further down
// spells its colour out.
constexpr TColor kRed{255, 0, 0, 255}, kGreen{0, 128, 0, 255}, kBlue{0, 0, 255, 255};

// Each row lets declarations compete for one element's colour. By specificity #t beats p even when
// p comes later. :is(p, #x) weighs as much as its strongest argument, so it beats p although only
// its p matches here, while :where() weighs nothing and loses to p.
TEST(StyleCascade, OriginImportanceSpecificityAndOrder) {
  struct {
    const wchar_t* Sheet;
    // The markup leaves out html and body. The parser adds them, which the row with body > div p
    // relies on.
    const wchar_t* Html;
    TColor Color;
  } cases[] = {
      {L"p { color: red } p { color: green }", L"<p id=t>", kGreen},
      {L"#t { color: green } p { color: red }", L"<p id=t>", kGreen},
      {L"p.a { color: green } .a { color: red }", L"<p id=t class=a>", kGreen},
      {L"p { color: green !important } #t { color: red }", L"<p id=t>", kGreen},
      {L"p { color: green !important } p { color: red !important } p { color: blue }", L"<p id=t>", kRed},
      {L"#t { color: red }", L"<p id=t style='color: green'>", kGreen},
      {L"p { color: green !important }", L"<p id=t style='color: red'>", kGreen},
      {L"#t { color: red !important }", L"<p id=t style='color: green !important'>", kGreen},
      {L"* { color: green }", L"<a id=t href=x>", kGreen},  // author beats the user agent's :link
      {L"p { color: green; color: nonsense }", L"<p id=t>", kGreen},  // a bad declaration drops only itself
      {L"p { color: red } p { color: green; }", L"<p id=t>", kGreen},
      {L"p! { color: red } p { color: green }", L"<p id=t>", kGreen},  // a bad selector drops its rule
      {L"p, q!: { color: red } p { color: green }", L"<p id=t>", kGreen},
      {L":is(p, #x) { color: green } p { color: red }", L"<p id=t>", kGreen},
      {L":where(#t) { color: red } p { color: green }", L"<p id=t>", kGreen},
      {L"font { color: green }", L"<font id=t color=red>", kGreen},  // hints lose to every author rule
      {L"", L"<font id=t color=blue>", kBlue},
      {L"div > p { color: red } div p { color: green }", L"<div><p id=t></div>", kGreen},  // equal: order
      {L"body > div p { color: green } div p { color: red }", L"<div><p id=t></div>", kGreen},
      {L".A { color: red } .a { color: green }", L"<!DOCTYPE html><p id=t class=a>", kGreen},
  };
  for (const auto& c : cases) {
    // The page comes out of its constructor already styled with these sheets. Sheets added later,
    // as in the import test, need an Update before a style is read.
    TStylePage page(c.Html, {c.Sheet});
    EXPECT_EQ(page.Style(L"#t").Color, c.Color) << c.Sheet << " | " << c.Html;
  }
  // The user agent's !important is above every author declaration.
  TStylePage hidden(L"<input id=t type=hidden>", {L"input { display: block !important }"});
  EXPECT_EQ(hidden.Style(L"#t").Display, TDisplay::None);
}

TEST(StyleCascade, SheetsInDocumentOrderWithMediaAndImports) {
  struct {
    // The width rows measure against a viewport 800 px wide: 50em is 50 * 16 = 800 and matches
    // min-width, 51em is 816 and does not.
    std::vector<std::wstring> Sheets;
    TColor Color;
  } cases[] = {
      {{L"p { color: red }", L"p { color: green }"}, kGreen},
      {{L"p { color: green } @media print { p { color: red } }"}, kGreen},
      {{L"p { color: red } @media screen and (min-width: 600px) { p { color: green } }"}, kGreen},
      {{L"p { color: green } @media (max-width: 500px) { p { color: red } }"}, kGreen},
      {{L"p { color: red } @media not print { p { color: green } }"}, kGreen},
      {{L"p { color: red } @media (orientation: landscape) and (min-aspect-ratio: 4/3) { p { color: green } }"}, kGreen},
      {{L"p { color: red } @media (400px <= width <= 900px) { p { color: green } }"}, kGreen},
      {{L"p { color: green } @media (min-width: 51em) { p { color: red } }"}, kGreen},  // em: 16px
      {{L"p { color: red } @media (min-width: 50em) { p { color: green } }"}, kGreen},
      {{L"p { color: red } @media print, (prefers-color-scheme: light) { p { color: green } }"}, kGreen},
      {{L"p { color: green } @media (unknown-feature: 1) { p { color: red } }"}, kGreen},
      {{L"p { color: red } @supports (display: flex) { p { color: green } }"}, kGreen},
      {{L"p { color: green } @supports (display: frobnicate) { p { color: red } }"}, kGreen},
      {{L"p { color: red } @supports not (frobnicate: 1) { p { color: green } }"}, kGreen},
      {{L"p { color: green } @container (min-width: 1px) { p { color: red } }"}, kGreen},
      {{L"p { color: red } @layer base { p { color: green } }"}, kGreen},
      // Nested rules come after their parent, with its selector.
      {{L"body { color: red; & p { color: green } }"}, kGreen},
      {{L"body { p { color: red } color: blue; > p { color: green } }"}, kGreen},
      {{L"p { color: red; @media screen { color: green } }"}, kGreen},
      {{L"p { color: green; @media print { color: red } }"}, kGreen},
      {{L"p { @supports (display: flex) { & { color: green } } }"}, kGreen},
      // Imported rules stand where the @import is: before the importing sheet's own rules.
      {{L"@import 'green.css'; p { color: red }"}, kRed},
      {{L"@import url(green.css); div { color: red }"}, kGreen},
      {{L"@import 'green.css' print; p { color: blue }"}, kBlue},
      {{L"@import 'green.css' print;", L"p { color: blue }"}, kBlue},
      {{L"@import 'self.css';"}, kBlue},     // imports itself: read once
      {{L"@import 'deep0.css';"}, kBlue},    // an endless chain of sheets: cut at the depth cap
  };
  for (const auto& c : cases) {
    TStylePage page(L"<p id=t>", {});
    int loads = 0;
    // The loader is in place before any sheet is added, so imports can be read at whatever point
    // the engine wants them. It gets addresses already resolved: green.css imported by
    // css/page.css is asked for as css/green.css. An empty optional means there is no such sheet.
    page.Engine.SetImportLoader([&](const std::wstring& address) -> std::optional<std::wstring> {
      ++loads;
      if (address == L"http://help.test/css/green.css") return L"p { color: green }";
      if (address == L"http://help.test/css/self.css") return L"@import 'self.css'; p { color: blue }";
      // The number of loads so far goes into the next name, so deep0 imports deep1, deep1 imports
      // deep2 and so on. No address comes twice, so a check for repeated sheets cannot end the
      // chain; only the depth cap can.
      if (address.starts_with(L"http://help.test/css/deep"))
        return L"@import 'deep" + std::to_wstring(loads) + L".css'; p { color: blue }";
      return std::nullopt;
    });
    // The order of adding is the order in the cascade, so of two equally specific rules the one in
    // the later sheet wins.
    for (size_t i = 0; i < c.Sheets.size(); ++i) page.Engine.AddSheet(c.Sheets[i], L"http://help.test/css/page.css");
    page.Update();
    EXPECT_EQ(page.Style(L"#t").Color, c.Color) << c.Sheets[0];
    // Counts calls of the loader, not nesting. It holds easily for the rows with one import or
    // none, and keeps the chain of deep sheets from going on for ever.
    EXPECT_LE(loads, kMaxImportDepth);
  }
}

TEST(StyleCascade, AddressesResolveAgainstTheSheetTheyAreIn) {
  TStylePage page(L"<p id=t style='list-style-image: url(dot.gif)'>", {});
  page.Engine.SetImportLoader([](const std::wstring& address) -> std::optional<std::wstring> {
    if (address == L"http://help.test/css/sub/x.css") return L"p { background-image: url(bg.png) }";
    return std::nullopt;
  });
  // Different bases meet here. The import resolves against site.css and so becomes css/sub/x.css,
  // and bg.png inside it then resolves against css/sub/, not against the sheet that imported it.
  page.Engine.AddSheet(L"@import 'sub/x.css'; p { cursor: url(../hand.cur), auto }", L"http://help.test/css/site.css");
  page.Update();
  const S& style = page.Style(L"#t");
  // Has to be fatal: the next line indexes the list, which must not be empty.
  ASSERT_EQ(style.Background.size(), 1u);
  EXPECT_EQ(style.Background[0].Image, L"http://help.test/css/sub/bg.png");
  EXPECT_EQ(style.ListStyleImage, L"http://help.test/topic/dot.gif");  // the document's address
}

TEST(StyleCascade, MediaOfTheSheetsElement) {
  struct {
    const wchar_t* Media;
    TColor Color;
  } cases[] = {
      {L"", kGreen}, {L"all", kGreen}, {L"screen", kGreen}, {L"print", kBlue},
      {L"screen and (max-width: 500px)", kBlue}, {L"print, (min-width: 500px)", kGreen}, {L"nonsense(", kBlue},
  };
  for (const auto& c : cases) {
    TStylePage page(L"<p id=t>", {L"p { color: blue }"});
    // This sheet comes second with the same specificity, so green shows when its media applies and
    // blue when it does not. A list applies as soon as one query does: "print, (min-width: 500px)"
    // holds on the 800 px screen. A query that cannot be parsed matches nothing, rather than being
    // ignored.
    page.Engine.AddSheet(L"p { color: green }", L"http://help.test/css/media.css", c.Media);
    page.Update();
    EXPECT_EQ(page.Style(L"#t").Color, c.Color) << c.Media;
  }
}

TEST(StyleCascade, ViewportChangesMediaAndViewportUnits) {
  TStylePage page(L"<p id=t>", {L"p { width: 10vw } @media (max-width: 500px) { p { color: green } }"});
  EXPECT_EQ(page.Style(L"#t").Width, TLength::Pixels(80));
  EXPECT_EQ(page.Style(L"#t").Color, (TColor{0, 0, 0, 255}));
  // A new viewport shows in the styles after the next Update. 10vw goes from 80 to 40 px, and 400
  // is now below the 500 px limit, so the media rule joins in without the sheet being added again.
  page.Engine.SetViewport({400, 300});
  page.Update();
  EXPECT_EQ(page.Style(L"#t").Width, TLength::Pixels(40));
  EXPECT_EQ(page.Style(L"#t").Color, kGreen);
}

TEST(StyleCascade, UserAgentDefaults) {
  // The doctype matters: in quirks mode tables would not inherit the font size and alignment, and
  // the defaults checked below would be mixed with those rules.
  TStylePage page(
      L"<!DOCTYPE html><html><head><title>x</title><style>p{}</style></head><body>"
      L"<h1>a</h1><h2>b</h2><h6>c</h6><p>p</p><ul><li id=li>x<ul id=inner><li>y</ul></ul><ol id=ol><li>z</ol>"
      L"<blockquote>q</blockquote><pre>pre</pre><code>c</code><b>b</b><strong><b id=bb>bb</b></strong><i>i</i>"
      L"<em>e</em><u>u</u><s>s</s><del>d</del><a href=x id=link>l</a><a id=anchor>n</a>"
      L"<table id=table><tr><th>h<td id=td>d</table><hr><center>c</center><div hidden id=hidden>h</div>"
      L"<noscript>n</noscript><small>s</small><sub>s</sub><button>b</button><input id=text><dl><dd>d</dl>"
      L"<iframe></iframe></body></html>");
  struct {
    const wchar_t* Selector;
    // A function, because each row looks at different properties. A fatal assertion inside one
    // leaves just that function, and the loop goes on with the next row.
    std::function<void(const S&)> Check;
  } cases[] = {
      {L"html", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::Block); }},
      {L"head", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::None); }},
      {L"title", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::None); }},
      {L"style", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::None); }},
      {L"noscript", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::None); }},
      {L"#hidden", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::None); }},
      {L"body", [](const S& s) {
         EXPECT_EQ(s.Display, TDisplay::Block);
         EXPECT_EQ(s.MarginTop, TLength::Pixels(8));
         EXPECT_EQ(s.MarginLeft, TLength::Pixels(8));
       }},
      {L"h1", [](const S& s) {
         // 2em of the inherited 16 px. The margin is 0.67em of the heading's own size, 0.67 * 32 =
         // 21.44, not of the body's.
         EXPECT_EQ(s.FontSize, 32);
         EXPECT_EQ(s.FontWeight, 700);
         EXPECT_NEAR(s.MarginTop.Px, 21.44, 0.01);
       }},
      {L"h2", [](const S& s) { EXPECT_EQ(s.FontSize, 24); }},
      {L"h6", [](const S& s) { EXPECT_NEAR(s.FontSize, 10.72, 0.01); }},
      {L"p", [](const S& s) {
         EXPECT_EQ(s.Display, TDisplay::Block);
         EXPECT_EQ(s.MarginTop, TLength::Pixels(16));
         EXPECT_EQ(s.MarginBottom, TLength::Pixels(16));
         EXPECT_EQ(s.MarginLeft, TLength::Pixels(0));
       }},
      {L"ul", [](const S& s) {
         EXPECT_EQ(s.PaddingLeft, TLength::Pixels(40));
         EXPECT_EQ(s.ListStyleType, TListStyleType::Disc);
         EXPECT_EQ(s.CounterReset, (std::vector<TCounterChange>{{L"list-item", 0}}));
       }},
      {L"#li", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::ListItem); }},
      {L"#inner", [](const S& s) {
         // A list inside a list changes its marker from disc to circle and loses its top margin,
         // so that nested lists do not tear the outer one apart.
         EXPECT_EQ(s.ListStyleType, TListStyleType::Circle);
         EXPECT_EQ(s.MarginTop, TLength::Pixels(0));
       }},
      {L"#ol", [](const S& s) { EXPECT_EQ(s.ListStyleType, TListStyleType::Decimal); }},
      {L"blockquote", [](const S& s) { EXPECT_EQ(s.MarginLeft, TLength::Pixels(40)); }},
      {L"pre", [](const S& s) {
         EXPECT_EQ(s.WhiteSpace, TWhiteSpace::Pre);
         EXPECT_EQ(s.FontFamily, (std::vector<std::wstring>{L"monospace"}));
       }},
      {L"code", [](const S& s) { EXPECT_EQ(s.FontFamily, (std::vector<std::wstring>{L"monospace"})); }},
      {L"#bb", [](const S& s) { EXPECT_EQ(s.FontWeight, 900); }},  // bolder than bold
      {L"i", [](const S& s) { EXPECT_EQ(s.FontStyle, TFontStyle::Italic); }},
      {L"em", [](const S& s) { EXPECT_EQ(s.FontStyle, TFontStyle::Italic); }},
      {L"u", [](const S& s) { EXPECT_EQ(s.TextDecoration, Underline); }},
      {L"s", [](const S& s) { EXPECT_EQ(s.TextDecoration, LineThrough); }},
      {L"del", [](const S& s) { EXPECT_EQ(s.TextDecoration, LineThrough); }},
      {L"#link", [](const S& s) {
         EXPECT_EQ(s.Color, (TColor{0, 0, 0xee, 255}));
         EXPECT_EQ(s.TextDecoration, Underline);
         // The underline's colour is stored as a finished colour taken from the text, not as a
         // reference to the current colour.
         EXPECT_EQ(s.TextDecorationColor, (TColor{0, 0, 0xee, 255}));
         EXPECT_EQ(s.Cursor, TCursor::Pointer);
       }},
      {L"#anchor", [](const S& s) {
         // Without href the element is not a link, so :link does not match and it keeps the
         // inherited black.
         EXPECT_EQ(s.Color, (TColor{0, 0, 0, 255}));
         EXPECT_EQ(s.TextDecoration, DecorationNone);
       }},
      {L"#table", [](const S& s) {
         EXPECT_EQ(s.Display, TDisplay::Table);
         EXPECT_EQ(s.BorderSpacingX, 2);
         EXPECT_EQ(s.BoxSizing, TBoxSizing::BorderBox);
       }},
      {L"tbody", [](const S& s) {
         // The markup has no tbody. The parser inserts one round the row, so the selector finds
         // it, and the cells below inherit their vertical alignment through it.
         EXPECT_EQ(s.Display, TDisplay::TableRowGroup);
         EXPECT_EQ(s.VerticalAlign.Kind, TVerticalAlign::TKind::Middle);
       }},
      {L"tr", [](const S& s) { EXPECT_EQ(s.Display, TDisplay::TableRow); }},
      {L"th", [](const S& s) {
         EXPECT_EQ(s.Display, TDisplay::TableCell);
         EXPECT_EQ(s.FontWeight, 700);
         EXPECT_EQ(s.TextAlign, TTextAlign::Center);
         EXPECT_EQ(s.PaddingTop, TLength::Pixels(1));
       }},
      {L"#td", [](const S& s) {
         EXPECT_EQ(s.VerticalAlign.Kind, TVerticalAlign::TKind::Middle);  // inherited from the row group
         EXPECT_EQ(s.TextAlign, TTextAlign::Start);
       }},
      {L"hr", [](const S& s) {
         EXPECT_EQ(s.BorderTop, (TBorderSide{1, TBorderStyle::Inset, {128, 128, 128, 255}}));
         // An auto left margin is what lets a narrow rule be centred; align=left in the hints test
         // replaces it with 0. The 8 px on top is half the font size.
         EXPECT_TRUE(s.MarginLeft.IsAuto());
         EXPECT_EQ(s.MarginTop, TLength::Pixels(8));
       }},
      {L"center", [](const S& s) { EXPECT_EQ(s.TextAlign, TTextAlign::CenterBlocks); }},  // blocks inside too
      {L"small", [](const S& s) { EXPECT_NEAR(s.FontSize, 16 / 1.2, 0.01); }},
      {L"sub", [](const S& s) { EXPECT_EQ(s.VerticalAlign.Kind, TVerticalAlign::TKind::Sub); }},
      {L"button", [](const S& s) {
         EXPECT_EQ(s.Display, TDisplay::InlineBlock);
         EXPECT_EQ(s.BorderTop.Style, TBorderStyle::Outset);
         EXPECT_EQ(s.BoxSizing, style::TBoxSizing::BorderBox) << "a width given takes in its border and padding";
         EXPECT_NEAR(s.FontSize, 13.333, 0.001);
       }},
      {L"#text", [](const S& s) {
         EXPECT_EQ(s.Display, TDisplay::InlineBlock);
         EXPECT_EQ(s.BorderTop.Width, 2);
         EXPECT_EQ(s.BackgroundColor, (TColor{255, 255, 255, 255}));
       }},
      {L"dd", [](const S& s) { EXPECT_EQ(s.MarginLeft, TLength::Pixels(40)); }},
      {L"iframe", [](const S& s) { EXPECT_EQ(s.BorderTop.Width, 2); }},
  };
  for (const auto& c : cases) {
    // The functions do not know their row, so without the trace a failure would not say which
    // selector it belongs to.
    SCOPED_TRACE(c.Selector);
    c.Check(page.Style(c.Selector));
  }
}

TEST(StyleCascade, QuirksMode) {
  // The same body is parsed twice. Without a doctype it is in quirks mode, and with one put in
  // front in standards mode. Body sets 20 px and centred text, so the table's values tell whether
  // it inherits them.
  const wchar_t* body = L"<body style='font-size: 20px; text-align: center'><table id=t><tr><td>x</table>"
                        L"<p id=p style='width: 300; margin: 5 10; line-height: 2; flex-basis: 7'>p</p><form id=f></form>";
  TStylePage quirks(body);
  EXPECT_EQ(quirks.Style(L"#t").FontSize, 16);  // tables start over
  EXPECT_EQ(quirks.Style(L"#t").TextAlign, TTextAlign::Start);
  EXPECT_EQ(quirks.Style(L"#p").Width, TLength::Pixels(300));  // the unitless length quirk
  EXPECT_EQ(quirks.Style(L"#p").MarginLeft, TLength::Pixels(10));
  // For line-height a bare number is valid in both modes and means a multiple of the font size, so
  // the length quirk must leave it alone and not make it 2 px.
  EXPECT_EQ(quirks.Style(L"#p").LineHeight, (TLineHeight{TLineHeight::TKind::Number, 2}));
  EXPECT_TRUE(quirks.Style(L"#p").FlexBasis.IsAuto());  // not one of the quirky properties
  EXPECT_EQ(quirks.Style(L"#f").MarginBottom, TLength::Pixels(20));  // 1em
  TStylePage standard(std::wstring(L"<!DOCTYPE html>") + body);
  EXPECT_EQ(standard.Style(L"#t").FontSize, 20);
  EXPECT_EQ(standard.Style(L"#t").TextAlign, TTextAlign::Center);
  // Here 300 without a unit is no valid length, so the declaration is dropped and the width stays
  // at its initial value.
  EXPECT_TRUE(standard.Style(L"#p").Width.IsAuto());
  EXPECT_EQ(standard.Style(L"#f").MarginBottom, TLength::Pixels(0));
}

// The user agent's default block margins of paragraphs, headings and lists are marked, so
// that table cells in quirks mode can leave them out; an author's margin is not.
TEST(StyleCascade, DefaultBlockMarginsAreMarkedQuirky) {
  TStylePage page(L"<p id=p>p</p><h3 id=h>h</h3><ul id=u><li>l</ul><p id=m>m</p><div id=d>d</div>",
                  {L"h3 { margin-bottom: 5px } #m { margin: 3px 0 }"});
  struct {
    const wchar_t* Selector;
    // Whether each margin still carries the mark. The sheet replaces only the bottom margin of the
    // h3, so its top stays marked; #m loses both marks. A list is marked at the top alone, and a
    // div has no default margin to mark.
    bool Top, Bottom;
  } cases[] = {{L"#p", true, true}, {L"#h", true, false}, {L"#u", true, false}, {L"#m", false, false}, {L"#d", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(page.Style(c.Selector).MarginTopQuirky, c.Top) << c.Selector;
    EXPECT_EQ(page.Style(c.Selector).MarginBottomQuirky, c.Bottom) << c.Selector;
  }
  // The mark stands beside the length and does not change it: the paragraph still has its 16 px.
  EXPECT_EQ(page.Style(L"#p").MarginTop, TLength::Pixels(16));
  EXPECT_EQ(page.Style(L"#m").MarginTop, TLength::Pixels(3));
}

// These pages get no author sheet, so what shows is the hint laid over the user agent's default.
// That hints lose to author rules is checked in the first test.
TEST(StyleCascade, PresentationalHints) {
  struct {
    const wchar_t* Html;
    const wchar_t* Selector;
    std::function<void(const S&)> Check;
  } cases[] = {
      {L"<img id=t width=100 height=50%>", L"#t", [](const S& s) {
         // A bare number in the attribute is pixels and one with a percent sign a percentage; the
         // two are different kinds of length and do not compare equal.
         EXPECT_EQ(s.Width, TLength::Pixels(100));
         EXPECT_EQ(s.Height, TLength::Percentage(50));
       }},
      {L"<img id=t width=0 align=right border=2 hspace=3>", L"#t", [](const S& s) {
         // Zero is a real width on an image. The table row below gives the same attribute another
         // result, so the mapping depends on the element.
         EXPECT_EQ(s.Width, TLength::Pixels(0));
         EXPECT_EQ(s.Float, TFloat::Right);
         EXPECT_EQ(s.BorderLeft, (TBorderSide{2, TBorderStyle::Solid, {0, 0, 0, 255}}));
         EXPECT_EQ(s.MarginLeft, TLength::Pixels(3));
       }},
      {L"<table id=t width=0 align=center bgcolor=#ccc cellspacing=5 border=3><tr><td>x</table>", L"#t",
       [](const S& s) {
         EXPECT_TRUE(s.Width.IsAuto());  // width 0 is not mapped on tables
         EXPECT_TRUE(s.MarginLeft.IsAuto());
         EXPECT_TRUE(s.MarginRight.IsAuto());
         EXPECT_EQ(s.BackgroundColor, (TColor{0xcc, 0xcc, 0xcc, 255}));
         EXPECT_EQ(s.BorderSpacingX, 5);
         EXPECT_EQ(s.BorderTop, (TBorderSide{3, TBorderStyle::Outset, {128, 128, 128, 255}}));
       }},
      {L"<table border=1 cellpadding=4><tr><td id=t valign=top align=right nowrap width=30% bgcolor=red>x</table>",
       L"#t", [](const S& s) {
         EXPECT_EQ(s.PaddingLeft, TLength::Pixels(4));
         // The padding and the border come from attributes of the table, not of the cell. A cell's
         // hints therefore depend on an ancestor, and a change of that ancestor's attributes
         // concerns its cells too.
         EXPECT_EQ(s.BorderTop, (TBorderSide{1, TBorderStyle::Inset, {128, 128, 128, 255}}));
         EXPECT_EQ(s.VerticalAlign.Kind, TVerticalAlign::TKind::Top);
         EXPECT_EQ(s.TextAlign, TTextAlign::Right);
         EXPECT_EQ(s.WhiteSpace, TWhiteSpace::Nowrap);
         EXPECT_EQ(s.Width, TLength::Percentage(30));
         EXPECT_EQ(s.BackgroundColor, kRed);
       }},
      {L"<table border=0><tr><td id=t>x</table>", L"#t", [](const S& s) { EXPECT_EQ(s.BorderTop.Width, 0); }},
      {L"<table rules=rows frame=void><tr><td id=t>x</table>", L"#t", [](const S& s) {
         // rules=rows draws lines between rows and none between columns, so the cell has a top
         // border and no left one.
         EXPECT_EQ(s.BorderTop.Style, TBorderStyle::Solid);
         EXPECT_EQ(s.BorderLeft.Width, 0);
       }},
      {L"<table rules=all frame=box id=t><tr><td>x</table>", L"#t", [](const S& s) {
         EXPECT_TRUE(s.BorderCollapse);  // rules collapse the borders, whatever the frame
         EXPECT_EQ(s.BorderTop.Style, TBorderStyle::Solid);
       }},
      {L"<table rules=nonsense id=t><tr><td>x</table>", L"#t", [](const S& s) { EXPECT_FALSE(s.BorderCollapse); }},
      {L"<table frame=hsides id=t><tr><td>x</table>", L"#t", [](const S& s) {
         EXPECT_EQ(s.BorderTop.Style, TBorderStyle::Solid);
         // hsides asks for the top and bottom sides. The others are hidden rather than none,
         // because in collapsed borders hidden also suppresses the neighbour's border, while none
         // would give way to it.
         EXPECT_EQ(s.BorderLeft.Style, TBorderStyle::Hidden);
       }},
      {L"<table><tr id=t align=center valign=bottom><td id=c>x</table>", L"#c", [](const S& s) {
         EXPECT_EQ(s.TextAlign, TTextAlign::CenterBlocks);  // inherited from the row; blocks inside centred too
         EXPECT_EQ(s.VerticalAlign.Kind, TVerticalAlign::TKind::Bottom);
       }},
      {L"<div id=t align=justify>", L"#t", [](const S& s) { EXPECT_EQ(s.TextAlign, TTextAlign::Justify); }},
      {L"<h2 id=t align=CENTER>", L"#t", [](const S& s) { EXPECT_EQ(s.TextAlign, TTextAlign::CenterBlocks); }},
      {L"<font id=t color=chucknorris face='Verdana, Arial' size=+2>", L"#t", [](const S& s) {
         // Characters that are not hex digits become 0, which gives c0000000000 with its second c
         // kept: c00c0000000. Padded to twelve digits it splits into c00c, 0000 and 0000, and the
         // first two digits of each part make c0, 00, 00.
         EXPECT_EQ(s.Color, (TColor{0xc0, 0, 0, 255}));  // the legacy colour rules at work
         EXPECT_EQ(s.FontFamily, (std::vector<std::wstring>{L"Verdana", L"Arial"}));
         // A signed size counts from the default 3, so +2 means 5.
         EXPECT_EQ(s.FontSize, 24);  // 5: x-large
       }},
      {L"<font id=t size=1 face='x\"; display: none; a: \"'>", L"#t", [](const S& s) {
         EXPECT_EQ(s.FontSize, 10);  // 1: x-small
         EXPECT_EQ(s.Display, TDisplay::Inline);  // attribute text never becomes declarations
       }},
      {L"<font id=t size=9 color='#0f0'>", L"#t", [](const S& s) {
         // Sizes above 7 are taken as 7, which is 48 px.
         EXPECT_EQ(s.FontSize, 48);
         EXPECT_EQ(s.Color, (TColor{0, 255, 0, 255}));
       }},
      {L"<body id=t text=navy bgcolor=white marginwidth=0 topmargin=20 background=bg.gif>", L"#t", [](const S& s) {
         EXPECT_EQ(s.Color, (TColor{0, 0, 128, 255}));
         EXPECT_EQ(s.BackgroundColor, (TColor{255, 255, 255, 255}));
         // Each attribute sets its own sides: marginwidth the left, topmargin the top. The bottom
         // has no attribute here and keeps the default 8 px.
         EXPECT_EQ(s.MarginLeft, TLength::Pixels(0));
         EXPECT_EQ(s.MarginTop, TLength::Pixels(20));
         EXPECT_EQ(s.MarginBottom, TLength::Pixels(8));
         // Ends the function when the list is empty, before the next line indexes it.
         ASSERT_EQ(s.Background.size(), 1u);
         EXPECT_EQ(s.Background[0].Image, L"http://help.test/topic/bg.gif");
       }},
      {L"<body link=green><a id=t href=x>", L"#t", [](const S& s) { EXPECT_EQ(s.Color, kGreen); }},
      {L"<hr id=t size=5 width=50% noshade align=left>", L"#t", [](const S& s) {
         // The size counts the borders: 5 less 1 px above and 1 px below leaves 3.
         EXPECT_EQ(s.Height, TLength::Pixels(3));
         EXPECT_EQ(s.Width, TLength::Percentage(50));
         EXPECT_EQ(s.BorderTop.Style, TBorderStyle::Solid);
         EXPECT_EQ(s.MarginLeft, TLength::Pixels(0));
         EXPECT_TRUE(s.MarginRight.IsAuto());
       }},
      {L"<hr id=t color=red>", L"#t", [](const S& s) {
         EXPECT_EQ(s.BorderTop.Color, kRed);
         EXPECT_EQ(s.BackgroundColor, kRed);
       }},
      {L"<ol id=t type=A start=5><li value=9>x</ol>", L"#t", [](const S& s) {
         EXPECT_EQ(s.ListStyleType, TListStyleType::UpperAlpha);
         // An item adds 1 to the counter before it shows it, so a list that starts at 5 has to
         // reset the counter to 4. A plain list resets to 0 and starts at 1.
         EXPECT_EQ(s.CounterReset, (std::vector<TCounterChange>{{L"list-item", 4}}));
       }},
      {L"<ol type=i><li id=t value=9 type=I>x</ol>", L"#t", [](const S& s) {
         EXPECT_EQ(s.ListStyleType, TListStyleType::UpperRoman);
         EXPECT_EQ(s.CounterSet, (std::vector<TCounterChange>{{L"list-item", 9}}));
       }},
      {L"<ul id=t type=SQUARE>", L"#t", [](const S& s) { EXPECT_EQ(s.ListStyleType, TListStyleType::Square); }},
      {L"<iframe id=t frameborder=0 width=300 height=200>", L"#t", [](const S& s) {
         EXPECT_EQ(s.BorderTop.Width, 0);
         EXPECT_EQ(s.Width, TLength::Pixels(300));
       }},
      {L"<br id=t clear=all>", L"#t", [](const S& s) { EXPECT_EQ(s.Clear, TClear::Both); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Html);
    TStylePage page(c.Html);
    c.Check(page.Style(c.Selector));
  }
}

TEST(StyleCascade, PseudoElements) {
  TStylePage page(L"<p id=a>x</p><p id=b>y</p><p id=c hidden>z</p><ul><li id=li>i</ul><div id=flex>f</div>",
                  {L"#a::before { content: '> '; color: red } #a::after { color: blue }"
                   L"#b::after { content: attr(id) } #c::before { content: 'x' }"
                   L"li::marker { color: green } #flex { display: flex; color: blue } #flex::before { content: '' }"});
  // Pseudo gives null when the pseudo-element makes no box, so the pointer has to be asserted
  // before it is used.
  const S* before = page.Pseudo(L"#a", TPseudo::Before);
  ASSERT_TRUE(before);
  EXPECT_EQ(before->Color, kRed);
  EXPECT_EQ(before->Content, (std::vector<TContentItem>{{TContentItem::TKind::String, L"> ", L""}}));
  EXPECT_EQ(before->Display, TDisplay::Inline);
  EXPECT_FALSE(page.Pseudo(L"#a", TPseudo::After));  // no content: no box
  ASSERT_TRUE(page.Pseudo(L"#b", TPseudo::After));
  // attr(id) is kept as an item of kind Attr, not turned into a String item with the text b.
  EXPECT_EQ(page.Pseudo(L"#b", TPseudo::After)->Content[0].Kind, TContentItem::TKind::Attr);
  EXPECT_FALSE(page.Pseudo(L"#b", TPseudo::Before));
  EXPECT_FALSE(page.Pseudo(L"#c", TPseudo::Before));  // the element has display none
  const S* marker = page.Pseudo(L"#li", TPseudo::Marker);
  // A list item has a marker without any content property, unlike ::before and ::after. The rule
  // sets just the colour; the disc is inherited from the list through the item.
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->Color, kGreen);
  EXPECT_EQ(marker->ListStyleType, TListStyleType::Disc);
  EXPECT_FALSE(page.Pseudo(L"#a", TPseudo::Marker));  // not a list item
  ASSERT_TRUE(page.Pseudo(L"#flex", TPseudo::Before));
  EXPECT_EQ(page.Pseudo(L"#flex", TPseudo::Before)->Display, TDisplay::Block);  // a flex item
  // The rule gives no colour, so it inherits from the element it belongs to, as a child would.
  EXPECT_EQ(page.Pseudo(L"#flex", TPseudo::Before)->Color, kBlue);
}

TEST(StyleCascade, ElementsShareStylesOnlyUnderEqualParents) {
  // The items look alike to the selectors, but inherit their colour from lists of different
  // classes. #a1 and #c1 may share one style; if #b1 joined them, it would come out green instead
  // of red.
  TStylePage page(L"<ul class=a><li id=a1>1<li id=a2>2</ul><ul class=b><li id=b1>3</ul><ul class=a><li id=c1>4</ul>"
                  L"<table><tr><td id=d1>x<td id=d2 bgcolor=red>y<td id=d3 style='color: blue'>z</table>",
                  {L".a { color: green } .b { color: red }"});
  EXPECT_EQ(page.Style(L"#a1").Color, kGreen);
  EXPECT_EQ(page.Style(L"#a2").Color, kGreen);
  EXPECT_EQ(page.Style(L"#b1").Color, kRed);
  EXPECT_EQ(page.Style(L"#c1").Color, kGreen);
  EXPECT_EQ(page.Style(L"#d1").BackgroundColor, kTransparent);
  // These cells have the same parent, so the bgcolor and style attributes alone have to keep them
  // from sharing.
  EXPECT_EQ(page.Style(L"#d2").BackgroundColor, kRed);
  EXPECT_EQ(page.Style(L"#d3").Color, kBlue);
  // A shared style follows a change of one of the elements alone.
  page.Element(L"#a2").SetAttribute(L"style", L"color: blue");
  // If #a1 and #a2 hold the same style, #a2 has to get another one; altering the shared one in
  // place would turn #a1 blue too.
  page.Update();
  EXPECT_EQ(page.Style(L"#a1").Color, kGreen);
  EXPECT_EQ(page.Style(L"#a2").Color, kBlue);
}

TEST(StyleCascade, InheritanceDownTheTree) {
  TStylePage page(
      L"<div id=a><div id=b><span id=c>x</span></div></div><section id=flex><span id=item>i</span></section>",
      {L":root { --accent: green; --gap: 2em; font-size: 10px } #a { font-size: 2em; color: var(--accent) }"
       L"#b { font-size: 150%; --accent: blue; margin-top: var(--gap) } #c { font-size: 2rem; border: 1px solid; }"
       L"#flex { display: flex } #item { float: left; padding: 1rem }"});
  // Sizes build on each other down the tree: the root has 10 px, 2em of that is 20, and 150% of 20
  // makes #b 30.
  EXPECT_EQ(page.Style(L"#a").FontSize, 20);
  EXPECT_EQ(page.Style(L"#a").Color, kGreen);
  EXPECT_EQ(page.Style(L"#b").FontSize, 30);
  // 2em at #b is 2 * 30 = 60. Had the variable been computed at the root, where it is declared, it
  // would be 20.
  EXPECT_EQ(page.Style(L"#b").MarginTop, TLength::Pixels(60));  // var(--gap) computes at the element
  // #b sets --accent to blue, but no color declaration there reads it.
  EXPECT_EQ(page.Style(L"#b").Color, kGreen);                   // colour inherited as computed
  EXPECT_EQ(page.Style(L"#c").FontSize, 20);                    // rem: the root's font size
  EXPECT_EQ(page.Style(L"#c").Color, kGreen);
  // The border names no colour, so it takes the element's text colour.
  EXPECT_EQ(page.Style(L"#c").BorderTop.Color, kGreen);
  // The span turns into a block: both the flex container around it and its float require that.
  EXPECT_EQ(page.Style(L"#item").Display, TDisplay::Block);
  EXPECT_EQ(page.Style(L"#item").PaddingTop, TLength::Pixels(10));
  EXPECT_EQ(page.Style(L"html").Display, TDisplay::Block);
}

// Update returns how many elements it styled again, and 0 right after construction because the
// page is up to date. Restyling too much would still give the right colours, so the counts have to
// be checked as well.
TEST(StyleCascade, TreeChangesRestyleOnlyWhatTheyTouch) {
  TStylePage page(L"<div id=a><p id=p1>1</p><p id=p2>2</p></div><div id=b><p>3</p><p>4</p><p>5</p></div>",
                  {L".on { color: green } .on p { color: red }"});
  // html, head, body, 2 divs, 5 paragraphs
  EXPECT_EQ(page.Update(), 0u);
  dom::TElement& a = page.Element(L"#a");
  a.SetAttribute(L"class", L"on");
  EXPECT_EQ(page.Update(), 3u);  // #a and its two paragraphs
  EXPECT_EQ(page.Style(L"#a").Color, kGreen);
  EXPECT_EQ(page.Style(L"#p2").Color, kRed);
  EXPECT_EQ(page.Style(L"#b p").Color, (TColor{0, 0, 0, 255}));

  // A new element is styled; its siblings are not restyled when no selector looks at siblings.
  dom::TElement& added = page.Document->CreateElement(L"p");
  added.SetAttribute(L"id", L"added");
  page.Element(L"#b").AppendChild(added);
  EXPECT_EQ(page.Update(), 2u);  // #b (:empty may change) and the new paragraph
  EXPECT_EQ(page.Style(L"#added").Display, TDisplay::Block);

  // A style attribute is read again.
  page.Element(L"#p1").SetAttribute(L"style", L"color: blue");
  // No element lies inside #p1, and text nodes are not counted.
  EXPECT_EQ(page.Update(), 1u);
  EXPECT_EQ(page.Style(L"#p1").Color, kBlue);

  // A state change (the pointer over an element).
  TStylePage hover(L"<a id=t href=x>x</a><p>y</p>", {L"a:hover { color: red }"});
  hover.Element(L"#t").SetState(dom::StateHover, true);
  // The hover rule looks at the link alone, so neither its parent nor the paragraph after it is
  // styled again.
  EXPECT_EQ(hover.Update(), 1u);
  EXPECT_EQ(hover.Style(L"#t").Color, kRed);

  // With :has() a change inside an element can restyle it.
  TStylePage has(L"<div id=d><p id=p>x</p></div>", {L"div:has(.on) { color: red }"});
  // The dependency runs upwards here: a class on the paragraph decides the colour of the div
  // around it, so going through descendants and siblings is not enough.
  has.Element(L"#p").SetAttribute(L"class", L"on");
  has.Update();
  EXPECT_EQ(has.Style(L"#d").Color, kRed);

  // Removed elements are forgotten.
  dom::TElement& removed = page.Element(L"#p2");
  // The reference serves again below as the key of a lookup, so the element must stay alive after
  // it has left the tree.
  page.Element(L"#a").RemoveChild(removed);
  page.Update();
  EXPECT_FALSE(page.Engine.StyleOf(removed));
}

TEST(StyleCascade, PointerStatesRestyleOnlyWhatTheRulesCanPickAndSayWhatChanged) {
  using style::TRestyle;
  const struct {
    const wchar_t* Sheet;
    // The number of elements Update looks at again, not of those whose style changes: a:hover
    // recolours the link alone, yet all four hovered elements count. When a rule reaches below a
    // hovered ancestor the count is 6, because html is hovered and everything lies inside it.
    size_t Restyled;  // of html, head, body, div, a, p, with html, body, div and a hovered
    // What the change asks of the page: colours, underline, background and outline need only a
    // repaint, while padding and generated content need a new layout. The first row has no hover
    // rule, so nothing is restyled and nothing has changed.
    TRestyle Change;
  } cases[] = {
      {L"p { color: red } a:focus { color: blue }", 0, TRestyle::None},
      {L"a:hover { color: red; text-decoration: underline }", 4, TRestyle::Paint},  // the chain, none below it
      {L"div:hover { background: red; outline: 1px solid; border-color: red }", 4, TRestyle::Paint},
      {L"div:hover a { color: red }", 6, TRestyle::Paint},      // a hovered ancestor: descendants too
      {L"div:hover + p { color: red }", 6, TRestyle::Paint},    // and later siblings
      {L":not(:hover) > a { color: red }", 6, TRestyle::Paint},  // inside an argument, of another element
      {L"a:hover { padding: 2px }", 4, TRestyle::Layout},
      {L"a:hover { opacity: 0.5 }", 4, TRestyle::Layout},       // a stacking context comes
      {L"a:hover::after { content: 'x' }", 4, TRestyle::Layout},
  };
  for (const auto& c : cases) {
    TStylePage page(L"<div><a id=t href=x>x</a></div><p>y</p>", {c.Sheet});
    // Hovering an element also hovers its ancestors, so the state is set from the link up to html,
    // where ParentElement gives null and the loop ends.
    for (dom::TElement* e = &page.Element(L"#t"); e; e = e->ParentElement()) e->SetState(dom::StateHover, true);
    EXPECT_EQ(page.Update(), c.Restyled) << c.Sheet;
    // Read after Update, since it describes what that call found.
    EXPECT_EQ(page.Engine.LastChange(), c.Change) << c.Sheet;
  }
  // And out again.
  TStylePage page(L"<a id=t href=x>x</a>", {L"a:hover { color: red }"});
  page.Element(L"#t").SetState(dom::StateHover, true);
  // Applies the hover first. Without this Update the state would be set and cleared again before
  // the engine saw it, and the count below would not test the way out.
  page.Update();
  page.Element(L"#t").SetState(dom::StateHover, false);
  EXPECT_EQ(page.Update(), 1u);
  // The link is back at the user agent's blue; 238 is the 0xee of the defaults test.
  EXPECT_EQ(page.Style(L"#t").Color, (TColor{0, 0, 238, 255}));
}

TEST(StyleCascade, SiblingSelectorsRestyleLaterSiblings) {
  TStylePage page(L"<div><p id=first>1</p><p id=second>2</p><p id=third>3</p></div><div><p>4</p></div>",
                  {L".x + p { color: green } p:first-child { margin-top: 0 }"});
  page.Element(L"#first").SetAttribute(L"class", L"x");
  EXPECT_EQ(page.Update(), 3u);  // the element and both later siblings
  EXPECT_EQ(page.Style(L"#second").Color, kGreen);
  // It was looked at again but matches nothing new: .x + p needs the class on the sibling directly
  // before it.
  EXPECT_EQ(page.Style(L"#third").Color, (TColor{0, 0, 0, 255}));
  // An element put first makes the old first child an ordinary one.
  dom::TElement& inserted = page.Document->CreateElement(L"p");
  // The new paragraph takes over :first-child. #first has no change of its own, so it is restyled
  // only because the engine follows the change to later siblings.
  page.Element(L"#first").Parent()->InsertBefore(inserted, &page.Element(L"#first"));
  page.Update();
  // With the :first-child rule gone, the default margin of 16 px comes back.
  EXPECT_EQ(page.Style(L"#first").MarginTop, TLength::Pixels(16));
  // StyleOf gives a pointer, and the new element has a style only because Update ran after the
  // insertion.
  EXPECT_EQ(page.Engine.StyleOf(inserted)->MarginTop, TLength::Pixels(0));
}

}  // namespace
