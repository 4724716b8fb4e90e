// The device context a display list is painted into, with what GDI lacks on its own: page to
// device coordinates, a stack of clip regions, fills with alpha, images drawn with their alpha,
// and opacity groups painted offscreen and blended back.
#pragma once
#include <windows.h>

#include <memory>
#include <vector>

#include "runtime/image/GdiObject.h"
#include "runtime/image/Image.h"
#include "runtime/paint/DisplayList.h"
#include "runtime/paint/Shapes.h"

namespace paint {

class TCanvas {
public:
  // Paints into dc only inside clip (device pixels); page point (x, y) is at (x, y) - scroll.
  TCanvas(HDC dc, const RECT& clip, POINT scroll);
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  ~TCanvas();  // blends groups still open and puts dc's clip back

  HDC DC() const { return FLayers.back().DC; }
  // Page point (x, y) is at (x, y) - scroll from here on; what was painted and clipped stays.
  void SetScroll(POINT scroll) { FScroll = scroll; }
  // A page rectangle in the current layer's pixels, its edges rounded to whole pixels.
  TRect ToDevice(const TRect& page) const;
  float DeviceX(float pageX) const { return pageX - static_cast<float>(FScroll.x + FLayers.back().Origin.x); }
  float DeviceY(float pageY) const { return pageY - static_cast<float>(FScroll.y + FLayers.back().Origin.y); }
  // What can still be painted, in the current layer's pixels.
  RECT VisibleBox() const;

  void Fill(HRGN shape, style::TColor color);
  void Fill(const TRect& device, style::TColor color);
  // image scaled to dest with good quality, blended by its alpha.
  void DrawImage(const image::TImage& image, const RECT& dest);

  void PushClip(HRGN shape);
  void PopClip();
  // bounds in the current layer's pixels.
  void PushGroup(const TRect& bounds, float opacity);
  void PopGroup();

private:
  struct TLayer {
    HDC DC = nullptr;
    POINT Origin{};  // where the layer's pixel (0, 0) is in the target's pixels
    std::unique_ptr<image::TImage> Pixels;  // a group's offscreen bitmap
    image::TMemoryDC Memory;
    HGDIOBJ Previous = nullptr;
    BYTE Alpha = 255;
    std::vector<TRegion> Clips;  // the innermost last; the first is the layer's whole area
    size_t ClipsOfList = 0;       // clips pushed by the list while this layer is on top
  };

  void SelectClip();
  void Blend(HDC source, const RECT& to, int sourceWidth, int sourceHeight, BLENDFUNCTION blend);

  POINT FScroll;
  std::vector<TLayer> FLayers;
  std::unique_ptr<image::TImage> FDot;  // one pixel, stretched for fills with alpha
  image::TMemoryDC FSource;            // images are selected into it to be drawn
};

}  // namespace paint
