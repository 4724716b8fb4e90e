// Hostile pages stay bounded: malformed markup, pathological and huge style sheets, deep
// nesting, binary data, and more image pixels than a page may hold.
#include <wincodec.h>

#include <string>

#include "../image/ImageTestFiles.h"
#include "PageFixture.h"

namespace pagetest {
namespace {

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Parses and lays out; a page must come back whatever the bytes.
void Survives(std::string_view bytes, std::wstring_view type = L"") {
  auto page = page::TPage::Parse(bytes, type, kUrl);
  EXPECT_GE(page->Layout(300, 200), 0);
  // The answers are thrown away: the link boxes, the hit test and the box list only have to return
  // for whatever tree the bytes gave.
  for (size_t i = 0; i < page->LinkCount(); ++i) page->LinkBox(i);
  page->LinkAt({10, 10});
  page->ElementBoxes();
  EXPECT_GE(page->Layout(0, 0), 0);  // a window shrunk to nothing
}

TEST(PageRobustness, MalformedMarkupAndHostileStyles) {
  const char* cases[] = {
      "<", "</", "<a href='x", "<!--", "<table><td>x", "<frameset>", "<frameset rows=',,,-5,abc,0%,999999999*'><frame>",
      "<iframe width=-1 height=99999999999></iframe>", "<img usemap=#m><map name=m><area coords='1,2,3' shape=poly href=x>",
      "<img usemap=#m><map name=m><area shape=poly coords='' href=x></map>",
      "<style>@import url(page.htm); * { width: calc(1px + (2px * (3px))) }</style>",
      "<style>*:not(*:not(*:not(*:not(*)))) { color: red } a a a a a a a a a a a a b { x: y }</style><a><a><b>x",
      "<link rel=stylesheet href=data:text/css,body{margin:1e30px}><p>x",
      "<img src=data:image/png;base64,AAAA><img srcset='x 2x, , y'>",
      "<meta http-equiv=refresh content='99999999999999'>",
  };
  for (const char* html : cases) {
    SCOPED_TRACE(html);
    Survives(html);
  }
  std::string rules = "<style>";
  // Only one of the 200000 rules, .c5, matches the paragraph, so the load lies in parsing and
  // matching the rest.
  for (int i = 0; i < 200000; ++i) rules += ".c" + std::to_string(i) + "{color:red}";
  Survives(rules + "</style><p class=c5>x");
  // No div is closed, so each opens inside the one before it and the text lies 50000 levels down.
  Survives(Repeat("<div>", 50000) + "deep");
  std::string bytes(256 * 1024, '\0');
  uint32_t state = 12345;
  for (char& b : bytes) {
    // The fixed seed gives the same bytes on each run. The product wraps at 32 bits, and the byte
    // is taken from bits 16 to 23 because the low bits of such a generator repeat quickly: the
    // first state is 0xD3DC167E, the first byte 0xDC.
    state = state * 1103515245 + 12345;
    b = static_cast<char>(state >> 16);
  }
  Survives(bytes, L"text/html");
  Survives(bytes, L"text/plain");
}

TEST(PageRobustness, APageHoldsNoMoreImagePixelsThanItsBudget) {
  // A flat colour packs into a small file, yet each image decodes to 4096 x 4096 = 16777216
  // pixels. Two make 33554432, which the budget has to allow; a third would make 50331648, which
  // it must not.
  const std::string huge = image_test::Encoded(GUID_ContainerFormatPng, 4096, 4096,
                                               image_test::Filled(4096, 4096, 0xFF808080));
  ASSERT_FALSE(huge.empty());
  TFakeLoader loader;
  for (const wchar_t* name : {L"a.png", L"b.png", L"c.png"}) loader.Files[std::wstring(L"http://127.0.0.1/help/") + name] = huge;
  TShown shown = Show("<style>img { display: block }</style><img src=a.png><img src=b.png><img src=c.png>", 800, 600,
                      &loader);
  // No width is set, so a box 4096 wide shows that the image was decoded and gave its own size.
  EXPECT_EQ(shown.Boxes[L"html/body/img[2]"].Box.right - shown.Boxes[L"html/body/img[2]"].Box.left, 4096);
  EXPECT_NE(shown.Boxes[L"html/body/img[3]"].Box.right - shown.Boxes[L"html/body/img[3]"].Box.left, 4096)
      << "past the page's budget an image is not decoded";
}

}  // namespace
}  // namespace pagetest
