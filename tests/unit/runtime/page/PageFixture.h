// Pages for the tests: parsed, given a loader that serves files from memory when the test
// says so, laid out, and their element boxes keyed by path.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>

#include "base/Handle.h"
#include "runtime/page/Page.h"

namespace pagetest {

// Serves Files by address; a file whose text starts with "redirect:" answers with a redirect
// to the rest. Nothing is answered before Serve.
class TFakeLoader : public page::TResourceLoader {
public:
  std::map<std::wstring, std::string> Files;
  std::vector<std::wstring> Asked;
  size_t MostAtOnce = 0;

  std::unique_ptr<page::TRequest> Load(const std::wstring& url, std::function<void(page::TFetched&)> done) override;
  // Answers what is asked, and what that leads to, until nothing is left.
  void Serve();

private:
  struct TLoad {
    std::wstring Url;
    std::function<void(page::TFetched&)> Done;
    std::shared_ptr<bool> Live;
  };
  size_t LiveCount() const;
  std::deque<TLoad> FLoads;
};

struct TShown {
  std::unique_ptr<page::TPage> Page;
  std::map<std::wstring, page::TElementBox> Boxes;
  int Height = 0;
  std::shared_ptr<int> Changes = std::make_shared<int>(0);  // how often the page said it changed
};

constexpr const wchar_t* kUrl = L"http://127.0.0.1/help/page.htm";

// Parses html at kUrl, serves its resources from loader (when given), lays it out.
TShown Show(std::string_view html, int width = 800, int height = 600, TFakeLoader* loader = nullptr);
// Lays the page out again and reads its boxes.
void Relayout(TShown& shown, int width = 800, int height = 600);

// What a page paints, read back pixel by pixel.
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

std::string Narrow(const std::wstring& text);
// "x,y wxh" of a box.
std::string Text(const RECT& r);

}  // namespace pagetest
