// A page's sub-resources: linked and imported style sheets and images, fetched through the
// host's loader once each, a few at a time, redirects followed; the page laid out again with
// what arrived.
#include <wincodec.h>

#include <algorithm>
#include <string>

#include "../image/ImageTestFiles.h"
#include "PageFixture.h"

namespace pagetest {
namespace {

constexpr const wchar_t* kBase = L"http://127.0.0.1/help/";

// Gives the full address that a relative name in the test pages resolves to; the loader's files
// and its list of requests both go by it.
std::wstring At(const wchar_t* name) { return std::wstring(kBase) + name; }

// One flat colour is enough, because these tests look at the size of an image and not at its
// pixels.
std::string Png(int width, int height) {
  return image_test::Encoded(GUID_ContainerFormatPng, width, height, image_test::Filled(width, height, 0xFF336699));
}

// Addresses are compared exactly, so the result is the number of requests for that one address.
size_t Count(const std::vector<std::wstring>& asked, const std::wstring& url) {
  return static_cast<size_t>(std::count(asked.begin(), asked.end(), url));
}

TEST(PageResources, LinkedAndImportedSheetsApplyInDocumentOrder) {
  // Declared before the page that holds a pointer to it: locals are destroyed in reverse order, so
  // the loader outlives the page.
  TFakeLoader loader;
  loader.Files[At(L"first.css")] = "@import 'nested/imported.css'; #a { height: 10px } #b { height: 10px }";
  // The import is named relative to first.css, not to the page. Its rules come before those of the
  // importing sheet, so #a gets height 10 from first.css, while the width of 30 remains because
  // nothing later sets it.
  loader.Files[At(L"nested/imported.css")] = "#a { height: 99px; width: 30px } #c { height: 3px }";
  loader.Files[At(L"second.css")] = "#b { height: 20px }";
  loader.Files[L"http://elsewhere.example/outside.css"] = "#d { height: 4px }";
  loader.Files[At(L"print.css")] = "#a { height: 77px }";
  TShown shown = Show(
      "<link rel=stylesheet href=first.css><style>#b { height: 15px }</style>"
      "<link rel='Stylesheet' href='second.css'><link rel='alternate stylesheet' href=alternate.css>"
      "<link rel=stylesheet href=print.css media=print>"
      "<link rel=stylesheet href=http://elsewhere.example/outside.css>"
      "<div id=a></div><div id=b></div><div id=c></div><div id=d></div>",
      800, 600, &loader);
  EXPECT_EQ(Text(shown.Boxes[L"html/body/div[1]"].Box), "8,8 30x10") << "the import first, the sheet after it";
  // Three sheets set #b in document order, 10, then 15, then 20; the last one wins, although the
  // loader may deliver the linked sheets at any time.
  EXPECT_EQ(shown.Boxes[L"html/body/div[2]"].Box.bottom - shown.Boxes[L"html/body/div[2]"].Box.top, 20);
  EXPECT_EQ(shown.Boxes[L"html/body/div[3]"].Box.bottom - shown.Boxes[L"html/body/div[3]"].Box.top, 3);
  EXPECT_EQ(shown.Boxes[L"html/body/div[4]"].Box.bottom - shown.Boxes[L"html/body/div[4]"].Box.top, 4)
      << "an outside sheet is a sub-resource like any other";
  // An alternate sheet is not in use, so it must not even be asked for.
  EXPECT_EQ(Count(loader.Asked, At(L"alternate.css")), 0u);
  EXPECT_FALSE(shown.Page->Loading());
}

TEST(PageResources, EachAddressIsFetchedOnceAndASheetThatImportsItselfStops) {
  TFakeLoader loader;
  // The sheet imports itself directly and again through other.css. Both circles must end without a
  // second request, and the sheet's own rule must still apply, which the height of 12 shows.
  loader.Files[At(L"self.css")] = "@import 'self.css'; @import url(other.css); div { height: 12px }";
  loader.Files[At(L"other.css")] = "@import 'self.css'; p { margin: 0 }";
  loader.Files[At(L"pic.png")] = Png(4, 4);
  TShown shown = Show(
      "<link rel=stylesheet href=self.css><link rel=stylesheet href=self.css><div></div>"
      "<img src=pic.png><img src='pic.png'><p style='background: url(pic.png)'>x</p>",
      800, 600, &loader);
  EXPECT_EQ(Count(loader.Asked, At(L"self.css")), 1u);
  EXPECT_EQ(Count(loader.Asked, At(L"other.css")), 1u);
  // Two images, one of them with its address in quotes, and a background name the same file; they
  // share a single request.
  EXPECT_EQ(Count(loader.Asked, At(L"pic.png")), 1u);
  EXPECT_EQ(shown.Boxes[L"html/body/div[1]"].Box.bottom - shown.Boxes[L"html/body/div[1]"].Box.top, 12);
}

TEST(PageResources, ImagesSizeTheirBoxesWhenTheyArrive) {
  TFakeLoader loader;
  loader.Files[At(L"wide.png")] = Png(120, 30);
  // The loader answers this address with a redirect. The address in it has no host, so it must be
  // resolved before the page can reach wide.png.
  loader.Files[At(L"moved.png")] = "redirect:/help/wide.png";
  loader.Files[At(L"one.png")] = Png(40, 20);
  loader.Files[At(L"broken.png")] = "not an image";
  auto page = page::TPage::Parse(
      "<style>body{margin:0} img{display:block}</style><img src=wide.png><img src=moved.png>"
      "<img src=missing.png srcset='two.png 2x, one.png 1x'><img src=given.png width=50 height=60>"
      "<img src=broken.png><input type=image src=one.png style='display:block'>"
      "<img src='data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAIAAAA2iEnWAAAAE0lEQVR4nGP8z8DAwMDAxIBMAQAUQAEF3SN5DgAAAABJRU5ErkJggg=='>",
      L"text/html", kUrl);
  // The counter is shared with the callback that the page keeps, so it stays alive as long as
  // either of them needs it.
  auto changes = std::make_shared<int>(0);
  page->LoadResources(&loader, [changes] { ++*changes; });
  // Laid out before anything is served, so that the sizes known from the markup can be told apart
  // from those that arrive with the images.
  page->Layout(800, 600);
  auto boxes = [&] {
    std::map<std::wstring, std::string> out;
    for (const page::TElementBox& box : page->ElementBoxes()) out[box.Path] = Text(box.Box);
    return out;
  };
  EXPECT_EQ(boxes()[L"html/body/img[4]"], "0,0 50x60") << "the page gives its size before it arrives";
  loader.Serve();
  // Several files have arrived by now, yet the page reports a change just once; the next Layout
  // takes them all in.
  EXPECT_EQ(*changes, 1) << "told once until laid out again";
  page->Layout(800, 600);
  auto after = boxes();
  EXPECT_EQ(after[L"html/body/img[1]"], "0,0 120x30");
  EXPECT_EQ(after[L"html/body/img[2]"], "0,30 120x30") << "after a redirect";
  EXPECT_EQ(after[L"html/body/img[3]"], "0,60 40x20") << "srcset's 1x candidate";
  // The tops add up from the images above: 30 + 30 + 20 + 60 = 140. The fourth image never arrives
  // but keeps the 50x60 of its attributes.
  EXPECT_EQ(after[L"html/body/img[5]"], "0,140 16x16") << "not an image, no alt: the broken-image icon";
  // The image is 40x20; the input adds 4 pixels on the left and right and 3 above and below.
  EXPECT_EQ(after[L"html/body/input[1]"], "0,156 48x26") << "with the border and padding of inputs";
  EXPECT_EQ(after[L"html/body/img[6]"], "0,182 2x3") << "a data: address";
  EXPECT_EQ(Count(loader.Asked, At(L"two.png")), 0u);
  // The candidate chosen from srcset replaces src, so neither the 2x file nor the address in src
  // is asked for.
  EXPECT_EQ(Count(loader.Asked, At(L"missing.png")), 0u);
}

TEST(PageResources, SrcsetChoosesForOneDevicePixelAndSvgImagesTakeTheirRootsSize) {
  TFakeLoader loader;
  loader.Files[At(L"p10.png")] = Png(10, 10);
  loader.Files[At(L"p20.png")] = Png(20, 20);
  loader.Files[At(L"p40.png")] = Png(40, 40);
  loader.Files[At(L"logo.svg")] = "<?xml version='1.0'?>\n<svg width='16' height='16' viewBox='0 0 16 16'><path/></svg>";
  loader.Files[At(L"wide.svg")] = "<svg viewBox='0 0 200 100'/>";
  // The root has no width or height, just a ratio of 200 to 100, which the last case turns into
  // 800x400 at the full width of the line.
  struct {
    // A candidate's density divides its pixels: 20 at 1.5x gives 13. With widths, the size comes
    // from sizes and the file is the smallest that is wide enough: for 15px that is the 20w file,
    // shown at 15. The viewport is 800 wide, so max-width: 100px fails and 30px applies; without
    // sizes the image takes the whole 800. A density of 0 is invalid, which leaves src.
    const char* What;
    const char* Image;
    const char* Box;
  } cases[] = {
      {"srcset without src: its one candidate", "<img srcset=p10.png>", "0,0 10x10"},
      {"the 1x candidate of densities", "<img srcset='p10.png 2x, p20.png 1x'>", "0,0 20x20"},
      {"a 2x candidate alone shows at half its pixels", "<img srcset='p20.png 2x'>", "0,0 10x10"},
      {"the lowest density of at least 1", "<img srcset='p10.png 0.5x, p40.png 3x, p20.png 1.5x'>", "0,0 13x13"},
      {"widths for sizes: the smallest at least as wide", "<img srcset='p10.png 10w, p20.png 20w, p40.png 40w' sizes=15px>",
       "0,0 15x15"},
      {"sizes with a media condition", "<img srcset='p10.png 10w, p40.png 40w' sizes='(max-width: 100px) 5px, 30px'>",
       "0,0 30x30"},
      {"widths without sizes: the viewport's width", "<img srcset='p40.png 40w'>", "0,0 800x800"},
      {"no valid candidate: src", "<img srcset='p10.png 0x' src=p20.png>", "0,0 20x20"},
      {"an SVG image: its width and height", "<img src=logo.svg alt='python logo'>", "0,0 16x16"},
      {"an SVG image sized by the page", "<img src=logo.svg style='width:32px'>", "0,0 32x32"},
      {"an SVG image with a ratio alone: the line's width", "<img src=wide.svg>", "0,0 800x400"},
  };
  for (const auto& c : cases) {
    // Each case is a new page with the same loader, and without the body's margin the box starts
    // at 0,0.
    TShown shown = Show(std::string("<style>body{margin:0} img{display:block}</style>") + c.Image, 800, 600, &loader);
    EXPECT_EQ(Text(shown.Boxes[L"html/body/img[1]"].Box), c.Box) << c.What;
  }
}

TEST(PageResources, LinkedSheetsHoldTheFirstRenderingBackUntilTheyArriveOrFail) {
  // Run once as a normal load and once with a stop between the first layout and the answers; both
  // must end in the same page.
  for (bool stop : {false, true}) {
    TFakeLoader loader;
    loader.Files[At(L"a.css")] = "div { height: 5px }";
    auto page = page::TPage::Parse("<link rel=stylesheet href=a.css><link rel=stylesheet href=b.css media=print>"
                                   "<div></div>",
                                   L"text/html", kUrl);
    page->LoadResources(&loader, [] {});
    // While the sheet is awaited the layout returns the height of the viewport and makes no boxes,
    // so the reader does not see the page unstyled.
    EXPECT_EQ(page->Layout(800, 600), 600);
    EXPECT_FALSE(page->Rendered());
    EXPECT_TRUE(page->ElementBoxes().empty());
    if (stop) page->LoadResources(nullptr, nullptr);  // a stop: what was under way still lands
    // a.css arrives here, but the loader has no b.css. That failure must not hold the page back.
    loader.Serve();
    page->Layout(800, 600);
    EXPECT_TRUE(page->Rendered()) << "stop " << stop;
    std::map<std::wstring, RECT> boxes;
    for (const page::TElementBox& box : page->ElementBoxes()) boxes[box.Path] = box.Box;
    EXPECT_EQ(boxes[L"html/body/div[1]"].bottom - boxes[L"html/body/div[1]"].top, 5);
  }
}

TEST(PageResources, APageFetchesAFewAtATime) {
  TFakeLoader loader;
  std::string html;
  // Each image has a name of its own; the same name 40 times would be fetched once and would not
  // test the limit.
  for (int i = 0; i < 40; ++i) {
    const std::wstring name = L"i" + std::to_wstring(i) + L".png";
    loader.Files[At(name.c_str())] = Png(2, 2);
    html += "<img src=" + Narrow(name) + ">";
  }
  TShown shown = Show(html, 800, 600, &loader);
  EXPECT_EQ(loader.Asked.size(), 40u);
  // MostAtOnce is the highest number of requests open at one time. The count of 40 above shows
  // that the waiting ones were sent as others finished.
  EXPECT_LE(loader.MostAtOnce, static_cast<size_t>(page::TResources::MaxParallel));
  EXPECT_FALSE(shown.Page->Loading());
}

TEST(PageResources, APageThatGoesCancelsWhatItAskedFor) {
  TFakeLoader loader;
  loader.Files[At(L"a.css")] = "div { height: 5px }";
  {
    // The inner block ends the page's life while its request is still open and before the loader
    // serves anything.
    auto page = page::TPage::Parse("<link rel=stylesheet href=a.css>", L"text/html", kUrl);
    page->LoadResources(&loader, [] {});
    EXPECT_TRUE(page->Loading());
  }
  loader.Serve();  // nothing reports to the page that went
  // The one request was made while the page lived; serving afterwards must not lead to another.
  EXPECT_EQ(loader.Asked.size(), 1u);
}

}  // namespace
}  // namespace pagetest
