// The faces pages ask for most, and the generic families, are the Liberation fonts in the test
// bench's Wine prefix, as they are for the reference browser: a font made with the common name
// comes from the Liberation font's file and measures exactly as that face does. (Wine, like
// Windows, reports the name asked for as the face's name, so the name tells nothing.)
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <set>
#include <string>

#include "runtime/Handles.h"
#include "runtime/image/GdiObject.h"

namespace {

struct TFace {
  DWORD FileSize = 0;  // of the font file behind the face: the same file, the same font
  int Width = 0;
  int Height = 0;
};

TFace Measure(const wchar_t* name, bool bold) {
  TOwner<HDC, DeleteDC> memory(CreateCompatibleDC(nullptr));
  HDC dc = memory.get();
  LOGFONTW font{};
  font.lfHeight = -16;
  font.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  font.lfCharSet = DEFAULT_CHARSET;
  wcscpy_s(font.lfFaceName, name);
  TFace result;
  {
    image::TGdiObject<HFONT> handle(CreateFontIndirectW(&font));
    image::TSelection selection(dc, handle.get());
    result.FileSize = GetFontData(dc, 0, 0, nullptr, 0);
    const std::wstring sample = L"The quick brown fox jumps over the lazy dog 0123456789";
    SIZE size{};
    GetTextExtentPoint32W(dc, sample.c_str(), static_cast<int>(sample.size()), &size);
    result.Width = size.cx;
    result.Height = size.cy;
  }
  return result;
}

TEST(FontSubstitutes, CommonFacesAndGenericFamiliesAreTheLiberationFonts) {
  const struct {
    const wchar_t* Asked;
    const wchar_t* Given;
  } cases[] = {
      {L"Arial", L"Liberation Sans"},         {L"Helvetica", L"Liberation Sans"},
      {L"sans-serif", L"Liberation Sans"},    {L"Times New Roman", L"Liberation Serif"},
      {L"Times", L"Liberation Serif"},        {L"serif", L"Liberation Serif"},
      {L"Courier New", L"Liberation Mono"},   {L"monospace", L"Liberation Mono"},
  };
  for (const auto& c : cases) {
    for (bool bold : {false, true}) {
      const TFace asked = Measure(c.Asked, bold);
      const TFace given = Measure(c.Given, bold);
      const std::string name(c.Asked, c.Asked + wcslen(c.Asked));
      EXPECT_NE(given.FileSize, GDI_ERROR) << name;
      EXPECT_EQ(asked.FileSize, given.FileSize) << name << (bold ? " bold" : "");
      EXPECT_EQ(asked.Width, given.Width) << name << (bold ? " bold" : "");
      EXPECT_EQ(asked.Height, given.Height) << name << (bold ? " bold" : "");
    }
  }
  // The three families differ, so the sameness above is not that of one fallback face.
  std::set<int> widths;
  for (const wchar_t* family : {L"Liberation Sans", L"Liberation Serif", L"Liberation Mono"})
    widths.insert(Measure(family, false).Width);
  EXPECT_EQ(widths.size(), 3u);
}

}  // namespace
