// Owners for the GDI resources the engine touches: each gives back what it holds when it
// goes out of scope, so no path leaks a font or leaves a DC changed.
#pragma once
#include <windows.h>

#include "base/Handle.h"

namespace html {

// A font, bitmap, pen or brush made by the program: base's owner, DeleteObject frees any of them.
using ::TGdiObject;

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

// Saves a DC's whole state (clip region, colours, modes) for one scope.
class TSavedDC {
public:
  explicit TSavedDC(HDC dc) : FDC(dc), FState(SaveDC(dc)) {}
  TSavedDC(const TSavedDC&) = delete;
  TSavedDC& operator=(const TSavedDC&) = delete;
  ~TSavedDC() {
    if (FState != 0) RestoreDC(FDC, FState);
  }

private:
  HDC FDC;
  int FState;
};

}  // namespace html
