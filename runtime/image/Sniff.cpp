#include "runtime/image/Sniff.h"

#include <cstdint>
#include <cstdlib>

namespace image {

namespace {

bool HasAt(std::string_view bytes, size_t at, std::string_view pattern) {
  return bytes.size() >= at + pattern.size() && bytes.substr(at, pattern.size()) == pattern;
}

uint32_t Byte(std::string_view bytes, size_t at) { return static_cast<unsigned char>(bytes[at]); }
uint32_t BigEndian16(std::string_view b, size_t at) { return Byte(b, at) << 8 | Byte(b, at + 1); }
uint32_t BigEndian32(std::string_view b, size_t at) { return BigEndian16(b, at) << 16 | BigEndian16(b, at + 2); }
uint32_t LittleEndian16(std::string_view b, size_t at) { return Byte(b, at) | Byte(b, at + 1) << 8; }
uint32_t LittleEndian24(std::string_view b, size_t at) { return LittleEndian16(b, at) | Byte(b, at + 2) << 16; }
uint32_t LittleEndian32(std::string_view b, size_t at) { return LittleEndian16(b, at) | LittleEndian16(b, at + 2) << 16; }

void ReadPng(std::string_view b, TImageHeader& header) {
  if (!HasAt(b, 12, "IHDR") || b.size() < 24) return;
  header.Width = BigEndian32(b, 16);
  header.Height = BigEndian32(b, 20);
}

void ReadGif(std::string_view b, TImageHeader& header) {
  if (b.size() < 10) return;
  header.Width = LittleEndian16(b, 6);
  header.Height = LittleEndian16(b, 8);
}

void ReadBmp(std::string_view b, TImageHeader& header) {
  if (b.size() < 26) return;
  if (LittleEndian32(b, 14) == 12) {  // the OS/2 core header: 16-bit sizes
    header.Width = LittleEndian16(b, 18);
    header.Height = LittleEndian16(b, 20);
  } else {
    header.Width = static_cast<int32_t>(LittleEndian32(b, 18));
    header.Height = std::llabs(static_cast<int32_t>(LittleEndian32(b, 22)));  // negative: top-down
  }
}

// The size is in the first start-of-frame segment; the segments before it are skipped by
// their lengths.
void ReadJpeg(std::string_view b, TImageHeader& header) {
  size_t at = 2;
  while (at + 4 <= b.size()) {
    if (Byte(b, at) != 0xFF) return;
    uint32_t marker = Byte(b, at + 1);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // segments without a length
      at += 2;
      continue;
    }
    uint32_t length = BigEndian16(b, at + 2);
    bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (at + 9 > b.size()) return;
      header.Height = BigEndian16(b, at + 5);
      header.Width = BigEndian16(b, at + 7);
      return;
    }
    if (length < 2) return;
    at += 2 + length;
  }
}

void ReadWebP(std::string_view b, TImageHeader& header) {
  if (HasAt(b, 12, "VP8 ") && b.size() >= 30) {
    header.Width = LittleEndian16(b, 26) & 0x3FFF;
    header.Height = LittleEndian16(b, 28) & 0x3FFF;
  } else if (HasAt(b, 12, "VP8L") && b.size() >= 25) {
    uint32_t bits = LittleEndian32(b, 21);
    header.Width = (bits & 0x3FFF) + 1;
    header.Height = ((bits >> 14) & 0x3FFF) + 1;
  } else if (HasAt(b, 12, "VP8X") && b.size() >= 30) {
    header.Width = LittleEndian24(b, 24) + 1;
    header.Height = LittleEndian24(b, 27) + 1;
  }
}

}  // namespace

TImageHeader SniffImage(std::string_view b) {
  using namespace std::string_view_literals;
  TImageHeader header;
  if (HasAt(b, 0, "\x89PNG\r\n\x1A\n"sv)) {
    header.Format = TImageFormat::Png;
    ReadPng(b, header);
  } else if (HasAt(b, 0, "\xFF\xD8\xFF"sv)) {
    header.Format = TImageFormat::Jpeg;
    ReadJpeg(b, header);
  } else if (HasAt(b, 0, "GIF87a") || HasAt(b, 0, "GIF89a")) {
    header.Format = TImageFormat::Gif;
    ReadGif(b, header);
  } else if (HasAt(b, 0, "BM")) {
    header.Format = TImageFormat::Bmp;
    ReadBmp(b, header);
  } else if (HasAt(b, 0, "\0\0\1\0"sv) || HasAt(b, 0, "\0\0\2\0"sv)) {
    header.Format = TImageFormat::Ico;  // icons and cursors
  } else if (HasAt(b, 0, "RIFF") && HasAt(b, 8, "WEBPVP")) {
    header.Format = TImageFormat::WebP;
    ReadWebP(b, header);
  }
  return header;
}

}  // namespace image
