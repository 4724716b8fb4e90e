// A decoded image: premultiplied 32-bit BGRA pixels, top-down, held in a DIB section so that
// GDI can draw it as it is (AlphaBlend with per-pixel alpha). The copies scaled to the sizes it
// is drawn at are kept by TScaledCopies. Used on one thread at a time.
#pragma once
#include <windows.h>

#include <cstdint>
#include <memory>

#include "runtime/image/GdiObject.h"

namespace image {

// Bounds on what is decoded or scaled: 16 Mpx is 64 MB of pixels, as much as a 32-bit
// process showing one help page can spare.
inline constexpr int kMaxSide = 16384;
inline constexpr int64_t kMaxPixels = 16 * 1024 * 1024;

bool FitsBounds(int64_t width, int64_t height);

class TImage {
public:
  // A transparent image of that size; null when the size is outside the bounds or the system
  // has no memory for it.
  static std::unique_ptr<TImage> Create(int width, int height);
  ~TImage();
  TImage(const TImage&) = delete;
  TImage& operator=(const TImage&) = delete;

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  uint32_t* Pixels() { return FPixels; }
  const uint32_t* Pixels() const { return FPixels; }
  uint32_t Pixel(int x, int y) const { return FPixels[static_cast<size_t>(y) * FWidth + x]; }
  HBITMAP Bitmap() const { return FBitmap.get(); }

  // This image at width x height with good quality, made on first use and kept for the next
  // paints while the process's budget for such copies allows; this image itself at its own
  // size. Null when that size is outside the bounds or scaling fails. Valid until the next
  // call for another image or size.
  const TImage* ScaledTo(int width, int height) const;

private:
  TImage() = default;

  int FWidth = 0;
  int FHeight = 0;
  uint32_t* FPixels = nullptr;
  TGdiObject<HBITMAP> FBitmap;
};

// across x down copies of tile side by side, as one image; null past the bounds.
std::unique_ptr<TImage> Tiled(const TImage& tile, int across, int down);

}  // namespace image
