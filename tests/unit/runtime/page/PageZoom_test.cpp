// A zoomed page is laid out anew, not scaled: every length, font and image that many times
// larger in a viewport that many times smaller in CSS pixels, so that its text wraps anew,
// its media queries see the narrower viewport, and its percentages and viewport units still
// fill the window.
#include <wincodec.h>

#include <string>

#include "PageFixture.h"
#include "tests/unit/runtime/image/ImageTestFiles.h"

namespace pagetest {
namespace {

std::string Words(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) out += "word" + std::to_string(i) + " ";
  return out;
}

const std::string kPage =
    "<style>body { margin: 0; font: 16px 'Liberation Serif' } p { margin: 0; line-height: 20px }"
    " #fixed { width: 200px; height: 10px; border: 1px solid } #em { width: 10em; height: 1rem }"
    " #half { width: 50%; height: 5vw } #wide { height: 1px }"
    " @media (max-width: 600px) { #wide { height: 7px } } @media (min-resolution: 2dppx) { #wide { width: 9px } }"
    "</style><p id=text>" + Words(60) + "</p><div id=fixed></div><div id=em></div><div id=half></div>"
    "<div id=wide></div><img id=picture src=picture.png>";

struct TZoomed {
  RECT Text, Fixed, Em, Half, Wide, Picture;
};

TZoomed ShowAt(float zoom) {
  TFakeLoader loader;
  loader.Files[L"http://127.0.0.1/help/picture.png"] =
      image_test::Encoded(GUID_ContainerFormatPng, 20, 10, image_test::Filled(20, 10, 0xFF336699));
  TShown shown = Show(kPage, 800, 600, &loader);
  shown.Page->SetZoom(zoom);
  Relayout(shown);
  auto box = [&](const wchar_t* path) { return shown.Boxes.at(path).Box; };
  return {box(L"html/body/p[1]"), box(L"html/body/div[1]"), box(L"html/body/div[2]"), box(L"html/body/div[3]"),
          box(L"html/body/div[4]"), box(L"html/body/img[1]")};
}

LONG Width(const RECT& r) { return r.right - r.left; }
LONG Height(const RECT& r) { return r.bottom - r.top; }

TEST(PageZoom, LengthsFontsAndImagesGrowWithTheZoomWhileTheWindowStaysAsWide) {
  const struct {
    float Zoom;
    LONG Fixed;          // 200px and its 1px borders, whole device pixels of at least one
    LONG Em, RemHeight;  // 10em and 1rem of the initial 16px
    LONG WideHeight;     // 1px, or 7px where max-width: 600px holds: once the CSS viewport is that narrow
    LONG WideWidth;      // the 2dppx query holds from 200 %
    LONG Picture;        // a 20x10 image's width
  } cases[] = {
      {1.0f, 202, 160, 16, 1, 800, 20},
      {1.5f, 302, 240, 24, 11, 800, 30},
      {0.5f, 102, 80, 8, 1, 800, 10},
      {2.0f, 404, 320, 32, 14, 18, 40},
  };
  for (const auto& c : cases) {
    const TZoomed page = ShowAt(c.Zoom);
    EXPECT_EQ(Width(page.Fixed), c.Fixed) << c.Zoom;
    EXPECT_EQ(Width(page.Em), c.Em) << c.Zoom;
    EXPECT_EQ(Height(page.Em), c.RemHeight) << c.Zoom;
    EXPECT_EQ(Height(page.Wide), c.WideHeight) << c.Zoom;
    EXPECT_EQ(Width(page.Wide), c.WideWidth) << c.Zoom;
    EXPECT_EQ(Width(page.Picture), c.Picture) << c.Zoom;
    EXPECT_EQ(Height(page.Picture), c.Picture / 2) << c.Zoom;
    // A percentage and a viewport unit are of the window, whatever the zoom.
    EXPECT_EQ(Width(page.Half), 400) << c.Zoom;
    EXPECT_EQ(Height(page.Half), 40) << c.Zoom;
  }
}

TEST(PageZoom, TextWrapsAnewRatherThanScaling) {
  // A paragraph as wide as the window, its lines 20 CSS pixels apart: a scaled picture would
  // keep its number of lines; laid out anew, larger words fill more lines of the same window.
  const auto lines = [](float zoom) {
    const TZoomed page = ShowAt(zoom);
    EXPECT_EQ(Width(page.Text), 800) << zoom;
    return Height(page.Text) / (20 * zoom);
  };
  const float normal = lines(1), larger = lines(1.5f), smaller = lines(0.5f);
  EXPECT_GT(normal, 2);
  EXPECT_GT(larger, normal + 1);
  EXPECT_LT(smaller, normal - 1);
  EXPECT_NEAR(larger / normal, 1.5, 0.3);
}

TEST(PageZoom, WhatLayoutSizesInCssPixelsItselfIsZoomedToo) {
  const struct {
    const char* Html;
    const wchar_t* Path;
    const char* Box;  // at 150 %
  } cases[] = {
      {"<frameset cols='230,*'><frame><frame></frameset>", L"html/frameset[1]/frame[1]", "0,0 345x600"},
      {"<frameset cols='230,*'><frame><frame></frameset>", L"html/frameset[1]/frame[2]", "354,0 446x600"},  // 9px between
      {"<body style='margin:0'><iframe style='border:0'></iframe>", L"html/body/iframe[1]", "0,0 450x225"},
      {"<body style='margin:0'><input type=checkbox style='display:block;margin:0'>", L"html/body/input[1]", "0,0 20x20"},
  };
  for (const auto& c : cases) {
    TShown shown = Show(c.Html);
    shown.Page->SetZoom(1.5f);
    Relayout(shown);
    EXPECT_EQ(Text(shown.Boxes.at(c.Path).Box), c.Box) << c.Html;
  }
}

}  // namespace
}  // namespace pagetest
