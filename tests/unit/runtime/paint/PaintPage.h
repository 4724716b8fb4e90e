// A page taken from HTML and CSS text through parsing, style, layout (with the system's text
// measure) and the display-list builder, with images the test hands in by address, and the
// list written out as short words ("fill #rrggbb", "text:abc", "clip", "/clip") so that tests
// can read the paint order.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dom/Node.h"
#include "runtime/layout/GdiTextMeasure.h"
#include "runtime/layout/Layout.h"
#include "runtime/paint/DisplayListBuilder.h"
#include "runtime/paint/GdiFontHandles.h"
#include "runtime/style/StyleEngine.h"

class TPageImages : public layout::TImageSizeSource, public paint::TImageSource {
public:
  // A solid image of that size and colour (0xAARRGGBB, premultiplied) at address.
  void Add(const std::wstring& address, int width, int height, uint32_t pixel);
  void Fail(const std::wstring& address) { FImages[address] = {nullptr, true}; }

  std::optional<layout::TImageSize> SizeOf(const std::wstring& address) const override;
  paint::TFetchedImage ImageOf(const std::wstring& address) const override;

private:
  std::map<std::wstring, paint::TFetchedImage> FImages;
};

class TPaintPage {
public:
  TPaintPage(std::wstring_view html, std::wstring_view css = L"", float width = 800, float height = 600);

  // Lays the page out the first time; builds the list as the page is now laid out and scrolled.
  const paint::TDisplayList& Build();
  // The list in words, one an item.
  std::vector<std::string> Words();
  // Where the first word that starts with prefix is; -1 when none does.
  int Find(std::string_view prefix);
  dom::TElement& Element(std::wstring_view selector) const;
  // The first box of an element.
  layout::TBox& Box(std::wstring_view selector) const;

  std::unique_ptr<dom::TDocument> Document;
  style::TStyleEngine Styles;
  layout::TGdiTextMeasure Measure;
  paint::TGdiFontHandles Fonts{Measure};
  TPageImages Images;
  layout::TLayoutTree Tree;
  paint::TDisplayList List;

private:
  float FWidth, FHeight;
  bool FLaidOut = false;
};
