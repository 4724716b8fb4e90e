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

  // The address an element shows (srcset's 1x candidate, else src), resolved against base;
  // "" when it shows none.
  static std::wstring SourceOf(const dom::TElement& element, const std::wstring& base);

  // The page wrote written where url is what is fetched for it.
  void Alias(const std::wstring& written, const std::wstring& url);
  // The bytes of url arrived (null: it failed); true when it decoded to an image.
  bool Arrived(const std::wstring& url, const std::string* bytes);

  std::optional<layout::TImageSize> SizeOf(const std::wstring& address) const override;
  paint::TFetchedImage ImageOf(const std::wstring& address) const override;

private:
  struct TEntry {
    std::shared_ptr<const image::TImage> Image;
    bool Failed = false;
  };
  const TEntry* Find(const std::wstring& address) const;

  std::map<std::wstring, std::wstring> FAliases;
  std::map<std::wstring, TEntry> FImages;
  int64_t FPixels = 0;
};

}  // namespace page
