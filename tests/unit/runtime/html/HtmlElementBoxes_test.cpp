// The element-box report that layouts are compared by: the paths it writes (the standard's
// tree, with what this tree leaves implied put back) and the border boxes layout gave.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <string>

#include "runtime/html/HtmlDocument.h"

namespace {

// The default page width. Expected right edges below are worked out from it.
constexpr int kWidth = 400;

// Lays the page out on a screen-compatible memory DC and keys the report by path.
std::map<std::wstring, THtmlElementBox> Boxes(const char* page, int width = kWidth, int height = 300) {
  std::unique_ptr<THtmlDocument> document = THtmlDocument::Parse(page, L"text/html");
  HDC dc = CreateCompatibleDC(nullptr);
  document->Layout(dc, width, height);
  // The DC is gone before the report is read, so ElementBoxes has to work from what Layout stored.
  DeleteDC(dc);
  std::map<std::wstring, THtmlElementBox> boxes;
  for (THtmlElementBox& box : document->ElementBoxes()) {
    // Checked before the assignment, because a second box with the same path would silently
    // replace the first in the map.
    EXPECT_EQ(boxes.count(box.Path), 0u) << "path twice: " << std::string(box.Path.begin(), box.Path.end());
    boxes[box.Path] = box;
  }
  return boxes;
}

// Writes a box as "left,top right,bottom", so that one comparison covers four edges and a failure
// shows them together.
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The index counts siblings of the same name only: in the second div the paragraph after the span
// is p[2], while the span is span[1]. Html and body carry no index. Rows written straight into a
// table are reported under tbody[1], also when a thead stands before them.
TEST(HtmlElementBoxes, PathsCountSameNamedSiblingsAndPutBackTheImpliedElements) {
  auto boxes = Boxes(
      "<title>t</title><div>a</div><div><p>b</p><span>c</span><p>d</p></div>"
      "<table><tr><td>x<td>y</table>"
      "<table><thead><tr><td>h</thead><tr><td>r</table>"
      "<ul><li>one<li>two</ul>");
  for (const wchar_t* path :
       {L"html", L"html/body", L"html/body/div[1]", L"html/body/div[2]/p[1]", L"html/body/div[2]/span[1]",
        L"html/body/div[2]/p[2]", L"html/body/table[1]", L"html/body/table[1]/tbody[1]",
        L"html/body/table[1]/tbody[1]/tr[1]/td[2]", L"html/body/table[2]/thead[1]/tr[1]/td[1]",
        L"html/body/table[2]/tbody[1]/tr[1]/td[1]", L"html/body/ul[1]/li[2]"})
    EXPECT_EQ(boxes.count(path), 1u) << std::string(path, path + wcslen(path));
  EXPECT_EQ(boxes.count(L"html/body/title[1]"), 0u) << "what is not laid out has no box";
}

TEST(HtmlElementBoxes, BlocksTakeTheirLineAndCollapseMarginsThroughTheirTop) {
  auto boxes = Boxes("<div><p>first</p></div><ul><li>item</li></ul><blockquote>q</blockquote>");
  // The map's operator[] adds a default box for a path that is not there. Whether an element was
  // reported at all must therefore be asked with count.
  const RECT body = boxes[L"html/body"].Box;
  const RECT div = boxes[L"html/body/div[1]"].Box;
  const RECT p = boxes[L"html/body/div[1]/p[1]"].Box;
  // The body's 8 px and the paragraph's 16 px margin collapse above both boxes.
  EXPECT_EQ(Text(body).substr(0, 4), "8,16");
  // The div has no border or padding and the paragraph is its only child, so the two boxes
  // coincide once the margin has collapsed through.
  EXPECT_EQ(Text(div), Text(p));
  EXPECT_EQ(p.right, kWidth - 8);
  EXPECT_GT(p.bottom, p.top);
  EXPECT_EQ(boxes[L"html/body/ul[1]"].Box.left, 8) << "a list's indent is inside its box";
  // The list's own box starts at the body's 8 px, and its 40 px indent puts the item at 48.
  EXPECT_EQ(boxes[L"html/body/ul[1]/li[1]"].Box.left, 48);
  const RECT quote = boxes[L"html/body/blockquote[1]"].Box;
  EXPECT_EQ(quote.left, 48) << "a quotation's indent is its margin";
  // The quotation's 40 px margin applies on both sides: 8 + 40 = 48 from either edge.
  EXPECT_EQ(quote.right, kWidth - 48);
  // The quotation's 16 px bottom margin and the body's 8 px collapse into 16, which lies below the
  // body's box but inside that of html.
  EXPECT_EQ(boxes[L"html"].Box.bottom, body.bottom + 16) << "the last margin is inside the root";
}

TEST(HtmlElementBoxes, InlineElementsAreTheUnionOfTheirPieces) {
  // The page is 160 px wide here, so that the bold text has to wrap while the short italic word
  // fits on the first line.
  auto boxes = Boxes("<p>lead <i>one</i> <b>bold words that run on over the end of this narrow line</b> tail</p>", 160);
  const RECT p = boxes[L"html/body/p[1]"].Box;
  const RECT i = boxes[L"html/body/p[1]/i[1]"].Box;
  const RECT b = boxes[L"html/body/p[1]/b[1]"].Box;
  EXPECT_GT(i.left, p.left) << "after the lead word";
  EXPECT_EQ(i.top, p.top);
  EXPECT_LT(i.bottom - i.top, 2 * 16) << "one line";
  // The bold text begins in the middle of the first line. Its box still starts at the paragraph's
  // left edge, because the union takes in the later lines.
  EXPECT_EQ(b.left, p.left) << "its later lines start at the left edge";
  EXPECT_EQ(b.top, p.top);
  EXPECT_GT(b.bottom - b.top, 2 * 16) << "over three lines or more";
  EXPECT_LE(b.right, p.right);
  EXPECT_LE(b.bottom, p.bottom);
}

TEST(HtmlElementBoxes, TablePartsAndFramesHaveTheirBoxes) {
  // The three lines of the second cell set the row's height, so the one-line first cell has spare
  // room above its bottom-aligned text.
  auto boxes = Boxes(
      "<table border=1><tr><td valign=bottom><span>low</span><td>a<br>b<br>c</table>"
      "<iframe src=x.htm width=120 height=60></iframe>");
  const RECT row = boxes[L"html/body/table[1]/tbody[1]/tr[1]"].Box;
  const RECT first = boxes[L"html/body/table[1]/tbody[1]/tr[1]/td[1]"].Box;
  const RECT second = boxes[L"html/body/table[1]/tbody[1]/tr[1]/td[2]"].Box;
  const RECT span = boxes[L"html/body/table[1]/tbody[1]/tr[1]/td[1]/span[1]"].Box;
  EXPECT_EQ(row.left, first.left);
  EXPECT_EQ(row.right, second.right);
  EXPECT_EQ(first.bottom, second.bottom) << "cells are as high as their row";
  EXPECT_GT(span.top, first.top + 16) << "content aligned to the bottom moves with its box";
  const THtmlElementBox frame = boxes[L"html/body/iframe[1]"];
  // Frame is the index of the frame among the document's frames, counted from 0. The second frame
  // of the frameset below has 1.
  EXPECT_EQ(frame.Frame, 0);
  EXPECT_EQ(frame.Box.right - frame.Box.left, 120);
  EXPECT_EQ(frame.Box.bottom - frame.Box.top, 60);

  // Of the 400 px the first column takes 100 and the star column the remaining 300, so the second
  // frame spans 100 to 400.
  auto frameset = Boxes("<frameset cols='100,*'><frame src=a.htm><frame src=b.htm></frameset>", 400, 300);
  // A frameset takes the place of the body, so no body may be reported.
  EXPECT_EQ(frameset.count(L"html/body"), 0u);
  EXPECT_EQ(Text(frameset[L"html/frameset[1]"].Box), "0,0 400,300");
  EXPECT_EQ(Text(frameset[L"html/frameset[1]/frame[2]"].Box), "100,0 400,300");
  EXPECT_EQ(frameset[L"html/frameset[1]/frame[2]"].Frame, 1);
}

}  // namespace
