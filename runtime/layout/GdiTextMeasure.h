// The text measure of the system: GDI fonts matched against the installed families, with the
// generic families mapped to the system's faces. Widths are the fonts' design advances scaled
// to the size, with the faces' kerning pairs applied, as browsers lay text out at fractional
// positions. Paint draws with Handle().
// One thread at a time.
#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <string>
#include <vector>

#include "runtime/layout/TextMeasure.h"
#include "runtime/style/Values.h"

namespace layout {

class TGdiTextMeasure : public TTextMeasure, public style::TFontRatios {
public:
  TGdiTextMeasure();
  ~TGdiTextMeasure() override;
  TGdiTextMeasure(const TGdiTextMeasure&) = delete;
  TGdiTextMeasure& operator=(const TGdiTextMeasure&) = delete;

  TFontId Font(const TFontRequest& request) override;
  TFontMetrics Metrics(TFontId font) override;
  float Advance(TFontId font, std::wstring_view text) override;
  void UnitAdvances(TFontId font, std::wstring_view text, std::vector<float>& advances) override;
  // ex and ch for style: of the face the style's font selects, per pixel of its size.
  float XHeight(const style::TComputedStyle& style) override;
  float ZeroAdvance(const style::TComputedStyle& style) override;

  // The face a font was matched to, and a GDI font of its size (made on first use) to draw with.
  const std::wstring& FaceName(TFontId font) const;
  HFONT Handle(TFontId font);

private:
  struct TFontDeleter {
    void operator()(HFONT font) const { DeleteObject(font); }
  };
  using TFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, TFontDeleter>;
  struct TDcDeleter {
    void operator()(HDC dc) const { DeleteDC(dc); }
  };
  // One face at one weight and slant, measured once at its design size.
  struct TFace {
    std::wstring Name;
    int Weight = 400;
    bool Italic = false;
    TFontHandle Design;  // em of kDesignEm pixels: advances read from it are design units
    float Ascent = 0, Descent = 0, LineGap = 0, XHeight = 0, Average = 0, Widest = 0;  // per pixel of em size
    std::vector<std::vector<int>> Widths;  // 256 blocks of 256 characters, read when first needed
    std::unordered_map<uint32_t, int> Kerning;  // design units, by the pair's two characters
    // By PairKey: some pair with that key is kerned. Most pairs are told apart without a
    // look-up, and pairs of Latin-1 characters have keys of their own.
    std::vector<bool> KernedKeys;
  };
  struct TFont {
    TFontRequest Request;
    size_t Face = 0;
    // Of the face at the size, worked out once: layout asks for them line by line and piece by piece.
    TFontMetrics Metrics;
    double Scale = 0;  // pixels per design unit
    TFontHandle Drawing;
  };

  std::wstring MatchFamily(const std::vector<std::wstring>& families) const;
  size_t FaceFor(const std::wstring& name, int weight, bool italic);
  int DesignWidth(TFace& face, wchar_t c) {
    const std::vector<int>& block = face.Widths[c >> 8];
    return block.empty() ? ReadWidths(face, c) : block[c & 0xFF];
  }
  int ReadWidths(TFace& face, wchar_t c);  // the block of 256 characters around c, on first use
  int KernedUnits(TFace& face, wchar_t c, wchar_t next);
  static double PixelsPerUnit(float size);  // of the design widths, at the size laid out

  std::unique_ptr<std::remove_pointer_t<HDC>, TDcDeleter> FDC;
  std::set<std::wstring> FInstalled;  // family names in lower case
  std::vector<TFace> FFaces;
  std::vector<TFont> FFonts;
};

}  // namespace layout
