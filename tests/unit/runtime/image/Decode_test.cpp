// Images decoded by the system's imaging component: each format a help page uses, the pixels it
// must give, and the files that must be refused without harm.
#include <gtest/gtest.h>

#include <string>

#include "runtime/image/Decode.h"
#include "tests/unit/runtime/image/ImageTestFiles.h"

using namespace std::string_literals;
using image::DecodeImage;
using image::TDecodeStatus;
using image_test::Encoded;
using image_test::Filled;

namespace {

constexpr uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kGreen = 0xFF00FF00;

// Four pixels that show orientation and alpha: red, green / blue, half-transparent white.
const std::vector<uint32_t> kQuad = {kRed, kGreen, kBlue, 0x80FFFFFF};

int Channel(uint32_t pixel, int shift) { return (pixel >> shift) & 0xFF; }

void ExpectNear(uint32_t actual, uint32_t expected, int tolerance) {
  for (int shift : {0, 8, 16, 24})
    EXPECT_NEAR(Channel(actual, shift), Channel(expected, shift), tolerance)
        << std::hex << "pixel " << actual << " expected " << expected;
}

// A 1x1 GIF whose palette is red, blue; with a second frame of blue after the first when asked.
std::string Gif(bool secondFrame) {
  std::string gif = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xFF\x00\x00\x00\x00\xFF"s;
  const std::string frame = ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"s;
  gif += frame;
  gif += "\x44\x01\x00"s;  // LZW: clear, index 0, end
  if (secondFrame) {
    gif += frame;
    gif += "\x4C\x01\x00"s;  // index 1
  }
  return gif + ";";
}

// A 2x2 24-bit BMP, stored bottom-up as the format does: red, green over blue, white.
std::string Bmp() {
  std::string bmp = "BM"s + "\x46\x00\x00\x00"s + "\x00\x00\x00\x00"s + "\x36\x00\x00\x00"s;
  bmp += "\x28\x00\x00\x00"s + "\x02\x00\x00\x00"s + "\x02\x00\x00\x00"s + "\x01\x00\x18\x00"s;
  bmp += std::string(24, '\0');
  bmp += "\xFF\x00\x00" "\xFF\xFF\xFF" "\x00\x00"s;  // bottom row: blue, white, padding
  bmp += "\x00\x00\xFF" "\x00\xFF\x00" "\x00\x00"s;  // top row: red, green, padding
  return bmp;
}

// A PNG signature and header chunk claiming width x height, and nothing after it.
std::string PngHeader(uint32_t width, uint32_t height) {
  std::string png = "\x89PNG\r\n\x1A\n\x00\x00\x00\x0DIHDR"s;
  for (uint32_t value : {width, height})
    for (int shift : {24, 16, 8, 0}) png += static_cast<char>((value >> shift) & 0xFF);
  return png + "\x08\x06\x00\x00\x00"s + "\x00\x00\x00\x00"s;
}

}  // namespace

TEST(ImageDecode, PngKeepsAlphaPremultiplied) {
  image::TDecodeResult result = DecodeImage(Encoded(GUID_ContainerFormatPng, 2, 2, kQuad));
  ASSERT_EQ(result.Status, TDecodeStatus::Decoded);
  ASSERT_EQ(result.Image->Width(), 2);
  ASSERT_EQ(result.Image->Height(), 2);
  EXPECT_EQ(result.Image->Pixel(0, 0), kRed);
  EXPECT_EQ(result.Image->Pixel(1, 0), kGreen);
  EXPECT_EQ(result.Image->Pixel(0, 1), kBlue);
  ExpectNear(result.Image->Pixel(1, 1), 0x80808080, 1);
}

TEST(ImageDecode, JpegBmpGifGiveTheirPixels) {
  std::vector<uint32_t> red = Filled(16, 8, kRed);
  image::TDecodeResult jpeg = DecodeImage(Encoded(GUID_ContainerFormatJpeg, 16, 8, red));
  ASSERT_EQ(jpeg.Status, TDecodeStatus::Decoded);
  EXPECT_EQ(jpeg.Image->Width(), 16);
  EXPECT_EQ(jpeg.Image->Height(), 8);
  ExpectNear(jpeg.Image->Pixel(5, 5), kRed, 8);

  image::TDecodeResult bmp = DecodeImage(Bmp());
  ASSERT_EQ(bmp.Status, TDecodeStatus::Decoded);
  EXPECT_EQ(bmp.Image->Pixel(0, 0), kRed);
  EXPECT_EQ(bmp.Image->Pixel(1, 0), kGreen);
  EXPECT_EQ(bmp.Image->Pixel(0, 1), kBlue);
  EXPECT_EQ(bmp.Image->Pixel(1, 1), 0xFFFFFFFF);

  image::TDecodeResult gif = DecodeImage(Gif(true));
  ASSERT_EQ(gif.Status, TDecodeStatus::Decoded);
  EXPECT_EQ(gif.Image->Width(), 1);
  EXPECT_EQ(gif.Image->Pixel(0, 0), kRed) << "the first frame, not the last";
}

TEST(ImageDecode, IconShowsItsLargestEntry) {
  std::string small = Encoded(GUID_ContainerFormatPng, 16, 16, Filled(16, 16, kRed));
  std::string large = Encoded(GUID_ContainerFormatPng, 32, 32, Filled(32, 32, kBlue));
  image::TDecodeResult icon = DecodeImage(image_test::Icon({small, large}, {16, 32}));
  ASSERT_EQ(icon.Status, TDecodeStatus::Decoded);
  EXPECT_EQ(icon.Image->Width(), 32);
  EXPECT_EQ(icon.Image->Pixel(3, 3), kBlue);
}

TEST(ImageDecode, FormatIsToldByContent) {
  // A GIF is a GIF whatever it is called; text and unknown formats are not images.
  EXPECT_EQ(DecodeImage(Gif(false)).Status, TDecodeStatus::Decoded);
  EXPECT_EQ(DecodeImage("").Status, TDecodeStatus::Unsupported);
  EXPECT_EQ(DecodeImage("<svg xmlns='http://www.w3.org/2000/svg'/>").Status, TDecodeStatus::Unsupported);
  EXPECT_EQ(DecodeImage("<html><body>Not found</body></html>").Status, TDecodeStatus::Unsupported);
  std::string tiff = Encoded(GUID_ContainerFormatTiff, 2, 2, kQuad);
  if (!tiff.empty()) {
    EXPECT_EQ(DecodeImage(tiff).Status, TDecodeStatus::Unsupported) << "browsers show no TIFF";
  }
}

TEST(ImageDecode, SizesBeyondTheBoundsAreRefusedFromTheHeader) {
  struct TCase {
    uint32_t Width, Height;
    TDecodeStatus Status;
  };
  // Only the header is there: a decoder that trusted it would have to allocate first.
  for (TCase c : {TCase{100000, 100000, TDecodeStatus::TooLarge}, TCase{16385, 1, TDecodeStatus::TooLarge},
                  TCase{1, 16385, TDecodeStatus::TooLarge}, TCase{8192, 4096, TDecodeStatus::TooLarge},
                  TCase{0xFFFFFFFF, 0xFFFFFFFF, TDecodeStatus::TooLarge}, TCase{0, 10, TDecodeStatus::Corrupt}})
    EXPECT_EQ(DecodeImage(PngHeader(c.Width, c.Height)).Status, c.Status) << c.Width << "x" << c.Height;

  // A lossless WebP claiming 16384 x 16384 (268 Mpx): its size is read from the chunk header.
  std::string webp = "RIFF\x20\x00\x00\x00WEBPVP8L\x0D\x00\x00\x00\x2F\xFF\xFF\xFF\x0F"s + std::string(8, '\0');
  EXPECT_EQ(DecodeImage(webp).Status, TDecodeStatus::TooLarge);

  // A GIF whose screen is 1 x 1 and whose frame claims 60000 x 60000.
  std::string gif = Gif(false);
  gif.replace(gif.find(",\x00\x00\x00\x00\x01\x00\x01\x00"s), 9, ",\x00\x00\x00\x00\x60\xEA\x60\xEA"s);
  EXPECT_EQ(DecodeImage(gif).Status, TDecodeStatus::TooLarge);

  // An icon whose PNG entry claims 100000 x 100000 behind a directory that says 256.
  EXPECT_EQ(DecodeImage(image_test::Icon({PngHeader(100000, 100000)}, {256})).Status, TDecodeStatus::TooLarge);

  // The largest side still allowed decodes.
  image::TDecodeResult wide = DecodeImage(Encoded(GUID_ContainerFormatPng, 16384, 1, Filled(16384, 1, kGreen)));
  ASSERT_EQ(wide.Status, TDecodeStatus::Decoded);
  EXPECT_EQ(wide.Image->Pixel(16383, 0), kGreen);
}

TEST(ImageDecode, CutOrDamagedFilesFailCleanly) {
  std::string jpeg = Encoded(GUID_ContainerFormatJpeg, 64, 64, Filled(64, 64, kRed));
  std::string png = Encoded(GUID_ContainerFormatPng, 64, 64, Filled(64, 64, kRed));
  ASSERT_FALSE(jpeg.empty());
  // Cut before the frame's size, and inside the pixel data.
  EXPECT_EQ(DecodeImage(jpeg.substr(0, 20)).Status, TDecodeStatus::Corrupt);
  EXPECT_EQ(DecodeImage(png.substr(0, 20)).Status, TDecodeStatus::Corrupt);
  EXPECT_EQ(DecodeImage(png.substr(0, png.size() / 2)).Status, TDecodeStatus::Corrupt);
  EXPECT_EQ(DecodeImage(jpeg.substr(0, jpeg.size() * 2 / 3)).Status, TDecodeStatus::Corrupt);
  EXPECT_EQ(DecodeImage(Gif(false).substr(0, 20)).Status, TDecodeStatus::Corrupt);
  std::string damaged = png;
  for (size_t i = 40; i < damaged.size() - 12; ++i) damaged[i] = static_cast<char>(i * 7);
  EXPECT_EQ(DecodeImage(damaged).Status, TDecodeStatus::Corrupt);
  // An icon whose entry points past the end of the file.
  std::string icon = image_test::Icon({png}, {64});
  EXPECT_EQ(DecodeImage(icon.substr(0, 30)).Status, TDecodeStatus::Corrupt);
}
