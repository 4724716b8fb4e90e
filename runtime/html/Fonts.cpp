/*
 * Makes GDI fonts on demand and measures text from cached advance widths. Index turns a key into a
 * position that Width and the accessors take, and it stays valid because entries are only
 * appended. Neither method leaves its font selected in the caller's DC.
 */
#include "runtime/html/Fonts.h"

#include <cwchar>

namespace html {

int TFontSet::Index(HDC dc, const TFontKey& key) {
  for (size_t i = 0; i < FFonts.size(); ++i)
    if (FFonts[i].Key == key) return static_cast<int>(i);
  LOGFONTW font{};
  // A negative height asks GDI for the em height, not the cell height; a monospace key of 16 gives
  // 16 * 13 / 16 = 13 pixels.
  font.lfHeight = -(key.Mono ? key.Size * 13 / 16 : key.Size);
  font.lfWeight = key.Bold ? FW_BOLD : FW_NORMAL;
  font.lfItalic = key.Italic;
  font.lfUnderline = key.Underline;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = DEFAULT_QUALITY;
  // The family and pitch let the font mapper find a fitting face where the named one is missing.
  font.lfPitchAndFamily = key.Mono ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
  wcscpy_s(font.lfFaceName, key.Mono ? L"Courier New" : L"Tahoma");
  TEntry entry;
  entry.Key = key;
  entry.Font.reset(CreateFontIndirectW(&font));
  entry.Widths.resize(256);
  TEXTMETRICW metrics{};
  {
    TSelection selection(dc, entry.Font.get());
    GetTextMetricsW(dc, &metrics);
  }
  entry.Ascent = metrics.tmAscent;
  entry.Descent = metrics.tmDescent;
  FFonts.push_back(std::move(entry));
  return static_cast<int>(FFonts.size() - 1);
}

int TFontSet::Width(HDC dc, int font, std::wstring_view text) {
  TEntry& entry = FFonts[font];
  int width = 0;
  for (wchar_t c : text) {
    // The high byte picks the block: U+0416 reads entry 0x16 of block 4.
    std::vector<int>& block = entry.Widths[c >> 8];
    if (block.empty()) {
      block.resize(256);
      UINT first = c & 0xFF00;
      TSelection selection(dc, entry.Font.get());
      // If GDI fails, the whole block gets half the ascent.
      if (!GetCharWidth32W(dc, first, first + 255, block.data())) block.assign(256, entry.Ascent / 2);
    }
    width += block[c & 0xFF];
  }
  return width;
}

}  // namespace html
