// Pages painted with real GDI into a memory bitmap: the text where the links are in the link
// colour, the page's own colours and images, scrolling and the clip, the focus ring.
#include <wincodec.h>

#include "../image/ImageTestFiles.h"
#include "PageFixture.h"

namespace pagetest {
namespace {

TEST(PagePaint, TextWhereTheLinksAreInTheLinkColourAndNothingLeftUntouched) {
  TShown shown = Show("<h1>Title</h1><p>Some text and <a href=x>a link</a>.</p>", 400, 300);
  TCanvas canvas(400, 300);
  // The last argument of Paint is how far the page is scrolled: what lies at that height of the
  // page is painted at the top of the canvas.
  shown.Page->Paint(canvas.dc(), canvas.Bounds(), 0);
  const RECT link = shown.Page->LinkBox(0);
  EXPECT_GT(canvas.CountOf(link, RGB(0, 0, 238)), 10);
  // kUntouched is the colour that stays where nothing has been painted, so a count of 0 means the
  // page covered the whole canvas, including the part below its text.
  EXPECT_EQ(canvas.CountOf(canvas.Bounds(), kUntouched), 0);
  const RECT paragraph = shown.Boxes[L"html/body/p[1]"].Box;
  EXPECT_EQ(canvas.Ink({0, paragraph.bottom, 400, 300}), 0);

  TCanvas scrolled(400, 300);
  // Scrolled by link.top - 5 the link appears at y 5, which is where the next line looks for it.
  shown.Page->Paint(scrolled.dc(), scrolled.Bounds(), link.top - 5);
  EXPECT_GT(scrolled.CountOf({link.left, 5, link.right, 5 + link.bottom - link.top}, RGB(0, 0, 238)), 10);

  TCanvas clipped(400, 300);
  shown.Page->Paint(clipped.dc(), {0, 0, 400, link.top}, 0);
  // The clip ends at the top of the link, so each of the 400 * (300 - link.top) pixels below must
  // be as it was before.
  EXPECT_EQ(clipped.CountOf({0, link.top, 400, 300}, kUntouched), 400 * (300 - link.top));
}

TEST(PagePaint, ThePagesColoursAndImages) {
  TFakeLoader loader;
  // The key is the full address, since the page resolves blue.png against its own address before
  // it asks the loader.
  loader.Files[L"http://127.0.0.1/help/blue.png"] =
      image_test::Encoded(GUID_ContainerFormatPng, 20, 10, image_test::Filled(20, 10, 0xFF3366CC));
  TShown shown = Show("<style>html { background: #00ff00 } .box { background: #ff0000; height: 30px }</style>"
                      "<div class=box></div><img src=blue.png>",
                      300, 200, &loader);
  TCanvas canvas(300, 200);
  shown.Page->Paint(canvas.dc(), canvas.Bounds(), 0);
  // The content ends far above y 190, so green here shows that the background reaches past the
  // root's content down to the end of the viewport.
  EXPECT_EQ(canvas.Pixel(2, 190), RGB(0, 255, 0)) << "the root's background fills the canvas";
  const RECT box = shown.Boxes[L"html/body/div[1]"].Box;
  EXPECT_EQ(canvas.Pixel(box.left + 5, box.top + 5), RGB(255, 0, 0));
  const RECT image = shown.Boxes[L"html/body/img[1]"].Box;
  EXPECT_EQ(Text(image).substr(Text(image).find(' ')), " 20x10");
  EXPECT_EQ(canvas.Pixel(image.left + 10, image.top + 5), RGB(0x33, 0x66, 0xCC));
}

TEST(PagePaint, FarDownALongPageWhatIsThereIsPaintedAndFixedPartsStayInView) {
  std::string html = "<div style='position:fixed;top:0;left:0;width:50px;height:20px;background:#ff0000'></div>";
  for (int i = 0; i < 3000; ++i) html += "<p>Paragraph " + std::to_string(i) + " with <a href=x>a link</a></p>";
  TShown shown = Show(html, 400, 300);
  // Each paragraph holds one link, so link 2500 is the one in paragraph 2500.
  const RECT link = shown.Page->LinkBox(2500);
  ASSERT_GT(link.top, 50000);
  TCanvas canvas(400, 300);
  // The link lands at y 100 on the canvas, well below the fixed box, so that neither hides the
  // other.
  shown.Page->Paint(canvas.dc(), canvas.Bounds(), link.top - 100);
  EXPECT_GT(canvas.CountOf({link.left, 100, link.right, 100 + link.bottom - link.top}, RGB(0, 0, 238)), 10);
  // The fixed box keeps its place in the window although the page is scrolled by tens of thousands
  // of pixels.
  EXPECT_EQ(canvas.Pixel(10, 10), RGB(255, 0, 0));
}

TEST(PagePaint, TheFocusRingIsDrawnAroundTheFocusedLink) {
  TShown shown = Show("<p>text <a href=x>focus me</a> <a href=y>other</a>", 400, 200);
  // The same page is painted without and with the focus, so any pixel that differs comes from the
  // focus and not from the text.
  TCanvas plain(400, 200), focused(400, 200);
  shown.Page->Paint(plain.dc(), plain.Bounds(), 0);
  shown.Page->SetFocusedLink(0);
  shown.Page->Paint(focused.dc(), focused.Bounds(), 0);
  const RECT box = shown.Page->LinkBox(0);
  int differing = 0;
  for (int x = box.left; x < box.right; ++x) differing += plain.Pixel(x, box.top) != focused.Pixel(x, box.top);
  // The ring may leave gaps, so a quarter of the top edge is enough: for a box 80 wide more than
  // 20 pixels must differ.
  EXPECT_GT(differing, (box.right - box.left) / 4);
}

TEST(PageScroll, TheWheelAndTheKeysScrollTheContainerUnderThemWhileItCanMove) {
  TShown shown = Show("<style>body { margin: 0 } #box { overflow: auto; height: 100px; width: 200px }</style>"
                      "<div id=box><div style='height:300px'></div></div><div style='height:2000px'></div>");
  // Reads the boxes again on each call, because they are given as scrolled: the top of the inner
  // div is minus the distance its container has moved. A missing div gives -1, which no check
  // below expects.
  auto innerTop = [&] {
    for (const page::TElementBox& box : shown.Page->ElementBoxes())
      if (box.Path == L"html/body/div[1]/div[1]") return box.Box.top;
    return LONG(-1);
  };
  EXPECT_EQ(innerTop(), 0);
  EXPECT_TRUE(shown.Page->ScrollAt({50, 50}, 40));
  EXPECT_EQ(innerTop(), -40);
  EXPECT_FALSE(shown.Page->ScrollAt({500, 500}, 40)) << "outside it the page scrolls";
  EXPECT_TRUE(shown.Page->ScrollAt({50, 50}, 1000));
  // The content is 300 high in a box of 100, which leaves 200 to scroll: 40 + 1000 is cut back to
  // 200.
  EXPECT_EQ(innerTop(), -200) << "held to its range";
  // False tells the caller that the container did not move, so the wheel can go to the page
  // instead.
  EXPECT_FALSE(shown.Page->ScrollAt({50, 50}, 40)) << "at its end the page scrolls";
  Relayout(shown);
  EXPECT_EQ(innerTop(), -200) << "a new layout keeps where the reader is";

  // The keys carry no position, so they need a container chosen by SetScrollFocus first; until
  // then the answer is false.
  EXPECT_FALSE(shown.Page->ScrollFocused(page::TPage::TScrollKey::Top)) << "nothing clicked yet";
  shown.Page->SetScrollFocus({50, 50});
  EXPECT_TRUE(shown.Page->ScrollFocused(page::TPage::TScrollKey::Top));
  EXPECT_EQ(innerTop(), 0);
  EXPECT_FALSE(shown.Page->ScrollFocused(page::TPage::TScrollKey::LineUp));
  EXPECT_TRUE(shown.Page->ScrollFocused(page::TPage::TScrollKey::PageDown));
  // A page down moves less than the 100 pixels in view, so part of what was read stays visible.
  EXPECT_EQ(innerTop(), -60);
  // A point outside any scrolling box takes the focus away from the last one, and the key is left
  // to the page.
  shown.Page->SetScrollFocus({500, 500});
  EXPECT_FALSE(shown.Page->ScrollFocused(page::TPage::TScrollKey::LineDown));

  TCanvas canvas(300, 200);
  shown.Page->Paint(canvas.dc(), canvas.Bounds(), 0);
  // The box is 200 wide, so 7 pixels in from its right edge is on the scroll bar. The page down
  // above moved the thumb away from the top of its track, and y 35 falls on it.
  EXPECT_NE(canvas.Pixel(200 - 7, 35), RGB(255, 255, 255)) << "its scroll bar's thumb";
  EXPECT_EQ(canvas.Pixel(100, 90), RGB(255, 255, 255));
}

// Images that arrive after the page was first laid out, in boxes the page gave a size or as
// backgrounds, change only what is painted: they are painted all the same.
TEST(PagePaint, ImagesThatArriveInBoxesOfTheirOwnSizeArePainted) {
  TFakeLoader loader;
  const std::string png =
      image_test::Encoded(GUID_ContainerFormatPng, 20, 10, image_test::Filled(20, 10, 0xFF3366CC));
  for (const wchar_t* name : {L"sized.png", L"back.png"})
    loader.Files[std::wstring(L"http://127.0.0.1/help/") + name] = png;
  TShown shown;
  shown.Page = page::TPage::Parse(
      "<style>body{margin:0} img{display:block}</style><img src=sized.png width=40 height=20>"
      "<div style='height:20px;background:url(back.png)'></div>",
      L"text/html", kUrl);
  shown.Page->LoadResources(&loader, [] {});
  // The order matters: this layout runs before the loader has served anything, so the second one
  // finds the same sizes and differs just in having the images.
  Relayout(shown, 200, 200);
  loader.Serve();
  Relayout(shown, 200, 200);
  TCanvas canvas(200, 200);
  shown.Page->Paint(canvas.dc(), canvas.Bounds(), 0);
  const COLORREF blue = RGB(0x33, 0x66, 0xCC);
  // The 20x10 image is of one colour, so after doubling to 40x20 all 800 pixels must still be
  // exactly that colour.
  EXPECT_EQ(canvas.CountOf({0, 0, 40, 20}, blue), 40 * 20) << "scaled into the size the page gave";
  // The tile of 20x10 fits 10 times across and twice down in a box of 200x20.
  EXPECT_EQ(canvas.CountOf({0, 20, 200, 40}, blue), 200 * 20) << "the background, repeated";
}

}  // namespace
}  // namespace pagetest
