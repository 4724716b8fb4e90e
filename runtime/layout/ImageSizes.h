// Where layout learns the natural size of images (img, input type=image, list-style-image,
// content: url()) without knowing how they are fetched or decoded. The integration answers
// from what has arrived; an image not yet known answers nothing and the page is laid out again
// when it arrives.
#pragma once
#include <optional>
#include <string>

namespace layout {

struct TImageSize {
  float Width = 0;
  float Height = 0;
};

class TImageSizeSource {
public:
  virtual ~TImageSizeSource() = default;
  // address as the page wrote it (src) or as style resolved it; nothing while unknown.
  virtual std::optional<TImageSize> SizeOf(const std::wstring& address) const = 0;
};

}  // namespace layout
