// Which image format a file holds, told by its first bytes as browsers tell it (never by its
// address or declared type), and the size its header claims, read before anything is decoded
// so that a header claiming a huge image is refused before a pixel is allocated.
#pragma once
#include <string_view>

namespace image {

enum class TImageFormat : unsigned char { Unknown, Png, Jpeg, Gif, Bmp, Ico, WebP };

struct TImageHeader {
  TImageFormat Format = TImageFormat::Unknown;
  // What the header claims, the largest of its frames or entries for GIFs and icons; 0 when the
  // header is cut short.
  long long Width = 0;
  long long Height = 0;
};

TImageHeader SniffImage(std::string_view bytes);

}  // namespace image
