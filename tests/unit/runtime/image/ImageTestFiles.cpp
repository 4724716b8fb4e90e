/*
 * Builds image files in memory for the tests, in two ways. One path runs pixels through a Windows
 * Imaging Component encoder into a memory stream and copies the stream's bytes out; the other
 * writes an icon directory by hand and appends ready-made PNG files to it. Nothing is checked on
 * the hand-written path, so a test can wrap an entry whose header lies.
 */
#include "tests/unit/runtime/image/ImageTestFiles.h"

#include <wrl/client.h>

using Microsoft::WRL::ComPtr;

namespace image_test {

namespace {

void PutLittleEndian(std::string& out, uint32_t value, int bytes) {
  // Lowest byte first: 300 in two bytes becomes 2C 01. Bits above the requested width are dropped.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

// COM must already be initialized on the calling thread; otherwise creating the factory fails and
// the result is empty, just as for a missing encoder. The pixels must number at least width *
// height.
std::string Encoded(const GUID& container, int width, int height, const std::vector<uint32_t>& pixels) {
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  // Each call needs what the one before it produced, and the first failure ends the chain.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) ||
      FAILED(factory->CreateEncoder(container, nullptr, &encoder)) ||
      FAILED(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache)) ||
      FAILED(encoder->CreateNewFrame(&frame, &options)) || FAILED(frame->Initialize(options.Get())) ||
      FAILED(frame->SetSize(width, height)))
    return {};
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // The format is both input and output: the encoder may replace it with the nearest one it
  // supports.
  if (FAILED(frame->SetPixelFormat(&format))) return {};
  // An encoder without alpha (JPEG, BMP) answers with the format it takes: convert to it.
  ComPtr<IWICBitmap> source;
  const UINT stride = width * 4;
  if (FAILED(factory->CreateBitmapFromMemory(width, height, GUID_WICPixelFormat32bppBGRA, stride, stride * height,
                                             reinterpret_cast<BYTE*>(const_cast<uint32_t*>(pixels.data())), &source)))
    return {};
  ComPtr<IWICFormatConverter> converter;
  // The frame must be committed before the encoder, which then finishes the file.
  if (FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(source.Get(), format, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)) ||
      FAILED(frame->WriteSource(converter.Get(), nullptr)) || FAILED(frame->Commit()) || FAILED(encoder->Commit()))
    return {};
  HGLOBAL memory = nullptr;
  // The stream owns this memory and frees it on release, so it is only locked and copied here.
  if (FAILED(GetHGlobalFromStream(stream.Get(), &memory))) return {};
  // The size comes from the stream because the memory block may be larger than the data written.
  STATSTG stat{};
  stream->Stat(&stat, STATFLAG_NONAME);
  const char* bytes = static_cast<const char*>(GlobalLock(memory));
  std::string result(bytes, static_cast<size_t>(stat.cbSize.QuadPart));
  GlobalUnlock(memory);
  return result;
}

std::vector<uint32_t> Filled(int width, int height, uint32_t color) {
  // Widened before multiplying, so the product is not computed in int.
  return std::vector<uint32_t>(static_cast<size_t>(width) * height, color);
}

// Needs a side for each PNG entry; the sides are written as given and not compared with the PNG
// headers.
std::string Icon(const std::vector<std::string>& pngEntries, const std::vector<int>& sides) {
  std::string out;
  PutLittleEndian(out, 0, 2);
  PutLittleEndian(out, 1, 2);  // an icon
  PutLittleEndian(out, static_cast<uint32_t>(pngEntries.size()), 2);
  // Image data starts after the 6-byte header and 16 bytes per entry. With two entries the first
  // lies at 38, and if it is 100 bytes long the second lies at 138.
  uint32_t offset = static_cast<uint32_t>(6 + 16 * pngEntries.size());
  for (size_t i = 0; i < pngEntries.size(); ++i) {
    PutLittleEndian(out, sides[i] % 256, 1);  // 0 stands for 256
    PutLittleEndian(out, sides[i] % 256, 1);
    PutLittleEndian(out, 0, 2);   // no palette, reserved
    PutLittleEndian(out, 1, 2);   // planes
    PutLittleEndian(out, 32, 2);  // bits per pixel
    PutLittleEndian(out, static_cast<uint32_t>(pngEntries[i].size()), 4);
    PutLittleEndian(out, offset, 4);
    offset += static_cast<uint32_t>(pngEntries[i].size());
  }
  // Must follow the directory's order, or the offsets written above would point at the wrong
  // files.
  for (const std::string& entry : pngEntries) out += entry;
  return out;
}

}  // namespace image_test
