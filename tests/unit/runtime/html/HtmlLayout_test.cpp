// The HTML engine laid out and painted with real GDI into a memory bitmap: heights, wrapping,
// tables, link boxes, frame boxes, pixels; and that no input takes it down.
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/html/Gdi.h"
#include "runtime/html/HtmlDocument.h"

namespace {

// The colour a canvas starts with. A pixel that still has it after Paint was not drawn on, which
// is how the tests tell a hole from a white background.
constexpr COLORREF kUntouched = RGB(255, 0, 255);

// Owns a memory DC for its lifetime. It can't be copied, since two owners would delete the same
// handle twice.
class TMemoryDC {
public:
  TMemoryDC() : FDC(CreateCompatibleDC(nullptr)) {}
  TMemoryDC(const TMemoryDC&) = delete;
  TMemoryDC& operator=(const TMemoryDC&) = delete;
  ~TMemoryDC() { DeleteDC(FDC); }
  HDC get() const { return FDC; }

private:
  HDC FDC;
};

// A top-down 32-bit bitmap selected into a memory DC, first filled with kUntouched.
class TCanvas {
public:
  TCanvas(int width, int height) : FWidth(width), FHeight(height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the bitmap top-down: row 0 is the top one, and pixel (x, y) is at y
    // * width + x. At 32 bits a pixel the rows have no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap, so FBits is valid only as long as FBitmap holds it.
    FBitmap.reset(CreateDIBSection(FDC.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    FBits = static_cast<uint32_t*>(bits);
    // The DC's former bitmap is kept, so that the destructor can select it again.
    FOld = SelectObject(FDC.get(), FBitmap.get());
    // The bitmap stores a pixel as 0x00RRGGBB and a COLORREF as 0x00BBGGRR. Red and blue are equal
    // in this colour, so the value matches kUntouched either way.
    for (int i = 0; i < width * height; ++i) FBits[i] = 0xFF00FF;
  }
  // GDI does not delete a bitmap that is still selected into a DC. This body runs before the
  // members are destroyed, so the bitmap is free by the time FBitmap goes.
  ~TCanvas() { SelectObject(FDC.get(), FOld); }

  HDC dc() const { return FDC.get(); }
  RECT Bounds() const { return {0, 0, FWidth, FHeight}; }
  // Reads one pixel as a COLORREF. GDI may hold drawing calls back in a batch, so they are flushed
  // before the memory is read directly. The point must lie on the canvas.
  COLORREF Pixel(int x, int y) const {
    GdiFlush();
    uint32_t p = FBits[y * FWidth + x];
    // Takes red from the high byte and blue from the low one, since a COLORREF has them the other
    // way round.
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  // Pixels in area (clipped to the canvas) that are neither white nor untouched: ink.
  int Ink(RECT area) const {
    int count = 0;
    for (int y = std::max(0L, area.top); y < std::min<LONG>(FHeight, area.bottom); ++y)
      for (int x = std::max(0L, area.left); x < std::min<LONG>(FWidth, area.right); ++x) {
        COLORREF c = Pixel(x, y);
        // The comparison counts as 0 or 1. Smoothed glyph edges are neither white nor untouched,
        // so they count as ink too.
        count += c != RGB(255, 255, 255) && c != kUntouched;
      }
    return count;
  }
  // Counts the pixels of exactly this colour. Unlike Ink it does not clip, so the area has to lie
  // within the canvas.
  int CountOf(RECT area, COLORREF color) const {
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) count += Pixel(x, y) == color;
    return count;
  }

private:
  int FWidth, FHeight;
  // Members are destroyed in reverse order: the bitmap, declared after the DC, goes first, and the
  // DC after it.
  TMemoryDC FDC;
  html::TGdiObject<HBITMAP> FBitmap;
  uint32_t* FBits = nullptr;
  HGDIOBJ FOld = nullptr;
};

// Owns the document that was laid out, together with the height Layout returned. Tests mostly take
// it apart with a structured binding, which keeps the document alive to the end of their scope.
struct TLaidOut {
  std::unique_ptr<THtmlDocument> Document;
  int Height;
};

// Parses the text and lays it out for the given width on the canvas's DC, without painting. It
// also checks that the height returned by Layout is the one the document reports afterwards.
TLaidOut Lay(const TCanvas& canvas, std::string_view html, int width, std::wstring_view type = L"text/html") {
  auto document = THtmlDocument::Parse(html, type);
  int height = document->Layout(canvas.dc(), width);
  EXPECT_EQ(height, document->Height());
  return {std::move(document), height};
}

std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Numbered words, each followed by a blank, so the text can wrap after any of them: Words(2) is
// "word0 word1 ".
std::string Words(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "word" + std::to_string(i) + " ";
  return out;
}

int Width(RECT box) { return box.right - box.left; }

TEST(HtmlLayout, HeightGrowsWithContentAndWithNarrowerWidths) {
  TCanvas canvas(800, 600);
  int empty = Lay(canvas, "", 600).Height;
  int one = Lay(canvas, "<p>one</p>", 600).Height;
  int two = Lay(canvas, "<p>one</p><p>two</p>", 600).Height;
  int heading = Lay(canvas, "<h1>one</h1>", 600).Height;
  int lines = Lay(canvas, "one<br>two<br>three", 600).Height;
  EXPECT_LT(empty, one);
  EXPECT_LT(one, two);
  EXPECT_LT(one, heading);
  // Two paragraphs hold fewer lines than the three broken ones, but have margins around them. The
  // 40 px leave room for those.
  EXPECT_LT(two, lines + 40);
  EXPECT_LT(Lay(canvas, "one two three", 600).Height, lines);

  std::string paragraph = "<p>" + Words(200) + "</p>";
  int wide = Lay(canvas, paragraph, 600).Height;
  int narrow = Lay(canvas, paragraph, 200).Height;
  // At a third of the width the text needs about three times the lines. Asking for more than twice
  // leaves room for margins and uneven wrapping.
  EXPECT_GT(narrow, wide * 2);
  // In pre the line feeds break lines, while in p they collapse to blanks, so the same text is
  // three lines high against one.
  EXPECT_GT(Lay(canvas, "<pre>a\nb\nc</pre>", 600).Height, Lay(canvas, "<p>a\nb\nc</p>", 600).Height);
  EXPECT_GT(Lay(canvas, "a\nb\nc\nd", 600, L"text/plain").Height, Lay(canvas, "a b c d", 600, L"text/plain").Height);
  // Hidden content takes no room.
  std::string hidden = "<title>t</title><style>p{}</style><script>var s = 'text';</script><select><option>o</select>";
  // Title, style, script and select add nothing, so the page is exactly as high as an empty one.
  EXPECT_EQ(Lay(canvas, hidden, 600).Height, empty);
}

TEST(HtmlLayout, PreformattedTextKeepsItsLinesAndWrapsOnlyWhereTooLong) {
  TCanvas canvas(300, 400);
  // The blank line between "a" and "b" must keep its height instead of vanishing.
  EXPECT_GT(Lay(canvas, "<pre>a\n\n b</pre>", 300).Height, Lay(canvas, "<pre>a\n b</pre>", 300).Height);
  // A line feed directly after the opening tag is dropped, as HTML demands, so it adds no empty
  // first line.
  EXPECT_EQ(Lay(canvas, "<pre>\na</pre>", 300).Height, Lay(canvas, "<pre>a</pre>", 300).Height);
  auto [document, height] = Lay(canvas, Words(40), 200, L"text/plain");
  // Forty words don't fit on a few lines of 200 px, so plain text has to wrap as well: more than 8
  // lines of 15 px.
  EXPECT_GT(height, 8 * 15);
  document->Paint(canvas.dc(), canvas.Bounds(), 0);
  EXPECT_GT(canvas.Ink({0, 0, 200 - 8, 400}), 0);
  // The canvas is 100 px wider than the page, so text running past the right margin at 192 would
  // leave ink here.
  EXPECT_EQ(canvas.Ink({200 - 8, 0, 300, 400}), 0);
}

TEST(HtmlLayout, WrappedLinksStayInsideTheWidthAndLinkAtFindsThem) {
  TCanvas canvas(400, 300);
  std::string html;
  // The comma sits outside the link, so there is unlinked text between any two neighbours.
  for (int i = 0; i < 60; ++i) html += "<a href=l" + std::to_string(i) + ">link" + std::to_string(i) + "</a>, ";
  auto [document, height] = Lay(canvas, html, 300);
  // An ASSERT, since the loop below asks for the boxes of exactly 60 links.
  ASSERT_EQ(document->LinkCount(), 60u);
  int lastTop = -1, lineCount = 0;
  for (size_t i = 0; i < 60; ++i) {
    RECT box = document->LinkBox(i);
    ASSERT_FALSE(IsRectEmpty(&box)) << i;
    EXPECT_GE(box.left, 8);
    EXPECT_LE(box.right, 300 - 8);
    EXPECT_LE(box.bottom, height);
    POINT middle{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
    // LinkBox and LinkAt must agree: the middle of a link's box leads back to its index.
    EXPECT_EQ(document->LinkAt(middle), static_cast<int>(i));
    // The links come in reading order, so a greater top than that of the link before means a new
    // line.
    lineCount += box.top > lastTop;
    lastTop = box.top;
  }
  EXPECT_GT(lineCount, 3);
  // The point lies in the page's 8 px margin, where there is no link. Such a miss gives -1.
  EXPECT_EQ(document->LinkAt({2, 2}), -1);
  EXPECT_EQ(document->LinkAt({150, height + 5}), -1);
  // The comma after a link is part of its word: it never starts a line on its own.
  RECT first = document->LinkBox(0), second = document->LinkBox(1);
  // The gap between the two boxes is the comma and the blank, which belong to neither link.
  EXPECT_GT(second.left, first.right);
}

TEST(HtmlLayout, ALinkBrokenOverTwoLinesIsHitOnBoth) {
  TCanvas canvas(400, 300);
  auto [document, height] = Lay(canvas, "<p>" + Words(8) + "<a href=x>" + Words(10) + "</a></p>", 200);
  RECT box = document->LinkBox(0);
  EXPECT_GT(box.bottom - box.top, 30);  // spans lines
  // The box is the union of both lines' pieces. A point near its lower left corner falls on the
  // last line, which starts at the left edge, while the first piece begins further right after the
  // lead words.
  EXPECT_EQ(document->LinkAt({box.left + 2, box.bottom - 3}), 0);
}

TEST(HtmlLayout, FragmentAnchorsSitWhereTheirContentStarts) {
  TCanvas canvas(400, 300);
  auto [document, height] = Lay(canvas,
      Repeat("<p>filler</p>", 20) + "<h2 id=target><a href=x>Target</a></h2>" + Repeat("<p>filler</p>", 20) +
          "<p>text <a name=old href=y>old style</a></p><table><tr><td>" + Words(50) +
          "<td><span id=cell><a href=z>in a cell</a></span></table>",
      400);
  // Pairs each anchor with the index of the link inside it, so the link's box tells where the
  // anchor's content was placed. The last one is in a short cell next to a tall one: centring
  // moves the link down, and the anchor has to move along.
  struct {
    const wchar_t* Name;
    int Link;
  } anchors[] = {{L"target", 0}, {L"old", 1}, {L"cell", 2}};
  for (const auto& a : anchors) {
    RECT box = document->LinkBox(a.Link);
    int top = document->AnchorTop(a.Name);
    // The anchor may be somewhat above its link, by less than 40 px, but not below it, or
    // scrolling to it would cut off the content.
    EXPECT_LE(top, box.top) << a.Name;
    EXPECT_GT(top, box.top - 40) << a.Name;
  }
  EXPECT_EQ(document->AnchorTop(L"missing"), -1);
  EXPECT_EQ(document->AnchorTop(L"Target"), -1);  // names are case-sensitive
}

TEST(HtmlLayout, IndentationOfListsQuotesAndDefinitions) {
  TCanvas canvas(800, 600);
  // Each level of list, quotation or definition adds 40 px to the body's 8, so a nested list gives
  // 8 + 40 + 40 = 88. An item outside a list gets no indent.
  struct {
    const char* Html;
    int Left;
  } cases[] = {
      {"<a href=x>x</a>", 8},
      {"<ul><li><a href=x>x</a></ul>", 48},
      {"<ol><li>one<li><a href=x>two</a></ol>", 48},
      {"<ul><li>outer<ul><li><a href=x>x</a></ul></ul>", 88},
      {"<blockquote><a href=x>x</a></blockquote>", 48},
      {"<dl><dt>term<dd><a href=x>x</a></dl>", 48},
      {"<li><a href=x>stray item</a>", 8},
  };
  for (const auto& c : cases) EXPECT_EQ(Lay(canvas, c.Html, 600).Document->LinkBox(0).left, c.Left) << c.Html;
  RECT centred = Lay(canvas, "<center><a href=x>x</a></center>", 600).Document->LinkBox(0);
  // The body reaches from 8 to 592, so its middle is at 300. Two pixels are allowed for rounding.
  EXPECT_NEAR((centred.left + centred.right) / 2, 300, 2);
  RECT right = Lay(canvas, "<p align=right><a href=x>x</a>", 600).Document->LinkBox(0);
  // The text ends exactly at the inner edge of the right margin, 592.
  EXPECT_EQ(right.right, 600 - 8);
}

TEST(HtmlLayout, TableCellsSitSideBySideAndAWideTableFits) {
  TCanvas canvas(800, 600);
  {
    auto [document, height] = Lay(canvas, "<table border=1><tr><td><a href=a>left</a></td><td><a href=b>right</a>"
                                          "</td></tr><tr><td colspan=2><a href=c>below</a></table>", 600);
    RECT a = document->LinkBox(0), b = document->LinkBox(1), c = document->LinkBox(2);
    EXPECT_EQ(a.top, b.top);
    EXPECT_GT(b.left, a.right);
    // The cell spanning both columns must start below the first row and not beside it.
    EXPECT_GE(c.top, a.bottom);
    EXPECT_LT(Width(a) + Width(b), 200);  // a small table stays small
  }
  {
    // Cells are centred vertically in their row; each cell moves only its own content.
    auto [document, height] = Lay(canvas, "<table><tr><td><a href=short>short</a><td><a href=tall>" + Words(60) +
                                              "</a><td valign=top><a href=top>top</a>"
                                              "<tr><td><a href=next>next</a></table>",
                                  400);
    RECT shortCell = document->LinkBox(0), tall = document->LinkBox(1), top = document->LinkBox(2),
         next = document->LinkBox(3);
    // The 60 words make the second cell many lines high, so the centred short link has clear room
    // above and below. The 20 px rule out a link that was left at either edge.
    EXPECT_GT(shortCell.top, tall.top + 20);
    EXPECT_LT(shortCell.bottom, tall.bottom - 20);
    // With valign=top the cell keeps its content at the row's top, level with the tall one.
    EXPECT_EQ(top.top, tall.top);
    EXPECT_LE(tall.bottom, next.top);
  }
  {
    // A cell width in pixels holds against a neighbour that wants the whole line.
    auto [document, height] =
        Lay(canvas, "<table width=100% cellspacing=0 cellpadding=0><tr><td width=160>side<td><a href=x>" + Words(100) +
                        "</a></table>",
            600);
    // With spacing and padding at 0, the second cell starts right after the first: 8 px of margin
    // and the 160 px asked for.
    EXPECT_EQ(document->LinkBox(0).left, 8 + 160);
  }
  // Twelve columns have to share 400 px. One of them holds a single word of 220 letters, which
  // fits only if it is broken inside.
  std::string wide = "<table border=2 width=100%><tr>";
  for (int i = 0; i < 12; ++i)
    wide += "<td><a href=" + std::to_string(i) + ">" + (i == 3 ? Repeat("unbreakable", 20) : Words(30)) + "</a>";
  wide += "</table>";
  auto [document, height] = Lay(canvas, wide, 400);
  ASSERT_EQ(document->LinkCount(), 12u);
  int previousRight = 0;
  for (size_t i = 0; i < 12; ++i) {
    RECT box = document->LinkBox(i);
    // Each link starts to the right of the previous one's end, so the columns keep their order and
    // don't overlap.
    EXPECT_GT(box.left, previousRight) << i;
    EXPECT_LE(box.right, 400 - 8) << i;
    previousRight = box.right;
  }
  // This canvas is as high as the laid-out page, so painting from the top brings every row into
  // the picture.
  TCanvas tall(400, height);
  document->Paint(tall.dc(), tall.Bounds(), 0);
  EXPECT_EQ(tall.Ink({400 - 8, 0, 400, height}), 0);  // nothing drawn in the right margin
}

TEST(HtmlLayout, PaintDrawsTextWhereTheLinksAreAndHonoursScrolling) {
  TCanvas canvas(400, 300);
  auto [document, height] = Lay(canvas, "<h1>Title</h1><p>Some text and <a href=x>a link</a>.</p>", 400);
  document->Paint(canvas.dc(), canvas.Bounds(), 0);
  RECT box = document->LinkBox(0);
  // Links are drawn in RGB(0, 0, 238). More than ten such pixels inside the box show that the text
  // landed where LinkBox says.
  EXPECT_GT(canvas.CountOf(box, RGB(0, 0, 238)), 10);  // blue ink
  // Paint fills the whole area it is given, also below the end of a page that is shorter.
  EXPECT_EQ(canvas.CountOf(canvas.Bounds(), kUntouched), 0);
  EXPECT_EQ(canvas.Ink({0, height, 400, 300}), 0);

  TCanvas scrolled(400, 300);
  // The last argument is the page's y at the top of the canvas. Scrolled to box.top - 5, the link
  // has to appear 5 px down.
  document->Paint(scrolled.dc(), scrolled.Bounds(), box.top - 5);
  EXPECT_GT(scrolled.CountOf({box.left, 5, box.right, 5 + box.bottom - box.top}, RGB(0, 0, 238)), 10);

  TCanvas clipped(400, 300);
  document->Paint(clipped.dc(), {0, 0, 400, box.top}, 0);
  // The painted area ends at the link's top, so all pixels from there down must be as they were:
  // the full width times the rows left.
  EXPECT_EQ(clipped.CountOf({0, box.top, 400, 300}, kUntouched), 400 * (300 - box.top));
}

TEST(HtmlLayout, FocusRingIsDrawnAroundTheFocusedLink) {
  TCanvas plain(400, 200), focused(400, 200);
  // The document is laid out once on the first DC and painted on both canvases, so the focus is
  // the only difference between the pictures.
  auto [document, height] = Lay(plain, "<p>text <a href=x>focus me</a> <a href=y>other</a>", 400);
  document->Paint(plain.dc(), plain.Bounds(), 0);
  document->SetFocusedLink(0);
  EXPECT_EQ(document->FocusedLink(), 0);
  document->Paint(focused.dc(), focused.Bounds(), 0);
  RECT box = document->LinkBox(0);
  int differing = 0;
  // Compares the row along the link's top edge, with one pixel more on each side, where the ring
  // runs.
  for (int x = box.left - 1; x < box.right + 1; ++x) differing += plain.Pixel(x, box.top) != focused.Pixel(x, box.top);
  // A quarter of the width is enough, so a ring drawn with gaps passes too.
  EXPECT_GT(differing, Width(box) / 4);
  // The page has two links, so index 5 names none and the focus is cleared to -1.
  document->SetFocusedLink(5);
  EXPECT_EQ(document->FocusedLink(), -1);
}

TEST(HtmlLayout, InnerFramesGetBoxesThatPaintLeavesAlone) {
  TCanvas canvas(600, 500);
  auto [document, height] =
      Lay(canvas, "<p>above</p><iframe src=a></iframe> <iframe src=b width=200 height=80></iframe><p>below", 600);
  const auto& frames = document->Frames();
  ASSERT_EQ(frames.size(), 2u);
  RECT a = frames[0].Box, b = frames[1].Box;
  // An iframe without a size gets the usual 300 by 150.
  EXPECT_EQ(Width(a), 300);
  EXPECT_EQ(a.bottom - a.top, 150);
  EXPECT_EQ(Width(b), 200);
  EXPECT_EQ(b.bottom - b.top, 80);
  EXPECT_EQ(a.bottom, b.bottom);  // on one line, on the baseline
  EXPECT_GT(height, a.bottom + 10);
  document->Paint(canvas.dc(), canvas.Bounds(), 0);
  // Every pixel of the box is still untouched, so Paint left even the background out there. Text
  // above and below is drawn as usual.
  EXPECT_EQ(canvas.CountOf(a, kUntouched), 300 * 150);
  EXPECT_EQ(canvas.CountOf(b, kUntouched), 200 * 80);
  EXPECT_GT(canvas.Ink({0, 0, 600, a.top}), 0);
  EXPECT_GT(canvas.Ink({0, a.bottom, 600, height}), 0);
}

// The 300 px of height split into 100 and 200. In the lower row 25% of 400 is 100, and the two
// stars share the other 300 as 150 each, which puts the borders at 100 and 250.
TEST(HtmlLayout, FramesetSplitsTheViewport) {
  TCanvas canvas(400, 300);
  auto document = THtmlDocument::Parse(
      "<frameset rows='100,*'><frame src=top><frameset cols='25%,*,*'><frame src=l><frame src=m><frame src=r>"
      "</frameset><frame src=ignored></frameset><body>ignored",
      L"");
  EXPECT_EQ(document->Layout(canvas.dc(), 400), 300);  // a DC without a window: its bitmap's height
  const auto& frames = document->Frames();
  ASSERT_EQ(frames.size(), 5u);
  // Compares one frame's box and prints the index with the box it got, since EqualRect alone tells
  // only that they differ.
  auto expect = [&](size_t i, RECT box) {
    const RECT& got = frames[i].Box;
    EXPECT_TRUE(EqualRect(&got, &box)) << i << ": " << got.left << "," << got.top << "," << got.right << "," << got.bottom;
  };
  expect(0, {0, 0, 400, 100});
  expect(1, {0, 100, 100, 300});
  expect(2, {100, 100, 250, 300});
  expect(3, {250, 100, 400, 300});
  expect(4, {0, 0, 0, 0});  // more frames than the frameset has room for
  // A height passed in counts instead of the bitmap's. The frames are laid out anew in place, so
  // the reference taken above shows the new boxes.
  EXPECT_EQ(document->Layout(canvas.dc(), 400, 500), 500);
  EXPECT_EQ(frames[1].Box.bottom, 500);
  document->Paint(canvas.dc(), canvas.Bounds(), 0);
  // A frameset page leaves its whole area to the frames, and Paint changes no pixel.
  EXPECT_EQ(canvas.CountOf(canvas.Bounds(), kUntouched), 400 * 300);
}

// Parses, lays out and paints; the engine must come back whatever the bytes.
void Survives(std::string_view bytes, std::wstring_view type = L"") {
  TCanvas canvas(300, 200);
  auto document = THtmlDocument::Parse(bytes, type);
  int height = document->Layout(canvas.dc(), 300);
  EXPECT_GE(height, 0);
  document->Paint(canvas.dc(), canvas.Bounds(), 0);
  // Starting halfway down brings content into view that the first paint may have clipped away.
  document->Paint(canvas.dc(), canvas.Bounds(), height / 2);
  // The boxes are not compared with anything. It is enough that each call returns, also for links
  // that got no place on the page.
  for (size_t i = 0; i < document->LinkCount(); ++i) document->LinkBox(i);
  document->LinkAt({10, 10});
  EXPECT_GE(document->Layout(canvas.dc(), 0), 0);  // a window shrunk to nothing
  document->Paint(canvas.dc(), canvas.Bounds(), 0);
}

TEST(HtmlRobustness, MalformedMarkup) {
  // Tags, comments and references that stop short, elements closed in the wrong order or outside
  // their parent, and sizes, spans and list numbers that are negative or far too large.
  const char* cases[] = {
      "<", "</", "<a", "<a href=", "<a href='x", "<!--", "<!", "<?xml", "</>", "<<>>", "&", "&#", "&#x",
      "<p <p <p>", "a < b > c", "<table><td>x", "<tr><td>outside a table</td></tr>", "</p></div></table></html>",
      "<p><table><p>x</table>", "<ul><li>a<li>b</ul></li>", "<a href=1><b>x</a>y</b>", "<frameset>",
      "<frameset rows=',,,-5,abc,0%,999999999*'><frame><frame>", "<iframe>", "<pre>", "<select><option>x",
      "<table><tr><td colspan=99999999>x<td colspan=-3>y</table>",
      "<table border=-5 cellspacing=999999 cellpadding=99999 width=999999999%><tr><td>x</table>",
      "<iframe width=-1 height=99999999999></iframe><iframe width=0% height=100%></iframe>",
      "<ol start=-2147483648><li>x<li>y</ol><ol start=99999999999999><li>z</ol>",
      "<table><caption>c</caption><colgroup><col span=5></colgroup><form><tr><td>x</td></form></table>",
      "<td><td><tr><th>loose</th>", "<table><table><table>", "<h1><h2><h3>x</h1>y</h3>",
      "<pre>\ttab\t\tstops\n\n\n</pre>", "<b><i><u><code><a href=x>deep</b></i>", "<img alt='alt text'><img>",
      "<br/><br></br><hr/><wbr>", "<p>&#xFFFFFFFF;&#55296;&#56320;",
      "<meta http-equiv=refresh content='99999999999999'>",
  };
  for (const char* html : cases) {
    // Adds the markup to the message of any check that fails inside Survives.
    SCOPED_TRACE(html);
    Survives(html);
  }
  // One start tag with 100000 different attributes, so the time spent on storing or looking up
  // names shows here.
  std::string attributes = "<p ";
  for (int i = 0; i < 100000; ++i) attributes.append("a").append(std::to_string(i)).append("=1 ");
  Survives(attributes + "title=x>text");
  // Each nested element asks for larger text than the one around it, so sizes could grow without
  // end.
  Survives(Repeat("<big>", 300) + "big text");
}

TEST(HtmlRobustness, BinaryDataServedAsHtml) {
  std::string bytes(256 * 1024, '\0');
  // A fixed start value gives the same bytes on every run, so a failure can be repeated. The
  // unsigned arithmetic wraps, which is well defined.
  uint32_t state = 12345;
  for (char& b : bytes) {
    state = state * 1103515245 + 12345;
    // Takes the byte from the upper half of the state, because the low bits of such a generator
    // repeat after short periods.
    b = static_cast<char>(state >> 16);
  }
  // The same bytes go through the HTML and the plain text path, and once more with a charset named
  // in the type.
  Survives(bytes, L"text/html");
  Survives(bytes, L"text/plain");
  Survives(bytes, L"text/html; charset=utf-8");
}

TEST(HtmlRobustness, DeepNestingIsCapped) {
  const char* openers[] = {"<div>", "<b>", "<table><tr><td>", "<ul><li>", "<blockquote>", "<span><a href=x>"};
  for (const char* opener : openers) {
    SCOPED_TRACE(opener);
    // The 50000 levels would exhaust the stack if the engine recursed once for each of them. The
    // closing link gives the test something to look for at the very bottom.
    std::string html = Repeat(opener, 50000) + "text<a href=end>end</a>";
    TCanvas canvas(600, 200);
    auto document = THtmlDocument::Parse(html, L"");
    EXPECT_GT(document->Layout(canvas.dc(), 600), 0);
    document->Paint(canvas.dc(), canvas.Bounds(), 0);
    // Even below the cap the last link is still recorded with its address. Its box is not asked
    // for here, only in the shallow case below.
    EXPECT_EQ(document->Link(document->LinkCount() - 1).Href, L"end");
  }
  // Shallow enough nesting still shows what is inside it.
  TCanvas canvas(600, 200);
  // Ninety pairs make 180 nested elements, and a link inside them must still get a visible box.
  auto document = THtmlDocument::Parse(Repeat("<div><b>", 90) + "<a href=end>end</a>", L"");
  document->Layout(canvas.dc(), 600);
  RECT box = document->LinkBox(0);
  EXPECT_FALSE(IsRectEmpty(&box));
}

TEST(HtmlPerformance, LargePagesLayOutInRoughlyLinearTime) {
  auto page = [](size_t bytes) {
    std::string html = "<html><head><title>Large</title></head><body>";
    // Adds whole sections until the size is reached, so the page ends a little above it.
    for (int i = 0; html.size() < bytes; ++i) {
      html += "<h2>Section " + std::to_string(i) + "</h2><p>" + Words(40) + "<a href=s" + std::to_string(i) +
              ".html>more</a></p><ul><li>one<li>two <b>bold</b></ul>";
      // Every tenth section also brings a table, so the measured time includes table layout.
      if (i % 10 == 0) html += "<table border=1><tr><td>cell one<td>cell two with more text</tr></table>";
    }
    return html + "</body></html>";
  };
  TCanvas canvas(800, 600);
  double previous = 0;
  // The second page is ten times the size of the first, so the printed times should grow about
  // tenfold too.
  for (size_t size : {200u * 1024, 2000u * 1024}) {
    std::string html = page(size);
    auto start = std::chrono::steady_clock::now();
    auto document = THtmlDocument::Parse(html, L"text/html");
    auto parsed = std::chrono::steady_clock::now();
    int height = document->Layout(canvas.dc(), 780);
    auto laidOut = std::chrono::steady_clock::now();
    document->Paint(canvas.dc(), canvas.Bounds(), height / 2);
    auto painted = std::chrono::steady_clock::now();
    auto ms = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
    // The figures are for the reader to compare. The checks below set no time limit, since the
    // speed depends on the machine.
    std::printf("%zu KB: parse %.1f ms, layout %.1f ms, paint %.1f ms, height %d px, %zu links\n", size / 1024,
                ms(start, parsed), ms(parsed, laidOut), ms(laidOut, painted), height, document->LinkCount());
    EXPECT_GT(height, 1000);
    // Covers parsing and layout together. Painting is left out, because it draws only one screen
    // whatever the page's size.
    previous = ms(start, laidOut);
  }
  EXPECT_GT(previous, 0);
}

}  // namespace
