// Pages painted with real GDI into a memory bitmap: the text where the links are in the link
// colour, the page's own colours and images, scrolling and the clip, the focus ring.
#include <wincodec.h>

#include <cstdint>

#include "../image/ImageTestFiles.h"
#include "PageFixture.h"
#include "base/Handle.h"

namespace pagetest {
namespace {

constexpr COLORREF kUntouched = RGB(255, 0, 255);

// A top-down 32-bit bitmap selected into a memory DC, first filled with kUntouched.
class TCanvas {
public:
  TCanvas(int width, int height) : FWidth(width), FHeight(height), FDC(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    FBitmap.reset(CreateDIBSection(FDC.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    FBits = static_cast<uint32_t*>(bits);
    FOld = SelectObject(FDC.get(), FBitmap.get());
    for (int i = 0; i < width * height; ++i) FBits[i] = 0xFF00FF;
  }
  ~TCanvas() { SelectObject(FDC.get(), FOld); }
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  HDC dc() const { return FDC.get(); }
  RECT Bounds() const { return {0, 0, FWidth, FHeight}; }
  COLORREF Pixel(int x, int y) const {
    GdiFlush();
    const uint32_t p = FBits[y * FWidth + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  int CountOf(RECT area, COLORREF color) const {
    int count = 0;
    for (int y = std::max(0L, area.top); y < std::min<LONG>(FHeight, area.bottom); ++y)
      for (int x = std::max(0L, area.left); x < std::min<LONG>(FWidth, area.right); ++x) count += Pixel(x, y) == color;
    return count;
  }
  // Pixels that are neither white nor untouched.
  int Ink(RECT area) const {
    return (area.right - area.left) * (area.bottom - area.top) - CountOf(area, RGB(255, 255, 255)) -
           CountOf(area, kUntouched);
  }

private:
  int FWidth, FHeight;
  TOwner<HDC, DeleteDC> FDC;
  TOwner<HBITMAP, DeleteObject> FBitmap;
  uint32_t* FBits = nullptr;
  HGDIOBJ FOld = nullptr;
};

TEST(PagePaint, TextWhereTheLinksAreInTheLinkColourAndNothingLeftUntouched) {
  TShown shown = Show("<h1>Title</h1><p>Some text and <a href=x>a link</a>.</p>", 400, 300);
  TCanvas canvas(400, 300);
  shown.Page->Paint(canvas.dc(), canvas.Bounds(), 0);
  const RECT link = shown.Page->LinkBox(0);
  EXPECT_GT(canvas.CountOf(link, RGB(0, 0, 238)), 10);
  EXPECT_EQ(canvas.CountOf(canvas.Bounds(), kUntouched), 0);
  const RECT paragraph = shown.Boxes[L"html/body/p[1]"].Box;
  EXPECT_EQ(canvas.Ink({0, paragraph.bottom, 400, 300}), 0);

  TCanvas scrolled(400, 300);
  shown.Page->Paint(scrolled.dc(), scrolled.Bounds(), link.top - 5);
  EXPECT_GT(scrolled.CountOf({link.left, 5, link.right, 5 + link.bottom - link.top}, RGB(0, 0, 238)), 10);

  TCanvas clipped(400, 300);
  shown.Page->Paint(clipped.dc(), {0, 0, 400, link.top}, 0);
  EXPECT_EQ(clipped.CountOf({0, link.top, 400, 300}, kUntouched), 400 * (300 - link.top));
}

TEST(PagePaint, ThePagesColoursAndImages) {
  TFakeLoader loader;
  loader.Files[L"http://127.0.0.1/help/blue.png"] =
      image_test::Encoded(GUID_ContainerFormatPng, 20, 10, image_test::Filled(20, 10, 0xFF3366CC));
  TShown shown = Show("<style>html { background: #00ff00 } .box { background: #ff0000; height: 30px }</style>"
                      "<div class=box></div><img src=blue.png>",
                      300, 200, &loader);
  TCanvas canvas(300, 200);
  shown.Page->Paint(canvas.dc(), canvas.Bounds(), 0);
  EXPECT_EQ(canvas.Pixel(2, 190), RGB(0, 255, 0)) << "the root's background fills the canvas";
  const RECT box = shown.Boxes[L"html/body/div[1]"].Box;
  EXPECT_EQ(canvas.Pixel(box.left + 5, box.top + 5), RGB(255, 0, 0));
  const RECT image = shown.Boxes[L"html/body/img[1]"].Box;
  EXPECT_EQ(Text(image).substr(Text(image).find(' ')), " 20x10");
  EXPECT_EQ(canvas.Pixel(image.left + 10, image.top + 5), RGB(0x33, 0x66, 0xCC));
}

TEST(PagePaint, TheFocusRingIsDrawnAroundTheFocusedLink) {
  TShown shown = Show("<p>text <a href=x>focus me</a> <a href=y>other</a>", 400, 200);
  TCanvas plain(400, 200), focused(400, 200);
  shown.Page->Paint(plain.dc(), plain.Bounds(), 0);
  shown.Page->SetFocusedLink(0);
  shown.Page->Paint(focused.dc(), focused.Bounds(), 0);
  const RECT box = shown.Page->LinkBox(0);
  int differing = 0;
  for (int x = box.left; x < box.right; ++x) differing += plain.Pixel(x, box.top) != focused.Pixel(x, box.top);
  EXPECT_GT(differing, (box.right - box.left) / 4);
}

}  // namespace
}  // namespace pagetest
