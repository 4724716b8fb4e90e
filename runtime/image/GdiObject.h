// Owners for the GDI objects images and painting make: each frees what it holds when it goes
// out of scope (DeleteObject for bitmaps, brushes, regions; DeleteDC for memory DCs).
#pragma once
#include <windows.h>

#include <memory>
#include <type_traits>

namespace image {

struct TDeleteObject {
  void operator()(void* object) const { DeleteObject(static_cast<HGDIOBJ>(object)); }
};
struct TDeleteDC {
  void operator()(HDC dc) const { DeleteDC(dc); }
};

template <class T>
using TGdiObject = std::unique_ptr<std::remove_pointer_t<T>, TDeleteObject>;
using TMemoryDC = std::unique_ptr<std::remove_pointer_t<HDC>, TDeleteDC>;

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
