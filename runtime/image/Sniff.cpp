#include "runtime/image/Sniff.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace image {

namespace {

using namespace std::string_view_literals;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1A\n"sv;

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

// The screen's size, grown to the largest frame's: a decoder may allocate any frame whole
// as it opens the file, so each frame's size is read here, walking the blocks by their lengths.
void ReadGif(std::string_view b, TImageHeader& header) {
  if (b.size() < 13) return;
  header.Width = LittleEndian16(b, 6);
  header.Height = LittleEndian16(b, 8);
  auto colourTable = [&](uint32_t flags) { return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0u; };
  size_t at = 13 + colourTable(Byte(b, 10));
  auto skipSubBlocks = [&] {
    while (at < b.size() && Byte(b, at) != 0) at += 1 + Byte(b, at);
    ++at;
  };
  while (at < b.size()) {
    const uint32_t block = Byte(b, at);
    if (block == 0x21) {  // extension: label, then sub-blocks
      at += 2;
      skipSubBlocks();
    } else if (block == 0x2C && at + 10 <= b.size()) {  // image descriptor
      header.Width = std::max<long long>(header.Width, LittleEndian16(b, at + 5));
      header.Height = std::max<long long>(header.Height, LittleEndian16(b, at + 7));
      at += 10 + colourTable(Byte(b, at + 9)) + 1;  // and the LZW code size
      skipSubBlocks();
    } else {
      return;  // the trailer, or something a decoder stops at
    }
  }
}

// The largest entry's size. Entries hold a PNG file or a DIB header (its height counts the
// mask too); the directory's own bytes only say up to 256.
void ReadIco(std::string_view b, TImageHeader& header) {
  if (b.size() < 6) return;
  const size_t count = std::min<size_t>(LittleEndian16(b, 4), (b.size() - 6) / 16);
  for (size_t i = 0; i < count; ++i) {
    const size_t entry = 6 + 16 * i;
    long long width = Byte(b, entry) == 0 ? 256 : Byte(b, entry), height = Byte(b, entry + 1) == 0 ? 256 : Byte(b, entry + 1);
    const size_t offset = LittleEndian32(b, entry + 12);
    if (offset < b.size() && HasAt(b, offset, kPngSignature)) {
      TImageHeader png;
      ReadPng(b.substr(offset), png);
      width = png.Width;
      height = png.Height;
    } else if (offset < b.size() && b.size() - offset >= 12) {
      width = static_cast<int32_t>(LittleEndian32(b, offset + 4));
      height = std::llabs(static_cast<int32_t>(LittleEndian32(b, offset + 8))) / 2;
    }
    header.Width = std::max(header.Width, width);
    header.Height = std::max(header.Height, height);
  }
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
  TImageHeader header;
  if (HasAt(b, 0, kPngSignature)) {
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
    ReadIco(b, header);
  } else if (HasAt(b, 0, "RIFF") && HasAt(b, 8, "WEBPVP")) {
    header.Format = TImageFormat::WebP;
    ReadWebP(b, header);
  }
  return header;
}

}  // namespace image
