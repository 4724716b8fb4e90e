// The fonts a document is drawn with: made once per document with CreateFontIndirect, with
// their metrics and advance widths kept, so that layout does not ask GDI about every word.
#pragma once
#include <windows.h>
#include <string_view>
#include <vector>

#include "runtime/html/Gdi.h"

namespace html {

struct TFontKey {
  int Size = 16;  // em height in pixels
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Mono = false;  // monospace, drawn a little smaller as browsers do
  bool operator==(const TFontKey&) const = default;
};

class TFontSet {
public:
  // The font for key, made on first use.
  int Index(HDC dc, const TFontKey& key);
  HFONT Handle(int font) const { return FFonts[font].Font.get(); }
  int Ascent(int font) const { return FFonts[font].Ascent; }
  int Descent(int font) const { return FFonts[font].Descent; }
  int Size(int font) const { return FFonts[font].Key.Size; }
  int Width(HDC dc, int font, std::wstring_view text);

private:
  struct TEntry {
    TFontKey Key;
    TGdiObject<HFONT> Font;
    int Ascent = 0;
    int Descent = 0;
    std::vector<std::vector<int>> Widths;  // 256 blocks of 256 characters, read when first needed
  };
  std::vector<TEntry> FFonts;
};

}  // namespace html
