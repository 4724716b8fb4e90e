// Decoding an image file held in memory with the Windows Imaging Component: PNG, JPEG, GIF (the
// first frame), BMP, ICO (its largest entry) and WebP where the system has a decoder, into
// premultiplied BGRA. The calling thread must have COM initialised.
#pragma once
#include <memory>
#include <string_view>

#include "runtime/image/Image.h"

namespace image {

enum class TDecodeStatus : unsigned char {
  Decoded,
  Unsupported,  // not an image format a browser shows, or no decoder on this system
  TooLarge,     // wider or taller than kMaxSide, or more than kMaxPixels
  Corrupt,      // cut short or damaged
};

struct TDecodeResult {
  TDecodeStatus Status = TDecodeStatus::Unsupported;
  std::unique_ptr<TImage> Image;  // set when Decoded
};

TDecodeResult DecodeImage(std::string_view bytes);

}  // namespace image
