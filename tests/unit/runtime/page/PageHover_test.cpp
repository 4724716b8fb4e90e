// The reader's mouse over a page: the element under it and its ancestors hover, the left
// button makes them active until it is released; a change that only paints keeps the layout,
// one that sizes a box lays the page out again without moving the reader's place.
#include "PageFixture.h"
#include "runtime/dom/Node.h"
#include "runtime/selection/Selection.h"

namespace pagetest {
namespace {

using TChange = page::TPage::TPointerChange;

// kLink is the colour a link is painted in while neither a:hover nor a:active applies; the other
// three come from the rules of kPage, so counting a colour tells which rule won.
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255), kLink = RGB(0, 0, 238);

// Integer division rounds the sum, yet the point stays inside a box with some area, since right
// and bottom lie just outside the box: left 10 and right 11 give 10.
POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// Walks the document in tree order and returns the first element with that id. Without a match it
// records a failure and returns the root element, so the reference stays valid and the test runs
// on to its other checks.
const dom::TElement& ById(const page::TPage& page, std::wstring_view id) {
  const dom::TDocument& document = page.Document();
  for (const dom::TNode* node = document.FirstChild(); node; node = node->NextInTree(&document))
    if (node->IsElement() && static_cast<const dom::TElement*>(node)->Id() == id)
      return *static_cast<const dom::TElement*>(node);
  ADD_FAILURE() << "no #" << Narrow(std::wstring(id));
  return *document.DocumentElement();
}

// The widest run of one colour on a row of the area, over its rows: an underline is as wide
// as its text.
int WidestRow(const TCanvas& canvas, const RECT& area, COLORREF color) {
  // Each row is counted as a strip one pixel high. An underline fills its row almost from end to
  // end, while a row through the letters alone has gaps and gives a smaller count.
  int widest = 0;
  for (LONG y = area.top; y < area.bottom; ++y) widest = std::max(widest, canvas.CountOf({area.left, y, area.right, y + 1}, color));
  return widest;
}

// a:active stands after a:hover with the same specificity, so a link that is both hovered and
// pressed is blue. #wide:hover is the one rule here that changes the size of a box; the other
// states change colours, a background or the underline.
constexpr const char* kPage =
    "<style>body { margin: 0 } a:hover { color: #ff0000; text-decoration: underline }"
    " li:hover { background: #00ff00 } #wide { width: 100px; height: 20px } #wide:hover { width: 300px } a:active { color: #0000ff }</style>"
    "<ul><li id=item><a id=link href=x>a link to hover</a></li></ul>"
    "<div id=wide></div><p>after</p>";

TEST(PageHover, TheChainUnderTheMouseHoversAndWhatOnlyPaintsKeepsTheLayout) {
  TShown shown = Show(kPage, 400, 300);
  page::TPage& page = *shown.Page;
  const RECT link = page.LinkBox(0), item = page.BorderBox(ById(page, L"item"));
  // Taken before the first pointer call, so that a box moved by the hover would show up in the
  // comparison below.
  const std::vector<page::TElementBox> before = page.ElementBoxes();

  EXPECT_EQ(page.PointerAt(Middle(link)), TChange::Repaint);
  // One pixel to the right is still inside the link, so the hovered chain is the same and there is
  // nothing to paint.
  EXPECT_EQ(page.PointerAt(POINT{Middle(link).x + 1, Middle(link).y}), TChange::None) << "the same element";
  for (const wchar_t* id : {L"link", L"item"}) EXPECT_TRUE(ById(page, id).State() & dom::StateHover) << Narrow(id);
  EXPECT_TRUE(page.Document().Body()->State() & dom::StateHover);
  EXPECT_FALSE(ById(page, L"wide").State() & dom::StateHover);
  const std::vector<page::TElementBox> after = page.ElementBoxes();
  ASSERT_EQ(after.size(), before.size());
  // The boxes are compared as text, so a failure prints both rectangles with the path of the
  // element.
  for (size_t i = 0; i < after.size(); ++i) EXPECT_EQ(Text(after[i].Box), Text(before[i].Box)) << Narrow(after[i].Path);
  TCanvas hovered(400, 300);
  page.Paint(hovered.dc(), hovered.Bounds(), 0);
  EXPECT_GT(hovered.CountOf(link, kRed), 10);
  EXPECT_EQ(hovered.CountOf(link, kLink), 0);
  // Nine tenths leaves room for edges that are not pure red: a link 100 pixels wide needs a row
  // with at least 90 red ones.
  EXPECT_GE(WidestRow(hovered, link, kRed), (link.right - link.left) * 9 / 10) << "underlined";
  // Five pixels in from the right edge of the item lies far beyond its short link, so the colour
  // there is the background and not the text.
  EXPECT_EQ(hovered.Pixel(item.right - 5, Middle(item).y), kGreen) << "the list item's background";

  // Over the box whose hover widens it: laid out again; the chain that was left loses its hover.
  const RECT wide = page.BorderBox(ById(page, L"wide"));
  // The link's chain stops hovering in the same call that makes #wide hover. Its colours need
  // painting too, but the change of width decides the answer: Relayout.
  EXPECT_EQ(page.PointerAt(Middle(wide)), TChange::Relayout);
  EXPECT_EQ(page.BorderBox(ById(page, L"wide")).right - wide.left, 300);
  for (const wchar_t* id : {L"link", L"item"}) EXPECT_FALSE(ById(page, id).State() & dom::StateHover) << Narrow(id);
  TCanvas left(400, 300);
  page.Paint(left.dc(), left.Bounds(), 0);
  EXPECT_GT(left.CountOf(link, kLink), 10);
  // Counts cannot be negative, so a sum of 0 means that neither the red text nor the green
  // background is left.
  EXPECT_EQ(left.CountOf(link, kRed) + left.CountOf(item, kGreen), 0);

  // The mouse leaves the window.
  EXPECT_EQ(page.PointerAt(std::nullopt), TChange::Relayout);
  // No element is under the mouse any more, so the width goes back from 300 to 100, which again
  // takes a layout.
  EXPECT_EQ(page.BorderBox(ById(page, L"wide")).right - wide.left, 100);
  EXPECT_FALSE(page.Document().Body()->State() & dom::StateHover);
}

TEST(PageHover, ThePressedChainStaysActiveUntilTheButtonGoesUpAnywhere) {
  TShown shown = Show(kPage, 400, 300);
  page::TPage& page = *shown.Page;
  const RECT link = page.LinkBox(0);
  const dom::TElement& anchor = ById(page, L"link");
  // Paints the page afresh on each call and returns the first of the three colours with more than
  // 10 pixels in the link's box. kUntouched stands for none of them and so fails any comparison
  // made below.
  auto colourOfLink = [&] {
    TCanvas canvas(400, 300);
    page.Paint(canvas.dc(), canvas.Bounds(), 0);
    for (COLORREF colour : {kRed, kBlue, kLink})
      if (canvas.CountOf(link, colour) > 10) return colour;
    return kUntouched;
  };
  // PointerAt has not been called, so there is no chain to make active, and the release that
  // follows has nothing to undo.
  EXPECT_EQ(page.PointerPressed(true), TChange::None) << "the mouse over nothing yet";
  EXPECT_EQ(page.PointerPressed(false), TChange::None);

  page.PointerAt(Middle(link));
  EXPECT_EQ(page.PointerPressed(true), TChange::Repaint);
  EXPECT_TRUE(anchor.State() & dom::StateActive);
  EXPECT_EQ(colourOfLink(), kBlue);
  // Dragged off the link: it no longer hovers but stays active.
  page.PointerAt(Middle(page.BorderBox(ById(page, L"wide"))));
  // Both bits are masked out and compared with the active one alone, which checks in one step that
  // active is set and hover is cleared.
  EXPECT_EQ(anchor.State() & (dom::StateActive | dom::StateHover), unsigned(dom::StateActive));
  EXPECT_EQ(colourOfLink(), kBlue);
  // The button goes up while the mouse is over #wide, yet the chain that was pressed is the one
  // that loses its active state: the link turns from blue to its plain colour.
  EXPECT_EQ(page.PointerPressed(false), TChange::Repaint);
  EXPECT_FALSE(anchor.State() & dom::StateActive);
  EXPECT_FALSE(page.Document().Body()->State() & dom::StateActive);
  EXPECT_EQ(colourOfLink(), kLink);
}

TEST(PageHover, APageWithoutHoverRulesChangesNothingAsTheMouseMoves) {
  TShown shown = Show("<style>p { color: #ff0000 } p:focus { color: #0000ff }</style>"
                      "<div><p>one</p><p>two <a href=x>link</a></p></div>",
                      400, 300);
  page::TPage& page = *shown.Page;
  // Steps of 7 pixels from 0 to 98 cross the lines of both paragraphs. The sheet does hold a rule
  // for a state, p:focus, but none that depends on hover, so the changing chain needs no painting.
  for (int y = 0; y < 100; y += 7) EXPECT_EQ(page.PointerAt(POINT{20, y}), TChange::None) << y;
  EXPECT_EQ(page.PointerAt(std::nullopt), TChange::None);
}

TEST(PageHover, ALayoutForAHoverKeepsScrolledPanesAndTheSelection) {
  std::string items;
  for (int i = 0; i < 30; ++i) items += "<li id=i" + std::to_string(i) + ">entry " + std::to_string(i) + "</li>";
  TShown shown = Show("<style>body { margin: 0 } #pane { overflow: auto; height: 100px; width: 200px }"
                      " li:hover { padding-left: 30px }</style><ul id=pane>" + items + "</ul><p>text</p>",
                      400, 300);
  page::TPage& page = *shown.Page;
  // Entry 12 starts far below the 100 pixels the pane shows. The scroll brings it into view, and
  // the two assertions on its box make sure the mouse can really be put over it.
  ASSERT_TRUE(page.ScrollAt(POINT{50, 50}, 200));
  const RECT entry = page.BorderBox(ById(page, L"i12"));
  ASSERT_GT(entry.top, 0);
  ASSERT_LT(entry.bottom, 100);
  page.Selection()->SelectAll();
  // The text is copied before the hover, so it can be compared with what the selection holds after
  // the new layout.
  const std::wstring selected = page.Selection()->Text();

  // The hover adds padding on the left of the item, which moves its text and therefore needs a
  // layout, unlike a change of colour.
  EXPECT_EQ(page.PointerAt(Middle(entry)), TChange::Relayout);
  const RECT hovered = page.BorderBox(ById(page, L"i12"));
  // Boxes are given as scrolled: had the layout put the pane back to its start, this top would be
  // 200 pixels further down.
  EXPECT_EQ(hovered.top, entry.top) << "the pane is still scrolled";
  EXPECT_EQ(page.Selection()->Text(), selected);
}

}  // namespace
}  // namespace pagetest
