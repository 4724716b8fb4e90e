// Draws a display list into a device context with GDI: the part of the page under a clip
// rectangle, scrolled by an offset. The caller double-buffers (the list paints over what is
// there). Call it on the thread that owns dc; images in the list are used on that thread.
#pragma once
#include <windows.h>

#include "runtime/paint/DisplayList.h"
#include "runtime/paint/FontHandles.h"

namespace paint {

struct TPaintTarget {
  HDC DC = nullptr;
  RECT Clip{};       // device pixels to paint; nothing outside changes
  POINT Scroll{};    // the page point shown at device (0, 0)
  SIZE Viewport{};   // the visible size, for backgrounds fixed to the viewport
  float Zoom = 1;    // device pixels per CSS pixel: an image's natural size is that much larger
};

void PaintDisplayList(const TDisplayList& list, const TFontHandles& fonts, const TPaintTarget& target);

}  // namespace paint
