// The painter's primitives drawn with real GDI into a memory bitmap, checked at the few pixels
// that show each fault: gaps in dashes, unpainted rounded corners, tiles painted once, groups
// blended as one, underlines that stop before trailing blanks.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "runtime/image/GdiObject.h"
#include "runtime/paint/Painter.h"

using paint::TDisplayList;
using style::TBorderStyle;
using style::TColor;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF, kBlack = 0;
constexpr TColor kRedColor{255, 0, 0}, kBlueColor{0, 0, 255}, kBlackColor{0, 0, 0};

// A white top-down 32-bit bitmap in a memory DC; Pixel gives 0xRRGGBB.
class TCanvasBitmap {
public:
  TCanvasBitmap(int width, int height) : FWidth(width), FHeight(height), FDC(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    FBitmap.reset(CreateDIBSection(FDC.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    FBits = static_cast<uint32_t*>(bits);
    FOld = SelectObject(FDC.get(), FBitmap.get());
    for (int i = 0; i < width * height; ++i) FBits[i] = kWhite;
  }
  ~TCanvasBitmap() { SelectObject(FDC.get(), FOld); }

  uint32_t Pixel(int x, int y) const {
    GdiFlush();
    return FBits[y * FWidth + x] & 0xFFFFFF;
  }
  int Channel(int x, int y, int shift) const { return (Pixel(x, y) >> shift) & 0xFF; }

  void Paint(const TDisplayList& list, POINT scroll = {0, 0}, RECT clip = {0, 0, 0, 0});
  void Paint(const paint::TDisplayItem& item) { Paint(TDisplayList{{item}}); }
  HDC dc() const { return FDC.get(); }

private:
  int FWidth, FHeight;
  image::TMemoryDC FDC;
  image::TGdiObject<HBITMAP> FBitmap;
  uint32_t* FBits = nullptr;
  HGDIOBJ FOld = nullptr;
};

// Font 0 is Liberation Sans at 20 px (Arial's metrics where it is missing).
class TTestFonts : public paint::TFontHandles {
public:
  TTestFonts() : FFont(CreateFontW(-20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0, L"Liberation Sans")) {}
  HFONT Handle(int) const override { return FFont.get(); }

private:
  image::TGdiObject<HFONT> FFont;
};

const TTestFonts& Fonts() {
  static TTestFonts fonts;
  return fonts;
}

void TCanvasBitmap::Paint(const TDisplayList& list, POINT scroll, RECT clip) {
  if (IsRectEmpty(&clip)) clip = {0, 0, FWidth, FHeight};
  paint::PaintDisplayList(list, Fonts(), {FDC.get(), clip, scroll, {FWidth, FHeight}});
}

paint::TBorderItem Border(paint::TRect box, float width, TBorderStyle style, TColor color) {
  paint::TBorderItem item;
  item.Box = box;
  item.Top = item.Right = item.Bottom = item.Left = {width, style, color};
  return item;
}

paint::TRadii Radii(float r) { return {{r, r}, {r, r}, {r, r}, {r, r}}; }

// Count of pixels in row y from x0 to x1 (exclusive) that are not white.
int InkInRow(const TCanvasBitmap& canvas, int y, int x0, int x1) {
  int ink = 0;
  for (int x = x0; x < x1; ++x) ink += canvas.Pixel(x, y) != kWhite;
  return ink;
}

std::shared_ptr<image::TImage> Solid(int width, int height, uint32_t argb) {
  std::shared_ptr<image::TImage> image = image::TImage::Create(width, height);
  for (int i = 0; i < width * height; ++i) image->Pixels()[i] = argb;
  return image;
}

}  // namespace

TEST(Painter, FillsWithAlphaAndRoundedCorners) {
  TCanvasBitmap canvas(100, 60);
  canvas.Paint(paint::TFillItem{{10, 10, 30, 20}, {}, kRedColor});
  EXPECT_EQ(canvas.Pixel(10, 10), kRed);
  EXPECT_EQ(canvas.Pixel(39, 29), kRed);
  EXPECT_EQ(canvas.Pixel(40, 29), kWhite);
  EXPECT_EQ(canvas.Pixel(39, 30), kWhite);

  canvas.Paint(paint::TFillItem{{50, 10, 20, 20}, {}, {0, 0, 255, 128}});
  EXPECT_NEAR(canvas.Channel(60, 20, 16), 127, 2) << "half-transparent blue over white";
  EXPECT_EQ(canvas.Channel(60, 20, 0), 255);

  canvas.Paint(paint::TFillItem{{0, 35, 40, 20}, Radii(8), kBlackColor});
  EXPECT_EQ(canvas.Pixel(0, 35), kWhite) << "the rounded corner stays unpainted";
  EXPECT_EQ(canvas.Pixel(39, 54), kWhite);
  EXPECT_EQ(canvas.Pixel(20, 35), kBlack);
  EXPECT_EQ(canvas.Pixel(0, 45), kBlack);
}

TEST(Painter, BorderStyles) {
  TCanvasBitmap canvas(300, 200);
  canvas.Paint(Border({0, 0, 120, 30}, 3, TBorderStyle::Dashed, kBlackColor));
  canvas.Paint(Border({150, 0, 120, 30}, 4, TBorderStyle::Dotted, kBlackColor));
  canvas.Paint(Border({0, 50, 120, 40}, 9, TBorderStyle::Double, kBlackColor));
  canvas.Paint(Border({150, 50, 120, 40}, 6, TBorderStyle::Inset, {160, 160, 160}));
  canvas.Paint(Border({0, 110, 120, 30}, 2, TBorderStyle::Solid, kBlackColor));

  const int dashInk = InkInRow(canvas, 1, 0, 120);
  EXPECT_GT(dashInk, 40) << "dashes drawn";
  EXPECT_LT(dashInk, 100) << "dashes have gaps";
  EXPECT_EQ(canvas.Pixel(0, 1), kBlack) << "a dash starts at the corner";
  EXPECT_EQ(canvas.Pixel(119, 1), kBlack) << "and one ends at the other";
  const int dotInk = InkInRow(canvas, 2, 150, 270);
  EXPECT_GT(dotInk, 20);
  EXPECT_LT(dotInk, 90);
  EXPECT_EQ(InkInRow(canvas, 111, 0, 120), 120) << "solid has no gaps";

  // double: two lines of a third of the width with the gap between.
  EXPECT_EQ(canvas.Pixel(60, 51), kBlack);
  EXPECT_EQ(canvas.Pixel(60, 54), kWhite);
  EXPECT_EQ(canvas.Pixel(60, 57), kBlack);
  EXPECT_EQ(canvas.Pixel(60, 59), kWhite) << "inside the border";

  // inset: the top darker than the bottom.
  EXPECT_LT(canvas.Channel(210, 52, 8), canvas.Channel(210, 87, 8));
  EXPECT_LT(canvas.Channel(152, 70, 8), canvas.Channel(267, 70, 8)) << "the left darker than the right";
}

TEST(Painter, SideColoursMeetAtMitredCorners) {
  TCanvasBitmap canvas(60, 60);
  paint::TBorderItem item = Border({0, 0, 40, 40}, 10, TBorderStyle::Solid, kRedColor);
  item.Left.Color = kBlueColor;
  canvas.Paint(item);
  EXPECT_EQ(canvas.Pixel(7, 2), kRed) << "above the corner's diagonal: the top's colour";
  EXPECT_EQ(canvas.Pixel(2, 7), kBlue) << "below it: the left's";
  EXPECT_EQ(canvas.Pixel(20, 20), kWhite);
}

TEST(Painter, RoundedBorderLeavesTheCornerOut) {
  TCanvasBitmap canvas(60, 60);
  paint::TBorderItem item = Border({0, 0, 50, 50}, 4, TBorderStyle::Solid, kBlackColor);
  item.Radii = Radii(15);
  canvas.Paint(item);
  EXPECT_EQ(canvas.Pixel(0, 0), kWhite);
  EXPECT_EQ(canvas.Pixel(2, 2), kWhite);
  EXPECT_EQ(canvas.Pixel(25, 1), kBlack);
  EXPECT_EQ(canvas.Pixel(5, 5), kBlack) << "the rounded edge passes through the corner's diagonal";
  EXPECT_EQ(canvas.Pixel(25, 25), kWhite);
}

TEST(Painter, BackgroundImagesRepeatAsTold) {
  TCanvasBitmap canvas(100, 100);
  paint::TBackgroundImageItem item;
  item.BorderBox = {0, 0, 100, 40};
  item.Image = Solid(10, 10, 0xFFFF0000);
  item.Layer.Repeat = style::TBackgroundRepeat::NoRepeat;
  canvas.Paint(item);
  EXPECT_EQ(canvas.Pixel(5, 5), kRed);
  EXPECT_EQ(canvas.Pixel(15, 5), kWhite) << "no-repeat paints once";
  EXPECT_EQ(canvas.Pixel(5, 15), kWhite);

  item.BorderBox = {0, 50, 100, 40};
  item.Layer.Repeat = style::TBackgroundRepeat::RepeatX;
  item.Layer.Y = style::TLength::Percentage(50);
  canvas.Paint(item);
  EXPECT_EQ(canvas.Pixel(95, 70), kRed) << "repeat-x reaches the far side";
  EXPECT_EQ(canvas.Pixel(50, 60), kWhite) << "once down, in the middle";
  EXPECT_EQ(canvas.Pixel(50, 85), kWhite);
}

TEST(Painter, TinyTilesCoverTheAreaInStep) {
  // A 1 x 2 tile of red over blue, repeated over 150 x 99: drawn in blocks, it must still
  // alternate row by row to the area's last pixel and stop there.
  TCanvasBitmap canvas(200, 120);
  std::shared_ptr<image::TImage> stripe = image::TImage::Create(1, 2);
  stripe->Pixels()[0] = 0xFFFF0000;
  stripe->Pixels()[1] = 0xFF0000FF;
  paint::TBackgroundImageItem item;
  item.BorderBox = {10, 10, 150, 99};
  item.Image = stripe;
  canvas.Paint(item);
  for (int y : {10, 11, 74, 75, 107, 108})
    for (int x : {10, 80, 159}) EXPECT_EQ(canvas.Pixel(x, y), y % 2 == 0 ? kRed : kBlue) << x << "," << y;
  EXPECT_EQ(canvas.Pixel(160, 50), kWhite);
  EXPECT_EQ(canvas.Pixel(50, 109), kWhite);
  EXPECT_EQ(canvas.Pixel(9, 50), kWhite);
}

TEST(Painter, BackgroundIsClippedToTheRoundedBox) {
  TCanvasBitmap canvas(60, 60);
  paint::TBackgroundImageItem item;
  item.BorderBox = {0, 0, 50, 50};
  item.Radii = Radii(20);
  item.Image = Solid(5, 5, 0xFF0000FF);
  canvas.Paint(item);
  EXPECT_EQ(canvas.Pixel(1, 1), kWhite);
  EXPECT_EQ(canvas.Pixel(25, 25), kBlue);
  EXPECT_EQ(canvas.Pixel(55, 25), kWhite) << "the area ends at the box";
}

TEST(Painter, ImagesScaleAndClip) {
  TCanvasBitmap canvas(60, 60);
  // A 2 x 1 image of red and blue, half transparent on the right, drawn 40 x 20.
  std::shared_ptr<image::TImage> pair = image::TImage::Create(2, 1);
  pair->Pixels()[0] = 0xFFFF0000;
  pair->Pixels()[1] = 0x80000080;
  TDisplayList list{{paint::TPushClipItem{{0, 0, 30, 60}, {}}, paint::TImageItem{{0, 0, 40, 20}, pair},
                     paint::TPopClipItem{}, paint::TImageItem{{0, 30, 40, 20}, pair}}};
  canvas.Paint(list);
  EXPECT_EQ(canvas.Pixel(2, 10), kRed);
  EXPECT_EQ(canvas.Pixel(35, 10), kWhite) << "clipped";
  EXPECT_EQ(canvas.Pixel(38, 40) & 0xFF, 255u) << "blue over white";
  EXPECT_NEAR(canvas.Channel(38, 40, 16), 127, 3) << "at half its alpha";
  EXPECT_NE(canvas.Pixel(28, 10), kWhite) << "inside the clip";
}

TEST(Painter, OpacityGroupBlendsAsOne) {
  TCanvasBitmap canvas(60, 40);
  // Red, and blue over part of it, in one group at half opacity: where they overlap only the
  // blue shows through, as in browsers; painted each at half opacity, purple would.
  TDisplayList list{{paint::TPushOpacityItem{0.5f, {0, 0, 60, 40}}, paint::TFillItem{{0, 0, 40, 40}, {}, kRedColor},
                     paint::TFillItem{{20, 0, 40, 40}, {}, kBlueColor}, paint::TPopOpacityItem{}}};
  canvas.Paint(list);
  EXPECT_NEAR(canvas.Channel(10, 10, 16), 255, 1);
  EXPECT_NEAR(canvas.Channel(10, 10, 8), 128, 2);
  EXPECT_NEAR(canvas.Channel(30, 10, 16), 128, 2) << "no red under the blue";
  EXPECT_NEAR(canvas.Channel(30, 10, 0), 255, 1);
  // Nested groups and an empty one leave the rest alone.
  TCanvasBitmap nested(20, 20);
  nested.Paint(TDisplayList{{paint::TPushOpacityItem{0.5f, {0, 0, 20, 20}}, paint::TPushOpacityItem{0.5f, {0, 0, 10, 20}},
                             paint::TFillItem{{0, 0, 20, 20}, {}, kBlackColor}, paint::TPopOpacityItem{},
                             paint::TPushOpacityItem{0, {10, 0, 10, 20}}, paint::TFillItem{{0, 0, 20, 20}, {}, kRedColor},
                             paint::TPopOpacityItem{}, paint::TPopOpacityItem{}}});
  EXPECT_NEAR(nested.Channel(5, 5, 8), 191, 3) << "a quarter black";
  EXPECT_EQ(nested.Pixel(15, 5), kWhite);
}

TEST(Painter, ScrollOffsetAndClipRectangle) {
  TCanvasBitmap canvas(50, 50);
  TDisplayList list{{paint::TFillItem{{0, 100, 50, 50}, {}, kRedColor}}};
  canvas.Paint(list, {0, 90}, {0, 0, 50, 30});
  EXPECT_EQ(canvas.Pixel(10, 9), kWhite);
  EXPECT_EQ(canvas.Pixel(10, 10), kRed) << "page y 100 at device y 10";
  EXPECT_EQ(canvas.Pixel(10, 29), kRed);
  EXPECT_EQ(canvas.Pixel(10, 30), kWhite) << "outside the clip rectangle";
}

TEST(Painter, WhatReachesIntoThePaintedPartIsPainted) {
  // Items wholly outside the clip are passed over; those with any part inside are not: a fill
  // one pixel in, text whose baseline is below the clip but whose glyphs rise into it.
  TCanvasBitmap canvas(200, 50);
  paint::TTextItem text;
  text.X = 10;
  text.Baseline = 50 + 8;
  text.Text = L"HHHH";
  text.Color = kBlackColor;
  canvas.Paint(TDisplayList{{paint::TFillItem{{150, -20, 10, 21}, {}, kRedColor}, text}}, {0, 0}, {0, 0, 200, 50});
  EXPECT_EQ(canvas.Pixel(155, 0), kRed);
  EXPECT_GT(InkInRow(canvas, 49, 10, 100), 0);
  TCanvasBitmap scrolled(200, 50);
  scrolled.Paint(TDisplayList{{text}}, {0, 12});
  EXPECT_GT(InkInRow(scrolled, 40, 10, 100), 0) << "scrolled into view";
}

TEST(Painter, UnderlineStopsBeforeTrailingBlanks) {
  TCanvasBitmap canvas(200, 50);
  paint::TTextItem text;
  text.X = 10;
  text.Baseline = 30;
  text.Text = L"ab   ";
  text.Color = kBlackColor;
  text.Decorations = {{static_cast<unsigned char>(style::Underline | style::LineThrough), kRedColor}};
  canvas.Paint(text);
  SIZE ab{};
  {
    image::TSelection font(canvas.dc(), Fonts().Handle(0));
    GetTextExtentPoint32W(canvas.dc(), L"ab", 2, &ab);
  }
  // Below the baseline "ab" has no ink of its own: what is there is the underline.
  int underlineRow = -1;
  for (int y = 30; y < 36 && underlineRow < 0; ++y)
    if (canvas.Pixel(12, y) == kRed) underlineRow = y;
  ASSERT_GE(underlineRow, 0) << "an underline under the text";
  EXPECT_EQ(canvas.Pixel(10 + ab.cx - 1, underlineRow), kRed);
  EXPECT_EQ(InkInRow(canvas, underlineRow, 10 + ab.cx + 1, 200), 0) << "none under the blanks";
  EXPECT_GT(InkInRow(canvas, 24, 10, 10 + ab.cx), 0) << "the text itself";

  // Spaced out by layout (letter-spacing): the underline follows the given advances.
  TCanvasBitmap spaced(200, 50);
  text.Advances = {30, 30, 30, 30, 30};
  text.Decorations = {{style::Underline, kRedColor}};
  spaced.Paint(text);
  EXPECT_EQ(spaced.Pixel(69, underlineRow), kRed);
  EXPECT_EQ(InkInRow(spaced, underlineRow, 71, 200), 0);
}

TEST(Painter, TranslucentTextBlends) {
  // Black text at 40% alpha: its darkest pixel is no darker than 60% white, and it has some.
  TCanvasBitmap canvas(200, 50);
  paint::TTextItem text;
  text.X = 10;
  text.Baseline = 30;
  text.Text = L"HHHH";
  text.Color = {0, 0, 0, 102};
  text.Decorations = {{style::Underline, {255, 255, 255}}};  // and its glyphs are not cut off where the underline ends
  canvas.Paint(text);
  int darkest = 255;
  for (int y = 5; y < 40; ++y)
    for (int x = 5; x < 100; ++x) darkest = std::min(darkest, canvas.Channel(x, y, 8));
  EXPECT_NEAR(darkest, 153, 6);
  SIZE hhhh{};
  {
    image::TSelection font(canvas.dc(), Fonts().Handle(0));
    GetTextExtentPoint32W(canvas.dc(), L"HHHH", 4, &hhhh);
  }
  EXPECT_GT(InkInRow(canvas, 22, 10 + hhhh.cx - 4, 10 + hhhh.cx), 0) << "the last H is drawn";
}

TEST(Painter, OutlineGoesOutsideTheBorderBox) {
  TCanvasBitmap canvas(60, 60);
  canvas.Paint(paint::OutlineItem({20, 20, 20, 20}, {2, TBorderStyle::Solid, kBlueColor}, 3));
  EXPECT_EQ(canvas.Pixel(15, 30), kBlue);
  EXPECT_EQ(canvas.Pixel(16, 30), kBlue);
  EXPECT_EQ(canvas.Pixel(17, 30), kWhite) << "the offset between outline and box";
  EXPECT_EQ(canvas.Pixel(20, 30), kWhite);
  EXPECT_EQ(canvas.Pixel(44, 30), kBlue);
}

// A box at (20, 20) 20 x 20 with its shadows: outer ones only outside it, moved by their
// offsets and grown by their spread; a blur fades from the shadow's colour to nothing across
// its edge; inset ones only inside the padding box, along the edges they fall from.
TEST(Painter, ShadowsFallOutsideOrInsideTheBox) {
  auto shadow = [](float x, float y, float blur, float spread, bool inset) {
    return paint::TShadowItem{{20, 20, 20, 20}, {}, {2, 2, 2, 2}, {x, y, blur, spread, kBlackColor, inset}};
  };
  {
    TCanvasBitmap canvas(80, 80);
    canvas.Paint(shadow(5, 5, 0, 2, false));
    EXPECT_EQ(canvas.Pixel(30, 30), kWhite) << "not under the box";
    EXPECT_EQ(canvas.Pixel(45, 45), kBlack) << "moved by its offsets, grown by its spread";
    EXPECT_EQ(canvas.Pixel(46, 30), kBlack);
    EXPECT_EQ(canvas.Pixel(47, 30), kWhite);
    EXPECT_EQ(canvas.Pixel(30, 46), kBlack);
    EXPECT_EQ(canvas.Pixel(18, 30), kWhite) << "the offset leaves the left side bare";
  }
  {
    TCanvasBitmap canvas(80, 80);
    canvas.Paint(shadow(0, 0, 8, 0, false));
    const int edge = canvas.Channel(30, 19, 16), out = canvas.Channel(30, 14, 16), beyond = canvas.Channel(30, 4, 16);
    EXPECT_LT(edge, 200) << "dark at the box's edge";
    EXPECT_GT(edge, 40) << "but already blurred";
    EXPECT_GT(out, edge) << "fading outwards";
    EXPECT_EQ(beyond, 255) << "gone beyond the blur";
  }
  {
    TCanvasBitmap canvas(80, 80);
    canvas.Paint(shadow(4, 4, 0, 0, true));
    EXPECT_EQ(canvas.Pixel(23, 30), kBlack) << "inside along the left, where the shadow falls from";
    EXPECT_EQ(canvas.Pixel(30, 30), kWhite) << "not in the middle";
    EXPECT_EQ(canvas.Pixel(36, 30), kWhite) << "nor along the right";
    EXPECT_EQ(canvas.Pixel(20, 30), kWhite) << "nor on the border";
    EXPECT_EQ(canvas.Pixel(15, 30), kWhite) << "nor outside";
  }
}

TEST(Painter, HostileGeometryStaysBounded) {
  // Sizes and places no layout should hand over, and pops without pushes: painted without
  // hanging or crashing, and what is sane on the list still paints.
  const float huge = 1e30f, nan = std::nanf("");
  TCanvasBitmap canvas(40, 40);
  paint::TBackgroundImageItem tiles;
  tiles.BorderBox = {-huge, -huge, 2 * huge, 2 * huge};
  tiles.Image = Solid(1, 1, 0xFF00FF00);
  tiles.Layer.Size.Width = style::TLength::Pixels(1.5f);  // not whole pixels: no blocks
  paint::TBackgroundImageItem distant = tiles;
  distant.BorderBox = {huge, huge, 100, 100};
  distant.Layer.Repeat = style::TBackgroundRepeat::Round;
  TDisplayList list{{
      paint::TPopClipItem{}, paint::TPopOpacityItem{},
      paint::TFillItem{{nan, nan, nan, nan}, Radii(nan), kRedColor},
      paint::TFillItem{{0, 0, huge, -huge}, Radii(huge), kRedColor},
      Border({-huge, 0, 2 * huge, 1e7f}, 1, TBorderStyle::Dotted, kBlackColor),
      Border({0, 0, 1e9f, 1e9f}, 1e9f, TBorderStyle::Double, kBlackColor),
      paint::TPushOpacityItem{0.5f, {-huge, -huge, 2 * huge, 2 * huge}},
      paint::TImageItem{{0, 0, 1e9f, 1e9f}, Solid(2, 2, 0xFF0000FF)},
      paint::TPopOpacityItem{},
      tiles, distant,
      paint::TPushClipItem{{nan, 0, 10, 10}, {}}, paint::TPopClipItem{}, paint::TPopClipItem{},
      paint::TFillItem{{30, 30, 5, 5}, {}, kRedColor},
  }};
  canvas.Paint(list);
  EXPECT_EQ(canvas.Pixel(32, 32), kRed);
}
