// The images of one page as layout and paint ask for them: by the address the page wrote
// (src) or the one style resolved (backgrounds, list-style-image, content), decoded when their
// bytes arrive, within a budget of pixels for the whole page. UI thread only (COM initialised).
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "runtime/image/Image.h"
#include "runtime/layout/ImageSizes.h"
#include "runtime/paint/DisplayListBuilder.h"

namespace dom {
class TElement;
}

namespace page {

class TImages : public layout::TImageSizeSource, public paint::TImageSource {
public:
  // Decoded pixels one page may hold, past what one image may have: 128 MB.
  static constexpr int64_t MaxPagePixels = 32 * 1024 * 1024;

  // What an img or input type=image shows: the name its box asks by (layout::ImageName), the address to fetch (srcset's candidate for one device pixel per CSS
  // pixel, else src, resolved against base; "" for none) and the candidate's density.
  struct TSource {
    std::wstring Written, Url;
    float Density = 1;
  };
  static TSource SourceOf(const dom::TElement& element, const std::wstring& base, float viewportWidth);

  // The page's name for an image stands for the address fetched and its density.
  void Alias(const TSource& source);
  // The bytes of url arrived (null: it failed); true when it decoded to an image.
  bool Arrived(const std::wstring& url, const std::string* bytes);

  std::optional<layout::TImageSize> SizeOf(const std::wstring& address) const override;
  paint::TFetchedImage ImageOf(const std::wstring& address) const override;

private:
  struct TEntry {
    std::shared_ptr<const image::TImage> Image;  // none for an SVG image, which is sized but not drawn
    layout::TImageSize Size;
  };
  struct TAlias {
    std::wstring Url;
    float Density = 1;
  };
  const TEntry* Find(const std::wstring& address, float* density = nullptr) const;

  std::map<std::wstring, TAlias> FAliases;
  std::map<std::wstring, TEntry> FImages;
  int64_t FPixels = 0;
};

}  // namespace page
