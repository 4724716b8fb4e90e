// data: addresses as the Fetch standard reads them, and the cap on what one may carry.
#include <gtest/gtest.h>

#include <string>

#include "runtime/image/DataUrl.h"

using image::DecodeDataUrl;

// Each row gives an address, the MIME type and the exact bytes it must decode to. The rows
// together pin the defaults too: with no type before the comma, the result is text/plain.
TEST(DataUrl, DecodesBase64AndPercentEncodedBodies) {
  struct TCase {
    const wchar_t* Url;
    const wchar_t* MimeType;
    // These strings are built from plain literals, which end at their first zero byte; a row whose
    // body holds one would need an explicit length.
    std::string Bytes;
  };
  const TCase cases[] = {
      {L"data:image/png;base64,iVBORw0KGgo=", L"image/png", "\x89PNG\r\n\x1A\n"},
      {L"DATA:Image/GIF;BASE64,R0lG\n OD lh", L"image/gif", "GIF89a"},  // white space ignored
      {L"data:image/gif;base64,R0lGODlh#frag", L"image/gif", "GIF89a"},
      {L"data:image/png;base64,iVBORw0KGgo", L"image/png", "\x89PNG\r\n\x1A\n"},  // padding optional
      {L"data:text/plain;charset=utf-8,a%20b%2Cc", L"text/plain", "a b,c"},
      {L"data:,%E2%82%AC%zz\u00e9", L"text/plain", "\xE2\x82\xAC%zz\xC3\xA9"},  // bad escapes stay
      {L"data:;base64,QUJD", L"text/plain", "ABC"},
      {L"data:image/svg+xml,<svg/>", L"image/svg+xml", "<svg/>"},
      {L"data:image/png;base64,JVBE%52g==", L"image/png", "%PDF"},  // percent-decoded first
  };
  for (const TCase& c : cases) {
    std::optional<image::TDataUrl> data = DecodeDataUrl(c.Url);
    // Stops the test at the first refused address, since the lines below dereference the result.
    ASSERT_TRUE(data.has_value()) << c.Url;
    EXPECT_EQ(data->MimeType, c.MimeType) << c.Url;
    EXPECT_EQ(data->Bytes, c.Bytes) << c.Url;
  }
}

TEST(DataUrl, MalformedAddressesGiveNothing) {
  // In order: no comma, another scheme, a fifth base64 character that carries only 6 bits, a
  // character outside the alphabet, padding after a complete group, and a misspelt scheme.
  for (const wchar_t* url : {L"data:image/png;base64", L"http://host/data:,x", L"data:;base64,QUJDR",
                             L"data:;base64,QU*D", L"data:;base64,QUJD===", L"dat:,x"})
    EXPECT_FALSE(DecodeDataUrl(url).has_value()) << url;
  EXPECT_TRUE(image::IsDataUrl(L" data:,x"));
  EXPECT_FALSE(image::IsDataUrl(L"http://host/data:,x"));
}

TEST(DataUrl, StopsAtTheCap) {
  EXPECT_EQ(DecodeDataUrl(L"data:,0123456789", 10)->Bytes, "0123456789");
  EXPECT_FALSE(DecodeDataUrl(L"data:,0123456789A", 10).has_value());
  // The cap counts decoded bytes, not characters: 16 characters with two pads give 12 - 2 = 10
  // bytes and fit, while one pad below gives 11 and is refused.
  EXPECT_EQ(DecodeDataUrl(L"data:;base64,MDEyMzQ1Njc4OQ==", 10)->Bytes, "0123456789");
  EXPECT_FALSE(DecodeDataUrl(L"data:;base64,MDEyMzQ1Njc4OUE=", 10).has_value());
  // An address far past the default cap is refused.
  std::wstring huge = L"data:image/png;base64," + std::wstring(image::kMaxDataUrlBytes / 3 * 4 + 400, L'A');
  // The length is a multiple of four and every character is valid, so only the size, roughly 300
  // bytes over the cap, can cause the refusal.
  EXPECT_FALSE(DecodeDataUrl(huge).has_value());
}
