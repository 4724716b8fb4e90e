// The HTML of a selection: the markup of what lies between two places, the elements around it
// that keep its meaning, and the clipboard's header of byte offsets around it.
#include "SelectionPage.h"

#include "base/Text.h"
#include "runtime/selection/Markup.h"

namespace {

using selection::TPosition;

TEST(Markup, RangeMarkup) {
  struct {
    const char* What;
    const wchar_t* Html;
    const wchar_t* Start;  // the element whose first text the range starts in
    // Counts characters in the text node that is the element's first child, not in the whole
    // element.
    size_t StartOffset;
    const wchar_t* End;
    // The end is exclusive: in the first row "plain " from 2 gives "ain " and "bold text" up to 4
    // gives "bold".
    size_t EndOffset;
    const wchar_t* Markup;
  } cases[] = {
      {"into an element", L"<p id=p>plain <b id=b>bold text</b> end</p>", L"#p", 2, L"#b", 4, L"ain <b id=\"b\">bold</b>"},
      {"inside an inline element", L"<p>plain <b id=b>bold text</b></p>", L"#b", 1, L"#b", 6, L"<b id=\"b\">old t</b>"},
      {"inside a paragraph", L"<div><p id=p>just text</p></div>", L"#p", 0, L"#p", 4, L"just"},
      {"across cells: the table around them",
       L"<table><tr><td id=a>a</td><td>b</td></tr><tr><td>c</td><td id=d>d</td></tr></table>", L"#a", 0, L"#d", 1,
       L"<table><tbody><tr><td id=\"a\">a</td><td>b</td></tr><tr><td>c</td><td id=\"d\">d</td></tr></tbody></table>"},
      {"across list items: the list around them", L"<ul><li id=a>one</li><li id=b>two</li></ul>", L"#a", 1, L"#b", 2,
       L"<ul><li id=\"a\">ne</li><li id=\"b\">tw</li></ul>"},
      {"hidden elements left out, text and attributes escaped",
       L"<p id=p>a &amp; <span style='display:none'>x</span><a id=l href='t.htm?a=1&amp;b=\"2\"'>b&lt;c&nbsp;d</a></p>",
       L"#p", 0, L"#l", 7, L"a &amp; <a id=\"l\" href=\"t.htm?a=1&amp;b=&quot;2&quot;\">b&lt;c&nbsp;d</a>"},
      {"void elements", L"<p id=p>one<br><img src=i.png alt=''>two</p><p id=q>x</p>", L"#p", 0, L"#q", 1,
       L"<p id=\"p\">one<br><img src=\"i.png\" alt=\"\">two</p><p id=\"q\">x</p>"},
  };
  for (const auto& c : cases) {
    TSelectionPage page(c.Html);
    selection::TTextIndex index(page.Tree, page.Measure);
    // The positions point into the page's document, so page has to live as long as they are used.
    const TPosition start{&page.TextOf(c.Start), c.StartOffset}, end{&page.TextOf(c.End), c.EndOffset};
    EXPECT_EQ(selection::RangeMarkup(index, start, end), c.Markup) << c.What;
  }
}

// Takes the first match of the name with its colon, so the header must come before any text that
// could hold the same words. A missing name records a failure and yields 0.
size_t Offset(const std::string& data, const std::string& name) {
  const size_t at = data.find(name + ":");
  EXPECT_NE(at, std::string::npos) << name;
  return at == std::string::npos ? 0 : std::stoul(data.substr(at + name.size() + 1, 10));
}

TEST(Markup, ClipboardHeaderCountsBytes) {
  // The accented letter takes two bytes in UTF-8 and the Chinese one three, so these 13 characters
  // become 16 bytes. Offsets counted in characters would end the fragment 3 bytes early.
  const std::wstring fragment = L"<b>caf\u00e9 \u4e2d</b>";
  const std::string data = selection::HtmlClipboardData(fragment, L"http://help.test/p\u00e4ge.htm");
  // rfind with position 0 can match only at the very start, so this tests a prefix.
  EXPECT_EQ(data.rfind("Version:0.9\r\nStartHTML:", 0), 0u);
  const size_t startHtml = Offset(data, "StartHTML"), endHtml = Offset(data, "EndHTML");
  const size_t startFragment = Offset(data, "StartFragment"), endFragment = Offset(data, "EndFragment");
  EXPECT_EQ(data.substr(startHtml, 6), "<html>");
  EXPECT_EQ(endHtml, data.size());
  EXPECT_EQ(data.substr(startFragment, endFragment - startFragment), WideToUtf8(fragment));
  // 20 and 18 are the lengths of the two marker comments: the fragment's offsets lie just inside
  // them, with no white space between. An offset below 20 would wrap round and make substr throw.
  EXPECT_EQ(data.substr(startFragment - 20, 20), "<!--StartFragment-->");
  EXPECT_EQ(data.substr(endFragment, 18), "<!--EndFragment-->");
  // The address is UTF-8 as well; its accented letter is the two bytes C3 A4.
  EXPECT_NE(data.find("\r\nSourceURL:http://help.test/p\xc3\xa4ge.htm\r\n"), std::string::npos);
  EXPECT_LT(data.find("SourceURL"), startHtml) << "in the header";
}

}  // namespace
