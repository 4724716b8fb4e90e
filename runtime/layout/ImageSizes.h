// Where layout learns the natural size of images (img, input type=image, list-style-image,
// content: url()) without knowing how they are fetched or decoded. The integration answers
// from what has arrived; an image not yet known answers nothing and the page is laid out again
// when it arrives.
#pragma once
#include <optional>
#include <string>

namespace dom {
class TElement;
}

namespace layout {

struct TImageSize {
  TImageSize() = default;
  TImageSize(float width, float height) : Width(width), Height(height), Ratio(height > 0 ? width / height : 0) {}
  static TImageSize Failure() {
    TImageSize failed;
    failed.Failed = true;
    return failed;
  }

  // The natural dimensions, either of which an image may lack (an SVG image with only a
  // viewBox has a ratio alone); Ratio is width over height, 0 for none.
  std::optional<float> Width, Height;
  float Ratio = 0;
  // Not found, or not an image that can be shown: the element shows its alt text instead.
  bool Failed = false;
};

// The side of the broken-image icon that an image that failed shows.
inline constexpr float kBrokenImageIcon = 16;

// The name an img or input type=image asks for its image by: its srcset, with its sizes, when
// it chooses among candidates, else its src; "" for none. The integration that fetches the
// chosen candidate answers by this name.
std::wstring ImageName(const dom::TElement& element);

class TImageSizeSource {
public:
  virtual ~TImageSizeSource() = default;
  // address as ImageName gives it or as style resolved it; nothing while unknown.
  virtual std::optional<TImageSize> SizeOf(const std::wstring& address) const = 0;
};

}  // namespace layout
