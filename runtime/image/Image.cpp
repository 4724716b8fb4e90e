/*
 * Creates the DIB section behind an image and ties the image to its scaled copies. Images are made
 * through Create, which holds them to the bounds; ScaledTo and the destructor both turn to the
 * process-wide TScaledCopies.
 */
#include "runtime/image/Image.h"

#include <algorithm>

#include "runtime/image/ScaledCopies.h"

namespace image {

// The sides are tested before the product, which therefore can't overflow. 16384 x 1024 is exactly
// kMaxPixels and passes.
bool FitsBounds(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

std::unique_ptr<TImage> TImage::Create(int width, int height) {
  if (!FitsBounds(width, height)) return nullptr;
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  std::unique_ptr<TImage> image(new TImage);
  image->FBitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!image->FBitmap || bits == nullptr) return nullptr;
  image->FWidth = width;
  image->FHeight = height;
  image->FPixels = static_cast<uint32_t*>(bits);  // a new DIB section is zero: transparent
  return image;
}

// Copies are keyed by the image's address, so one left behind could be taken for that of a later
// image at the same address.
TImage::~TImage() { TScaledCopies::Process().Forget(*this); }

const TImage* TImage::ScaledTo(int width, int height) const {
  return TScaledCopies::Process().Get(*this, width, height);
}

std::unique_ptr<TImage> Tiled(const TImage& tile, int across, int down) {
  std::unique_ptr<TImage> tiled = TImage::Create(tile.Width() * across, tile.Height() * down);
  if (!tiled) return nullptr;
  for (int y = 0; y < tiled->Height(); ++y) {
    // Tile rows repeat downwards: with a tile 3 high, row 7 copies tile row 1.
    const uint32_t* row = tile.Pixels() + static_cast<size_t>(y % tile.Height()) * tile.Width();
    uint32_t* out = tiled->Pixels() + static_cast<size_t>(y) * tiled->Width();
    for (int copy = 0; copy < across; ++copy) std::copy(row, row + tile.Width(), out + copy * tile.Width());
  }
  return tiled;
}

}  // namespace image
