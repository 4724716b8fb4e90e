// What a page reads out of its document without laying it out: title, base, refresh, links,
// frames, and the text behind them (character sets, references, raw text).
#include <gtest/gtest.h>

#include <string>

#include "PageFixture.h"

namespace {

// The page gets a fixed address and is not laid out; the tests read what parsing alone has found.
std::unique_ptr<page::TPage> Parse(std::string_view bytes, std::wstring_view contentType) {
  return page::TPage::Parse(bytes, contentType, pagetest::kUrl);
}

// The page is a temporary that ends with this statement, so the title is returned by value.
std::wstring TitleOf(std::string_view bytes, std::wstring_view contentType = L"") {
  return Parse(bytes, contentType)->Title();
}

TEST(PageParse, TitleIsTheFirstTitleWithItsWhiteSpaceCollapsed) {
  // The text of a title is not markup: tags in it are kept as written, and without an end tag it
  // runs to the end of the input. A title inside a comment or a script is not an element and is
  // passed over.
  struct {
    const char* Html;
    const wchar_t* Title;
  } cases[] = {
      {"<title>  Help \n  Index </title>", L"Help Index"},
      {"<TITLE>Upper</TITLE>", L"Upper"},
      {"<title>First</title><title>Second</title>", L"First"},
      {"<title><b>no tags</b> in here</title>", L"<b>no tags</b> in here"},
      {"<title>Never closed", L"Never closed"},
      {"<!-- <title>comment</title> --><title>real</title>", L"real"},
      {"<script>s='<title>script</title>'</script><title>real</title>", L"real"},
      {"<p>no title at all", L""},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleOf(c.Html), c.Title) << c.Html;
}

TEST(PageParse, CharacterReferences) {
  // References that cannot be decoded stay as written, such as &bogus; or &#; without digits.
  // Numbers that name no valid character become U+FFFD: zero, the surrogate D800, and one too
  // large for Unicode. &copy2 is read as the name copy followed by the digit 2.
  struct {
    const char* Text;
    const wchar_t* Decoded;
  } cases[] = {
      {"&amp;&lt;&gt;&quot;&apos;&AMP;&LT", L"&<>\"'&<"},
      {"&#65;&#x42;&#X43;", L"ABC"},
      {"&eacute;&Eacute;&hellip;&mdash;&euro;", L"\u00e9\u00c9\u2026\u2014\u20ac"},
      {"&copy 2024 &copy2 &amp", L"\u00a9 2024 \u00a92 &"},  // Latin-1 names work without ';'
      {"&bogus; & &#; &#x;", L"&bogus; & &#; &#x;"},
      {"&#0;&#xD800;&#99999999999;", L"\ufffd\ufffd\ufffd"},
      {"&#128;&#x99;", L"\u20ac\u2122"},  // C1 numbers mean windows-1252, as in browsers
      {"&#x1F600;", L"\U0001F600"},
  };
  // The text goes into a title because Title() hands it back decoded, without a layout.
  for (const auto& c : cases)
    EXPECT_EQ(TitleOf(std::string("<title>") + c.Text + "</title>"), c.Decoded) << c.Text;
}

TEST(PageParse, ReferencesInAttributesDoNotEatQueryParameters) {
  // In an attribute a name without a semicolon is left alone when an equals sign follows, so
  // &copy=2 remains a parameter of the query, while &copy; with its semicolon is decoded. In the
  // text of the test above, &copy needs no semicolon.
  auto document = Parse(
      "<a href='a.html?x=1&amp;y=2'>1</a><a href=\"b?c=1&copy=2\">2</a><a href=c?d&copy;>3</a>", L"");
  ASSERT_EQ(document->LinkCount(), 3u);
  EXPECT_EQ(document->Link(0).Href, L"a.html?x=1&y=2");
  EXPECT_EQ(document->Link(1).Href, L"b?c=1&copy=2");
  EXPECT_EQ(document->Link(2).Href, L"c?d\u00a9");
}

TEST(PageParse, CharsetComesFromHeaderThenMetaThenUtf8WithFallback) {
  // The rows show the order of the sources. A byte order mark wins over the header, the header
  // over a meta element, and a meta inside a comment does not count. With no declaration, a byte
  // that is not valid UTF-8 is read as windows-1252 while valid sequences beside it stay UTF-8;
  // when the header says UTF-8, such a byte becomes U+FFFD. The name iso-8859-1 is read as
  // windows-1252, so 0x80 is the euro sign.
  struct {
    const char* Bytes;
    const wchar_t* ContentType;
    const wchar_t* Title;
  } cases[] = {
      {"<title>caf\xE9</title>", L"text/html; charset=windows-1252", L"caf\u00e9"},
      {"<title>caf\xC3\xA9</title>", L"text/html; charset=\"UTF-8\"", L"caf\u00e9"},
      {"<meta charset=windows-1252><title>caf\xC3\xA9</title>", L"text/html;charset=utf-8", L"caf\u00e9"},
      {"<meta charset=\"windows-1252\"><title>caf\xC3\xA9</title>", L"text/html", L"caf\u00c3\u00a9"},
      {"<meta http-equiv=Content-Type content='text/html; charset=iso-8859-1'><title>\x80</title>", L"",
       L"\u20ac"},
      {"<!-- <meta charset=windows-1252> --><title>caf\xC3\xA9</title>", L"", L"caf\u00e9"},
      {"<title>caf\xC3\xA9</title>", L"", L"caf\u00e9"},
      {"<title>caf\xE9 ok \xC3\xA9</title>", L"", L"caf\u00e9 ok \u00e9"},  // per byte where not UTF-8
      {"<title>caf\xE9</title>", L"text/html; charset=utf-8", L"caf\ufffd"},
      {"\xEF\xBB\xBF<title>caf\xC3\xA9</title>", L"text/html; charset=windows-1252", L"caf\u00e9"},
      // Other encodings through the system's code pages; UTF-16 named in the page's own bytes is UTF-8.
      {"<meta charset=shift_jis><title>\x93\xFA\x96\x7B</title>", L"", L"\u65e5\u672c"},
      {"<title>\xCF\xF0\xE8</title>", L"text/html; charset=windows-1251", L"\u041f\u0440\u0438"},
      {"<meta charset=utf-16><title>caf\xC3\xA9</title>", L"", L"caf\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(TitleOf(c.Bytes, c.ContentType), c.Title) << c.Bytes;
  // The length is given because the literal holds a NUL, where a plain C string would end: 7 + 3 +
  // 8 = 18 bytes.
  EXPECT_EQ(TitleOf(std::string_view("<title>a\0b</title>", 18)), L"a\ufffdb");  // NUL, as browsers do
}

TEST(PageParse, BaseHrefIsTheFirstOneWithAnHref) {
  // The first base has a target but no href and is skipped; the blanks around the second one's
  // address are cut off, and the third comes too late.
  EXPECT_EQ(Parse("<base target=x><base href=' /help/ '><base href=/other/>", L"")->BaseHref(),
            L"/help/");
  EXPECT_EQ(Parse("<p>none", L"")->BaseHref(), L"");
}

TEST(PageParse, MetaRefresh) {
  // Seconds of -1 marks content that must be rejected because it does not start with a number. A
  // fraction is cut off, so 1.5 gives 1.
  struct {
    const char* Content;
    int Seconds;
    const wchar_t* Url;
  } cases[] = {
      {"5; url=next.html", 5, L"next.html"},
      {"0;URL='quoted.html'", 0, L"quoted.html"},
      {" 2 , url = 'a b.html' ", 2, L"a b.html"},
      {"3", 3, L""},
      {"1.5; url=y.html", 1, L"y.html"},
      {"url=no-delay.html", -1, L""},
      {"", -1, L""},
  };
  for (const auto& c : cases) {
    // A second, valid refresh follows each case. It must be ignored when the first is valid and
    // used when the first is not, which makes the expected delay 9 in the rejected cases.
    auto document = Parse(
        std::string("<meta http-equiv=\"Refresh\" content=\"") + c.Content +
            "\"><meta http-equiv=refresh content='9;url=second'>",
        L"");
    bool valid = c.Seconds >= 0;
    EXPECT_EQ(document->RefreshSeconds(), valid ? c.Seconds : 9) << c.Content;
    EXPECT_EQ(document->RefreshUrl(), valid ? c.Url : L"second") << c.Content;
  }
  // -1 also stands for a page without a refresh; 0 cannot, since it is a valid delay.
  EXPECT_EQ(Parse("<p>x", L"")->RefreshSeconds(), -1);
}

TEST(PageParse, LinksAreAnchorsWithHrefInDocumentOrder) {
  // The first anchor has a name but no href and gets no number. The third link starts while the
  // second is still open, and both count as links of their own.
  auto document = Parse(
      "<a name=top>anchor</a><A HREF=' first.html '>1</A><p><a href=second.html target=_blank>2<a href=#third>3</a>",
      L"");
  ASSERT_EQ(document->LinkCount(), 3u);
  EXPECT_EQ(document->Link(0).Href, L"first.html");
  EXPECT_EQ(document->Link(0).Target, L"");
  EXPECT_EQ(document->Link(1).Href, L"second.html");
  EXPECT_EQ(document->Link(1).Target, L"_blank");
  EXPECT_EQ(document->Link(2).Href, L"#third");
  EXPECT_EQ(document->Link(3).Href, L"");  // out of range: an empty link, not a crash
}

TEST(PageParse, ScriptAndStyleTextIsNeitherMarkupNorContent) {
  // The markup written inside the script and the </b in it do not end the script. The last script
  // is not closed and takes the rest of the page with it, so fake2 is no link either.
  auto document = Parse(
      "<script>document.write('<a href=fake>x</a>'); if (a</b) {}</script>"
      "<style>a { color: red } </style><a href=real>r</a><SCRIPT>never closed <a href=fake2>",
      L"");
  ASSERT_EQ(document->LinkCount(), 1u);
  EXPECT_EQ(document->Link(0).Href, L"real");
}

TEST(PageParse, FramesInDocumentOrder) {
  auto inline_ = Parse("<p><iframe src=' inner.html ' name=side>fallback <a href=x>x</a></iframe>"
                       "<iframe name=second></iframe>", L"");
  ASSERT_EQ(inline_->Frames().size(), 2u);
  EXPECT_EQ(inline_->Frames()[0].Src, L"inner.html");
  EXPECT_EQ(inline_->Frames()[0].Name, L"side");
  // A frame without src keeps its place in the list with an empty address, so the indices still
  // match the document.
  EXPECT_EQ(inline_->Frames()[1].Src, L"");
  auto frameset = Parse("<frameset cols='30%,*'><frame src=toc.html name=toc><frame name=main>"
                        "<noframes><a href=no-frames.html>no frames</a></noframes></frameset>", L"");
  const auto& frames = frameset->Frames();
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].Src, L"toc.html");
  EXPECT_EQ(frames[1].Src, L"");
  EXPECT_EQ(frames[1].Name, L"main");
  // What frames fall back to is not markup.
  EXPECT_EQ(inline_->LinkCount(), 0u);
  // The link inside noframes is text to the parser, just as the one inside the iframe is.
  EXPECT_EQ(frameset->LinkCount(), 0u);
}

TEST(PageParse, PlainTextIsNotMarkup) {
  // The type decides, with its charset parameter set aside: the same bytes as text/html would give
  // a title and one link.
  auto document = Parse("<title>t</title><a href=x>x</a>", L"text/plain; charset=utf-8");
  EXPECT_EQ(document->Title(), L"");
  EXPECT_EQ(document->LinkCount(), 0u);
}

}  // namespace
