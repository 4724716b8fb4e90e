/*
 * Matches font requests to installed GDI faces and measures text in whole design units, scaled to
 * pixels only at the end. The constructor gathers the installed names; Font then picks a family,
 * has the face measured once at a large fixed size, and stores the scale and metrics for the
 * requested size. Advance and UnitAdvances work from those stored results, reading character
 * widths in blocks as they are needed. Font ids and face numbers are indexes into vectors that
 * only grow, so they stay valid, while references into those vectors do not survive an insertion.
 * Measuring goes through one shared memory DC, into which a face is selected just for the scope
 * that reads from it.
 */
#include "runtime/layout/GdiTextMeasure.h"

#include <cmath>
#include <cwchar>
#include <cwctype>

#include "runtime/layout/Box.h"

namespace layout {

namespace {

// At this em height in pixels, GDI's integer results are fractions of an em: a width of 1024 is
// half an em at whatever size is laid out.
constexpr int kDesignEm = 2048;

// A pair's place among the kerned keys: the two characters themselves when both are Latin-1.
size_t PairKey(wchar_t first, wchar_t second) { return ((static_cast<size_t>(first) << 8) ^ second) & 0xFFFF; }

// Names are lowered both when they enter the installed set and when they are looked up, which
// makes matching ignore case.
std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) c = static_cast<wchar_t>(std::towlower(c));
  return text;
}

// Returning nonzero keeps the enumeration going; a family reported more than once collapses in the
// set.
int CALLBACK AddFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM set) {
  reinterpret_cast<std::set<std::wstring>*>(set)->insert(Lower(font->lfFaceName));
  return 1;
}

// Selects a font into a DC for one scope.
class TSelected {
public:
  TSelected(HDC dc, HGDIOBJ object) : FDC(dc), FOld(SelectObject(dc, object)) {}
  TSelected(const TSelected&) = delete;
  TSelected& operator=(const TSelected&) = delete;
  // The previous object goes back so that the DC does not hold on to a font that may later be
  // deleted.
  ~TSelected() { SelectObject(FDC, FOld); }

private:
  HDC FDC;
  HGDIOBJ FOld;
};

HFONT MakeFont(const std::wstring& name, int height, int weight, bool italic) {
  LOGFONTW font{};
  // A negative height asks GDI for that em height; a positive one would mean the cell height,
  // internal leading included.
  font.lfHeight = -height;
  font.lfWeight = weight;
  font.lfItalic = italic;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_TT_PRECIS;
  font.lfQuality = ANTIALIASED_QUALITY;
  // Names too long for the fixed array are cut short rather than treated as an error.
  wcsncpy_s(font.lfFaceName, name.c_str(), _TRUNCATE);
  return CreateFontIndirectW(&font);
}

struct TKeyCloser {
  void operator()(HKEY key) const { RegCloseKey(key); }
};

// Names the system's font substitutes table maps to an installed face ("Arial" where only a
// metric-compatible face is installed) count as installed.
void AddSubstitutes(std::set<std::wstring>& names) {
  HKEY opened = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\FontSubstitutes", 0,
                    KEY_READ, &opened) != ERROR_SUCCESS)
    return;
  std::unique_ptr<std::remove_pointer_t<HKEY>, TKeyCloser> key(opened);
  wchar_t name[256];
  for (DWORD i = 0;; ++i) {
    // RegEnumValueW overwrites length with the length of the name it found, so the buffer's
    // capacity is set anew each round.
    DWORD length = 256;
    if (RegEnumValueW(key.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    std::wstring entry = Lower(std::wstring(name, length));
    names.insert(entry.substr(0, entry.find(L',')));  // "Arial,0" names a character set too
  }
}

}  // namespace

TGdiTextMeasure::TGdiTextMeasure() : FDC(CreateCompatibleDC(nullptr)) {
  LOGFONTW any{};
  any.lfCharSet = DEFAULT_CHARSET;
  EnumFontFamiliesExW(FDC.get(), &any, AddFamily, reinterpret_cast<LPARAM>(&FInstalled), 0);
  AddSubstitutes(FInstalled);
}

TGdiTextMeasure::~TGdiTextMeasure() = default;

// The first family that is generic or installed wins. An installed one is returned in the
// request's own spelling, and since FaceFor compares names exactly, "arial" and "Arial" become
// separate faces.
std::wstring TGdiTextMeasure::MatchFamily(const std::vector<std::wstring>& families) const {
  for (const std::wstring& family : families) {
    std::wstring name = Lower(family);
    if (name == L"serif") return L"Times New Roman";
    if (name == L"sans-serif") return L"Arial";
    if (name == L"monospace") return L"Courier New";
    if (name == L"system-ui") return FInstalled.count(L"segoe ui") ? L"Segoe UI" : L"Tahoma";
    if (FInstalled.count(name)) return family;
  }
  return L"Times New Roman";  // the browsers' default standard font
}

// Returns an index, not a reference, because adding a face may move the others.
size_t TGdiTextMeasure::FaceFor(const std::wstring& name, int weight, bool italic) {
  for (size_t i = 0; i < FFaces.size(); ++i)
    if (FFaces[i].Weight == weight && FFaces[i].Italic == italic && FFaces[i].Name == name) return i;
  TFace face;
  face.Name = name;
  face.Weight = weight;
  face.Italic = italic;
  face.Design.reset(MakeFont(name, kDesignEm, weight, italic));
  // The 256 blocks start empty, which is how DesignWidth knows that one has not been read yet.
  face.Widths.resize(256);
  TSelected selected(FDC.get(), face.Design.get());
  TEXTMETRICW metrics{};
  if (GetTextMetricsW(FDC.get(), &metrics)) {
    face.Ascent = static_cast<float>(metrics.tmAscent) / kDesignEm;
    face.Descent = static_cast<float>(metrics.tmDescent) / kDesignEm;
    face.LineGap = static_cast<float>(metrics.tmExternalLeading) / kDesignEm;
    face.Average = static_cast<float>(metrics.tmAveCharWidth) / kDesignEm;
    face.Widest = static_cast<float>(metrics.tmMaxCharWidth) / kDesignEm;
  }
  OUTLINETEXTMETRICW outline{};
  outline.otmSize = sizeof(outline);
  if (GetOutlineTextMetricsW(FDC.get(), sizeof(outline), &outline) && outline.otmsXHeight > 0)
    face.XHeight = static_cast<float>(outline.otmsXHeight) / kDesignEm;
  else
    face.XHeight = face.Ascent / 2;
  // Browsers kern by default; the pairs come from the face's kerning table.
  if (DWORD count = GetKerningPairsW(FDC.get(), 0, nullptr)) {
    // The first call only counts the pairs; the second fills the buffer and returns how many it
    // copied.
    std::vector<KERNINGPAIR> pairs(count);
    count = GetKerningPairsW(FDC.get(), count, pairs.data());
    face.KernedKeys.resize(0x10000);
    for (DWORD i = 0; i < count; ++i) {
      face.Kerning[(static_cast<uint32_t>(pairs[i].wFirst) << 16) | pairs[i].wSecond] = pairs[i].iKernAmount;
      // For "AV" the filter key is 0x4156 and the map key 0x00410056. The pair 0x0141, 0x0056
      // shares that filter key, so a set bit only means that the map must be asked.
      face.KernedKeys[PairKey(pairs[i].wFirst, pairs[i].wSecond)] = true;
    }
  }
  FFaces.push_back(std::move(face));
  return FFaces.size() - 1;
}

TFontId TGdiTextMeasure::Font(const TFontRequest& request) {
  for (size_t i = 0; i < FFonts.size(); ++i)
    if (FFonts[i].Request == request) return static_cast<TFontId>(i);
  TFont font;
  font.Request = request;
  font.Face = FaceFor(MatchFamily(request.Families), request.Weight, request.Italic);
  const TFace& face = FFaces[font.Face];
  const float size = request.Size;
  font.Scale = PixelsPerUnit(size);
  // Each rounded on its own, as the browser rounds them: a descent rounded down stays so.
  font.Metrics = {std::round(face.Ascent * size), std::round(face.Descent * size), face.XHeight * size,
                  std::round(face.LineGap * size), face.Average * size, std::round(face.Widest * size)};
  FFonts.push_back(std::move(font));
  return static_cast<TFontId>(FFonts.size() - 1);
}

TFontMetrics TGdiTextMeasure::Metrics(TFontId font) { return FFonts[font].Metrics; }

int TGdiTextMeasure::ReadWidths(TFace& face, wchar_t c) {
  std::vector<int>& block = face.Widths[c >> 8];
  block.resize(256);
  // For c = 0x0416 this reads 0x0400 to 0x04FF into block 4, and the answer is entry 0x16.
  UINT first = c & 0xFF00;
  TSelected selected(FDC.get(), face.Design.get());
  // If GDI gives no widths, the whole block becomes half an em; being filled, it is not asked for
  // again.
  if (!GetCharWidth32W(FDC.get(), first, first + 255, block.data())) block.assign(256, kDesignEm / 2);
  return block[c & 0xFF];
}

// A character's design width and its kerning with the next one (0: none).
int TGdiTextMeasure::KernedUnits(TFace& face, wchar_t c, wchar_t next) {
  int units = DesignWidth(face, c);
  // The bit test spares most pairs the hash look-up; KernedKeys stays empty for a face without
  // kerning pairs.
  if (next && !face.KernedKeys.empty() && face.KernedKeys[PairKey(c, next)]) {
    auto pair = face.Kerning.find((static_cast<uint32_t>(c) << 16) | next);
    if (pair != face.Kerning.end()) units += pair->second;
  }
  return units;
}

float TGdiTextMeasure::Advance(TFontId font, std::wstring_view text) {
  TFont& f = FFonts[font];
  TFace& face = FFaces[f.Face];
  long long units = 0;  // whole design units: the sum is exact
  // The last character is not kerned with anything, so a caller measuring part of a text must
  // include the neighbour itself, as TFormatter::TextWidth does.
  for (size_t i = 0; i < text.size(); ++i) units += KernedUnits(face, text[i], i + 1 < text.size() ? text[i + 1] : 0);
  return static_cast<float>(static_cast<double>(units) * f.Scale);
}

// The browser's font engine scales a face to its size in whole 64ths of a pixel, cut down:
// at 14.4px the advances are those of 14.390625px.
double TGdiTextMeasure::PixelsPerUnit(float size) { return std::floor(size * 64.0) / 64.0 / kDesignEm; }

// Each entry carries the kerning towards the following character, so a pair's adjustment lands on
// its first one.
void TGdiTextMeasure::UnitAdvances(TFontId font, std::wstring_view text, std::vector<float>& advances) {
  TFont& f = FFonts[font];
  TFace& face = FFaces[f.Face];
  const double scale = f.Scale;
  advances.resize(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    advances[i] = static_cast<float>(KernedUnits(face, text[i], i + 1 < text.size() ? text[i + 1] : 0) * scale);
}

// Needs only the face, so no entry is added to FFonts, though a face not seen before is measured
// and kept.
float TGdiTextMeasure::XHeight(const style::TComputedStyle& style) {
  TFontRequest request = FontOf(style);
  return FFaces[FaceFor(MatchFamily(request.Families), request.Weight, request.Italic)].XHeight;
}

float TGdiTextMeasure::ZeroAdvance(const style::TComputedStyle& style) {
  TFontRequest request = FontOf(style);
  TFace& face = FFaces[FaceFor(MatchFamily(request.Families), request.Weight, request.Italic)];
  return static_cast<float>(DesignWidth(face, L'0')) / kDesignEm;
}

// The reference points into FFaces and holds only until another face is added.
const std::wstring& TGdiTextMeasure::FaceName(TFontId font) const { return FFaces[FFonts[font].Face].Name; }

HFONT TGdiTextMeasure::Handle(TFontId font) {
  TFont& f = FFonts[font];
  if (!f.Drawing) {
    const TFace& face = FFaces[f.Face];
    // GDI heights are whole pixels, so a 14.4px font is drawn at 14 while its advances follow the
    // fractional size. The font object stays owned by FFonts.
    f.Drawing.reset(MakeFont(face.Name, static_cast<int>(std::lround(f.Request.Size)), face.Weight, face.Italic));
  }
  return f.Drawing.get();
}

}  // namespace layout
