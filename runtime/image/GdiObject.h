// The GDI owners images and painting use (DeleteObject for bitmaps, brushes and regions,
// DeleteDC for memory DCs), and a selection of an object into a DC for one scope.
#pragma once
#include <windows.h>

#include "base/Handle.h"

namespace image {

using ::TGdiObject;
using TMemoryDC = TOwner<HDC, DeleteDC>;

// Selects an object into a DC for one scope and puts the previous one back.
class TSelection {
public:
  TSelection(HDC dc, HGDIOBJ object) : FDC(dc), FOld(SelectObject(dc, object)) {}
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;
  ~TSelection() {
    if (FOld != nullptr && FOld != HGDI_ERROR) SelectObject(FDC, FOld);
  }

private:
  HDC FDC;
  HGDIOBJ FOld;
};

}  // namespace image
