// What lies under a point of a laid-out page: the box painted on top there, as the reference
// browser's elementFromPoint answers (each point below was read from it on the same page).
#include "PageFixture.h"
#include "runtime/dom/Node.h"

namespace pagetest {
namespace {

std::string IdAt(page::TPage& page, int x, int y) {
  const dom::TElement* element = page.ElementAt(POINT{x, y});
  if (!element) return "null";
  return Narrow(element->Id().empty() ? element->LocalName() : element->Id());
}

// Positioned boxes above and below the flow, a hidden one with a visible child, a float over
// the block beside it, a link over several lines, margins, a scrolled and a clipping container.
constexpr const char* kLayers =
    "<!doctype html><style>body{margin:8px;font:16px/20px sans-serif} div{box-sizing:border-box}</style>"
    "<div id=wrap style='position:relative;width:600px'>"
    " <div id=head style='position:absolute;top:0;left:0;width:600px;height:40px'>head</div>"
    " <div id=main style='margin-top:50px;padding-top:10px;height:100px'>main <a id=link href=x>a link that runs"
    " over several lines of this block, with words enough to wrap twice</a></div>"
    " <div id=fl style='float:left;width:100px;height:60px;margin:10px'>float</div>"
    " <p id=para style='margin:20px 0'>text beside the float, text beside the float, text beside the float</p>"
    " <div id=under style='position:absolute;z-index:-1;left:0;top:170px;width:300px;height:80px'></div>"
    " <div id=hidden style='position:absolute;visibility:hidden;left:400px;top:110px;width:150px;height:30px'>hidden"
    " <span id=shown style='visibility:visible'>shown</span></div>"
    " <div id=over style='position:absolute;z-index:2;left:200px;top:160px;width:100px;height:100px'></div>"
    "</div>"
    "<div id=scroll style='overflow:auto;height:100px;width:300px;margin-top:40px'><div id=tall style='height:300px'>"
    "tall<div id=deep style='margin-top:150px;height:20px'>deep</div></div></div>"
    "<div id=clip style='overflow:hidden;height:40px;width:300px'><div id=cut style='height:100px;margin-left:20px'>"
    "cut</div></div>";

TEST(PageHit, ThePointHitsWhatIsPaintedOnTop) {
  TShown shown = Show(kLayers, 800, 600);
  page::TPage& page = *shown.Page;
  struct TCase {
    int X, Y;
    const char* Before;  // before the container scrolls
    const char* After;   // once it scrolled 100 pixels down
    const char* Why;
  } cases[] = {
      {300, 70, "head", "head", "an absolute box over the in-flow block it covers"},
      {300, 95, "main", "main", "past the end of a line, in the block"},
      {20, 90, "link", "link", "the second line of a link"},
      {590, 120, "main", "main", "below the block's lines"},
      {650, 60, "body", "body", "beside a narrower block, in its parent"},
      {50, 180, "fl", "fl", "a float over the block beside it"},
      {400, 180, "para", "para", "the text beside the float"},
      {410, 180, "para", "para", "under a hidden box"},
      {470, 170, "shown", "shown", "the visible child of a hidden box"},
      {150, 225, "body", "body", "z-index below zero lies under the flow's blocks"},
      {250, 240, "over", "over", "z-index above zero over a later scroll container"},
      {300, 320, "scroll", "scroll", "the container's scroll bar"},
      {100, 310, "tall", "deep", "inside the scroll container, as scrolled"},
      {100, 350, "cut", "cut", "the part a clip shows"},
      {100, 400, "html", "html", "the part a clip hides, below the page"},
      {700, 500, "html", "html", "the canvas below everything"},
  };
  for (const TCase& c : cases) EXPECT_EQ(IdAt(page, c.X, c.Y), c.Before) << c.X << "," << c.Y << ": " << c.Why;
  ASSERT_TRUE(page.ScrollAt(POINT{100, 310}, 100));
  for (const TCase& c : cases) EXPECT_EQ(IdAt(page, c.X, c.Y), c.After) << c.X << "," << c.Y << " scrolled: " << c.Why;
}

// A fixed bar, and an absolute box inside it, stay in the viewport as the page scrolls under
// them; the points here are the viewport's, the page scrolled 0 and then 300 pixels.
TEST(PageHit, FixedBoxesStayInTheViewport) {
  TShown shown = Show(
      "<!doctype html><style>body{margin:0;font:16px/20px sans-serif}</style>"
      "<div id=bar style='position:fixed;top:0;left:0;width:400px;height:30px'>bar"
      "<span id=tip style='position:absolute;left:450px;top:5px;width:50px;height:20px'>tip</span></div>"
      "<div id=content style='height:2000px;padding-top:40px'><p id=p1>first</p>"
      "<div id=low style='margin-top:250px;height:100px'>low</div></div>",
      800, 600);
  page::TPage& page = *shown.Page;
  struct TCase {
    int X, Y;
    const char* Top;       // the page not scrolled
    const char* Scrolled;  // 300 pixels down
  } cases[] = {
      {10, 10, "bar", "bar"}, {460, 10, "tip", "tip"}, {10, 60, "p1", "low"}, {10, 320, "content", "content"}};
  for (const TCase& c : cases) EXPECT_EQ(IdAt(page, c.X, c.Y), c.Top) << c.X << "," << c.Y;
  page.SetScrollY(300);
  for (const TCase& c : cases) EXPECT_EQ(IdAt(page, c.X, c.Y + 300), c.Scrolled) << c.X << "," << c.Y << " scrolled";
}

// An outside list marker stands for its item; left of it is the list's padding.
TEST(PageHit, AListMarkerStandsForItsItem) {
  TShown shown = Show("<!doctype html><style>body{margin:0;font:16px/20px sans-serif} ol{margin:0}</style>"
                      "<ol id=list><li id=item>item</li></ol>");
  EXPECT_EQ(IdAt(*shown.Page, 30, 10), "item") << "the number";
  EXPECT_EQ(IdAt(*shown.Page, 10, 10), "list");
  EXPECT_EQ(IdAt(*shown.Page, 44, 10), "item") << "the item's own box";
}

// The cursor is the style's of what lies on top, an I-beam over text where it is auto.
TEST(PageHit, TheCursorIsTheStylesOfWhatIsOnTop) {
  TShown shown = Show(
      "<style>body { margin: 0 } p { margin: 0; line-height: 20px }</style>"
      "<p>text <a href='x.htm'>link</a></p><div style='height:50px'></div><p style='cursor:default'>plain</p>"
      "<p style='cursor:pointer'>button</p><p style='cursor:help'>help</p><p><a href='y.htm'>covered link</a></p>"
      "<div style='position:absolute; left:0; top:130px; width:300px; height:20px'></div>"
      "<div style='position:fixed; left:0; top:0; width:3px; height:3px; cursor:move'></div>",
      400, 300);
  page::TPage& page = *shown.Page;
  const RECT link = page.LinkBox(0);
  struct TCase {
    const char* What;
    LONG X, Y;
    LPCWSTR Cursor;
  } cases[] = {
      {"over text", 10, 10, IDC_IBEAM},
      {"over a link", (link.left + link.right) / 2, 10, IDC_HAND},
      {"beside the text", 200, 10, IDC_ARROW},
      {"over an empty block", 10, 40, IDC_ARROW},
      {"the page's own cursor over text", 10, 80, IDC_ARROW},
      {"the page's pointer", 10, 100, IDC_HAND},
      {"another of the page's cursors", 10, 120, IDC_HELP},
      {"a link under a box over it", 10, 140, IDC_ARROW},
      {"a fixed box", 1, 1, IDC_SIZEALL},
  };
  for (const TCase& c : cases) EXPECT_EQ(page.CursorAt({c.X, c.Y}), c.Cursor) << c.What;
  page.SetScrollY(100);
  EXPECT_EQ(page.CursorAt({1, 101}), IDC_SIZEALL) << "the fixed box, the page scrolled";
}

}  // namespace
}  // namespace pagetest
