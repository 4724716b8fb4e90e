// Pages laid out through every stage: the boxes small pages must produce (from the default
// styles, <style> sheets and style attributes), links and the link under a point, anchors,
// inner frames and framesets, text files; and that no input takes a page down.
#include <string>

#include "PageFixture.h"

namespace pagetest {
namespace {

// Joins the text to itself the given number of times; 0 or less gives an empty string.
std::string Repeat(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Words(2) gives "word0 word1 ". The space after each word gives the line breaker a place to wrap.
std::string Words(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "word" + std::to_string(i) + " ";
  return out;
}

TEST(PageLayout, BoxesOfSmallStyledPages) {
  // The expected boxes follow from a viewport 800 wide and the body's default margin of 8: a plain
  // block is 800 - 2 * 8 = 784 wide. Padding 5 and border 2 around a height of 10 make 10 + 10 + 4
  // = 24. A margin of 10 collapses with the body's 8, so that box starts at y 10, but at x 8 + 10
  // = 18. In the flex row the shares 1 and 3 split 784 into 196 and 588, so the second item starts
  // at 8 + 196 = 204.
  struct {
    const char* Html;
    const wchar_t* Path;
    const char* Box;  // "x,y wxh"
  } cases[] = {
      {"<div style='height:20px'></div>", L"html/body/div[1]", "8,8 784x20"},
      {"<style>div { width: 100px; height: 50px; margin: 10px }</style><div></div>", L"html/body/div[1]",
       "18,10 100x50"},
      {"<style>#a { padding: 5px; border: 2px solid; height: 10px }</style><div id=a></div>", L"html/body/div[1]",
       "8,8 784x24"},
      {"<style>body { margin: 0 } .b { box-sizing: border-box; width: 50%; padding: 10px; height: 30px }</style>"
       "<div class=b></div>",
       L"html/body/div[1]", "0,0 400x30"},
      {"<style>p { margin: 0 } div { height: 10px }</style><div></div><div style='margin-top:20px'></div>",
       L"html/body/div[2]", "8,38 784x10"},
      {"<style>@media (max-width: 500px) { div { height: 99px } } div { height: 7px }</style><div></div>",
       L"html/body/div[1]", "8,8 784x7"},
      {"<style>div { float: left; width: 100px; height: 40px }</style><div></div><div></div>", L"html/body/div[2]",
       "108,8 100x40"},
      {"<style>div { position: absolute; left: 30px; top: 40px; width: 10px; height: 10px }</style><div></div>",
       L"html/body/div[1]", "30,40 10x10"},
      {"<table style='border-spacing:0'><tr><td style='padding:0;width:50px;height:20px'></table>",
       L"html/body/table[1]/tbody[1]/tr[1]/td[1]", "8,8 50x20"},
      {"<div style='display:flex'><div style='flex:1;height:5px'></div><div style='flex:3;height:5px'></div></div>",
       L"html/body/div[1]/div[2]", "204,8 588x5"},
      {"<ul style='margin:0;padding-left:40px'><li style='height:10px'></ul>", L"html/body/ul[1]/li[1]",
       "48,8 744x10"},
      {"<iframe src=x.htm style='border:0' width=120 height=60></iframe>", L"html/body/iframe[1]", "8,8 120x60"},
  };
  for (const auto& c : cases) {
    TShown shown = Show(c.Html);
    // The path must be known to exist before the next line uses operator[], which would add an
    // empty entry for a missing one. An assertion also ends the test, so cases after a missing box
    // are not run.
    ASSERT_EQ(shown.Boxes.count(c.Path), 1u) << c.Html;
    EXPECT_EQ(Text(shown.Boxes[c.Path].Box), c.Box) << c.Html;
  }
}

TEST(PageLayout, WhatIsNotShownHasNoBox) {
  TShown shown = Show(
      "<title>t</title><style>.gone { display: none }</style><div class=gone><p>hidden</p></div>"
      "<div style='display:none'>x</div><p hidden>h</p><noscript><p>shown without scripts</p></noscript>");
  // The paragraph inside div[1] has no display rule of its own; it has no box because its parent
  // has none. Hidden elements still count in the paths, so the second hidden div is div[2].
  for (const wchar_t* path : {L"html/head/title[1]", L"html/body/div[1]", L"html/body/div[1]/p[1]",
                              L"html/body/div[2]", L"html/body/p[1]"})
    EXPECT_EQ(shown.Boxes.count(path), 0u) << Narrow(path);
  // No script engine: <noscript> is content.
  EXPECT_EQ(shown.Boxes.count(L"html/body/noscript[1]/p[1]"), 1u);
  // The comparison stops after the first four characters, the position, because the root's size is
  // not the point here.
  EXPECT_EQ(Text(shown.Boxes[L"html"].Box).substr(0, 4), "0,0 ");
}

TEST(PageLayout, PathsCountSameNamedSiblingsAndHoldTheImpliedElements) {
  TShown shown = Show(
      "<div>a</div><div><p>b</p><span>c</span><p>d</p></div>"
      "<table><tr><td>x<td>y</table><table><thead><tr><td>h</thead><tr><td>r</table>");
  // The number in a path counts siblings of the same name: the paragraph after the span is p[2],
  // not p[3]. The markup writes no tbody, so tbody[1] in both tables is the one the parser adds
  // around the rows.
  for (const wchar_t* path :
       {L"html", L"html/body", L"html/body/div[1]", L"html/body/div[2]/p[1]", L"html/body/div[2]/span[1]",
        L"html/body/div[2]/p[2]", L"html/body/table[1]/tbody[1]/tr[1]/td[2]",
        L"html/body/table[2]/thead[1]/tr[1]/td[1]", L"html/body/table[2]/tbody[1]/tr[1]/td[1]"})
    EXPECT_EQ(shown.Boxes.count(path), 1u) << Narrow(path);
}

TEST(PageLayout, HeightFollowsContentAndWidth) {
  std::string paragraph = "<p>" + Words(300) + "</p>";
  // The body's margins leave at most 284 pixels of the narrow page for text and at most 784 of the
  // wide one, nearly three times as much, so the narrow page must be more than twice as high.
  EXPECT_GT(Show(paragraph, 300).Height, 2 * Show(paragraph, 800).Height);
  // 2000 for the div and the body's margins of 8 above and below.
  EXPECT_EQ(Show("<div style='height:2000px'></div>").Height, 2016);
  EXPECT_EQ(Show("", 800, 600).Height, 600) << "the page is at least the viewport";
  TShown tall = Show("<div style='height:2000px'></div>");
  EXPECT_TRUE(tall.Page->Scrollbar());
  // The right edge comes to 777: the scroll bar takes 15 pixels of the viewport and the body's
  // margin another 8.
  EXPECT_EQ(tall.Boxes[L"html/body/div[1]"].Box.right, 800 - 15 - 8) << "the scroll bar takes its room";
  EXPECT_FALSE(Show("<p>short</p>").Page->Scrollbar());
}

TEST(PageLayout, LinksAreFoundUnderThePointAndBoxedOnEveryLine) {
  // The numbering the checks rely on: links 0 to 39 are the short ones, 40 is the long one that
  // wraps, and 41 is the one around a block, 42 together.
  std::string html = "<p>";
  for (int i = 0; i < 40; ++i) html += "<a href=l" + std::to_string(i) + ">link" + std::to_string(i) + "</a>, ";
  html += "</p><p><a href=long>" + Words(30) + "</a></p><a href=block><div style='height:30px'></div></a>";
  TShown shown = Show(html, 300);
  ASSERT_EQ(shown.Page->LinkCount(), 42u);
  int lines = 0, lastTop = -1;
  for (size_t i = 0; i < 40; ++i) {
    RECT box = shown.Page->LinkBox(i);
    // An empty box would have no point inside it, so it has to be ruled out before the middle is
    // looked up.
    ASSERT_FALSE(IsRectEmpty(&box)) << i;
    EXPECT_GE(box.left, 8);
    EXPECT_LE(box.right, 300 - 8);
    EXPECT_EQ(shown.Page->LinkAt({(box.left + box.right) / 2, (box.top + box.bottom) / 2}), static_cast<int>(i));
    // Adds 1 when a link starts lower than the one before it, which counts the lines that hold
    // links. lastTop begins at -1 so that the first line counts as well.
    lines += box.top > lastTop;
    lastTop = box.top;
  }
  EXPECT_GT(lines, 3);
  RECT wrapped = shown.Page->LinkBox(40);
  EXPECT_GT(wrapped.bottom - wrapped.top, 40) << "over several lines";
  // A point near the lower left corner of the box around all the lines falls on the last line,
  // since each line starts at the left; a check near the upper right could miss the text.
  EXPECT_EQ(shown.Page->LinkAt({wrapped.left + 2, wrapped.bottom - 4}), 40);
  RECT block = shown.Boxes[L"html/body/a[1]/div[1]"].Box;
  // The div holds no text, so the link is found through the area of the block and not through a
  // run of letters.
  EXPECT_EQ(shown.Page->LinkAt({block.left + 100, block.top + 15}), 41) << "a block inside a link";
  // In the body's margin, where there is no link; -1 is the answer for that, as it is for a point
  // below the end of the page.
  EXPECT_EQ(shown.Page->LinkAt({2, 2}), -1);
  EXPECT_EQ(shown.Page->LinkAt({150, shown.Height + 5}), -1);
}

TEST(PageLayout, ImageMapAreasAreLinks) {
  TShown shown = Show(
      "<style>body{margin:0}</style><img usemap=#m width=200 height=100 style='display:block'>"
      "<map name=m><area shape=rect coords='0,0,50,50' href=a><area shape=circle coords='150,50,20' href=b>"
      "<area shape=poly coords='60,60,100,60,80,95' href=c><area shape=default href=d></map>");
  // The four areas are numbered in document order like anchors; the image that uses the map adds
  // no link of its own.
  ASSERT_EQ(shown.Page->LinkCount(), 4u);
  // One point for each shape. (150,55) is 5 from the centre of a circle of radius 20. At y 70 the
  // triangle reaches from about 66 to 94, so x 80 is inside. (190,95) is in none of the three
  // shapes but still on the 200x100 image, which leaves the default area. (300,50) is beside the
  // image.
  struct {
    POINT Point;
    int Link;
  } cases[] = {{{10, 10}, 0}, {{150, 55}, 1}, {{80, 70}, 2}, {{190, 95}, 3}, {{300, 50}, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(shown.Page->LinkAt(c.Point), c.Link) << c.Point.x << "," << c.Point.y;
}

TEST(PageLayout, AnchorsAreIdsThenNamedLinks) {
  TShown shown = Show(Repeat("<p>filler</p>", 30) + "<h2 id=target>T</h2>" + Repeat("<p>filler</p>", 10) +
                      "<p><a name=old>old style</a></p><a name=target>late</a><span id=cell>c</span>"
                      "<div style='display:none' id=hidden></div>");
  // Both the heading's id and a later link's name are "target"; the heading is the one that must
  // be found.
  EXPECT_EQ(shown.Page->AnchorTop(L"target"), shown.Boxes[L"html/body/h2[1]"].Box.top);
  // 30 fillers before the heading and 10 after it make this paragraph the 41st.
  EXPECT_EQ(shown.Page->AnchorTop(L"old"), shown.Boxes[L"html/body/p[41]/a[1]"].Box.top);
  EXPECT_EQ(shown.Page->AnchorTop(L"cell"), shown.Boxes[L"html/body/span[1]"].Box.top);
  EXPECT_EQ(shown.Page->AnchorTop(L"missing"), -1);
  EXPECT_EQ(shown.Page->AnchorTop(L"Target"), -1) << "names are case-sensitive";
  // The element exists but is not displayed, so it has no place to scroll to and gets the same
  // answer as an unknown name.
  EXPECT_EQ(shown.Page->AnchorTop(L"hidden"), -1);
}

TEST(PageLayout, FocusGoesToLinksOnly) {
  TShown shown = Show("<a href=x>one</a> <a href=y>two</a>");
  EXPECT_EQ(shown.Page->FocusedLink(), -1);
  shown.Page->SetFocusedLink(1);
  EXPECT_EQ(shown.Page->FocusedLink(), 1);
  // There are two links, 0 and 1. An index out of range does not keep the earlier focus but leaves
  // no link focused.
  shown.Page->SetFocusedLink(5);
  EXPECT_EQ(shown.Page->FocusedLink(), -1);
}

TEST(PageLayout, InnerFramesGetTheirContentBoxes) {
  TShown shown = Show("<p style='margin:0'>above</p><iframe src=a></iframe><iframe src=b width=200 height=80 "
                      "style='border:5px solid;padding:3px'></iframe>");
  const auto& frames = shown.Page->Frames();
  ASSERT_EQ(frames.size(), 2u);
  // The text from the first space on is the size; the position is dropped because it depends on
  // the line the frame stands in. 300x150 is the size HTML gives a frame without width and height.
  EXPECT_EQ(Text(frames[0].Box).substr(Text(frames[0].Box).find(' ')), " 300x150");
  const RECT outer = shown.Boxes[L"html/body/iframe[2]"].Box;
  // Border 5 and padding 3 take 8 pixels on each side, so the content of 200x80 lies inside an
  // outer box of 216x96.
  EXPECT_EQ(Text(frames[1].Box), Text({outer.left + 8, outer.top + 8, outer.right - 8, outer.bottom - 8}));
  EXPECT_EQ(Text(outer).substr(Text(outer).find(' ')), " 216x96");
  // The element's box carries the index of its entry in Frames(), which ties the two lists
  // together.
  EXPECT_EQ(shown.Boxes[L"html/body/iframe[2]"].Frame, 1);
}

TEST(PageLayout, FramesetSplitsTheViewport) {
  TShown shown = Show(
      "<frameset rows='100,*'><frame src=top><frameset cols='25%,*,*'><frame src=l><frame src=m><frame src=r>"
      "</frameset><frame src=ignored></frameset>",
      400, 300);
  const auto& frames = shown.Page->Frames();
  // The frame that finds no cell is counted too, so the indices follow the document: top 0, l 1, m
  // 2, r 3, ignored 4.
  ASSERT_EQ(frames.size(), 5u);
  EXPECT_EQ(shown.Boxes.count(L"html/body"), 0u);
  EXPECT_EQ(Text(shown.Boxes[L"html/frameset[1]"].Box), "0,0 400x300");
  EXPECT_EQ(Text(frames[0].Box), "0,0 400x100");
  // The first row ends at 100 and the border between the rows is 6 wide, so the nested frameset
  // starts at 106.
  EXPECT_EQ(frames[1].Box.top, 106) << "below the border between the rows";
  EXPECT_EQ(frames[1].Box.bottom, 300);
  EXPECT_EQ(frames[3].Box.right, 400);
  // The outer frameset has two rows, taken by the first frame and the nested frameset. The last
  // frame keeps its entry but gets an empty box.
  EXPECT_TRUE(IsRectEmpty(&frames[4].Box)) << "more frames than the frameset has room for";
  EXPECT_EQ(shown.Boxes[L"html/frameset[1]/frameset[1]/frame[2]"].Frame, 2);
  // The list is read through the reference taken before this layout, so Frames() has to hand out
  // the page's own list and the layout has to update it in place.
  Relayout(shown, 400, 500);
  EXPECT_EQ(frames[1].Box.bottom, 500);
}

TEST(PageLayout, TextFilesArePreformatted) {
  TShown shown;
  // The page is parsed here by hand to give it the type text/plain. Relayout must come before
  // Boxes and Height are read.
  shown.Page = page::TPage::Parse("<b>not bold</b>\nsecond line\n" + Words(200), L"text/plain", kUrl);
  Relayout(shown, 300, 200);
  ASSERT_EQ(shown.Boxes.count(L"html/body/pre[1]"), 1u);
  // The tags are kept as characters, so the text makes no element inside the pre.
  EXPECT_EQ(shown.Boxes.count(L"html/body/pre[1]/b[1]"), 0u);
  EXPECT_LE(shown.Boxes[L"html/body/pre[1]"].Box.right, 300) << "long lines wrap";
  EXPECT_GT(shown.Height, 200);
}

}  // namespace
}  // namespace pagetest
