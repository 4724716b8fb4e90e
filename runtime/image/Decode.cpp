/*
 * Turns the bytes of an image file into a TImage. DecodeImage reads the format and size with
 * SniffImage and refuses what is out of bounds before WIC opens the data; then ChosenFrame picks a
 * frame, a converter brings it to premultiplied BGRA and its pixels are copied into a new image.
 * The WIC stream reads the caller's bytes in place, so they must stay alive and unchanged during
 * the call.
 */
#include "runtime/image/Decode.h"

#include <wincodec.h>
#include <wrl/client.h>

#include "runtime/image/Sniff.h"

using Microsoft::WRL::ComPtr;

namespace image {

namespace {

TDecodeResult Failed(TDecodeStatus status) { return {status, nullptr}; }

ComPtr<IWICImagingFactory> ImagingFactory() {
  ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return nullptr;
  return factory;
}

// The frame to show: the first, or for an icon the largest entry within the bounds.
ComPtr<IWICBitmapFrameDecode> ChosenFrame(IWICBitmapDecoder& decoder, TImageFormat format, TDecodeStatus& status) {
  UINT count = 0;
  if (FAILED(decoder.GetFrameCount(&count)) || count == 0) {
    status = TDecodeStatus::Corrupt;
    return nullptr;
  }
  if (format != TImageFormat::Ico) count = 1;
  ComPtr<IWICBitmapFrameDecode> chosen;
  long long chosenArea = 0;
  // DecodeImage reads status only when no frame comes back, so it stays Corrupt even when one is
  // chosen.
  status = TDecodeStatus::Corrupt;
  for (UINT index = 0; index < count; ++index) {
    ComPtr<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (FAILED(decoder.GetFrame(index, &frame)) || FAILED(frame->GetSize(&width, &height))) continue;
    if (!FitsBounds(width, height)) {
      // With nothing chosen yet, an entry that is too large explains the failure better than
      // Corrupt; a later entry that fits is still taken.
      if (!chosen) status = TDecodeStatus::TooLarge;
      continue;
    }
    // Of entries with equal areas the first stays, and an area is compared only once FitsBounds
    // has passed it.
    if (static_cast<long long>(width) * height > chosenArea) {
      chosen = frame;
      chosenArea = static_cast<long long>(width) * height;
    }
  }
  return chosen;
}

}  // namespace

TDecodeResult DecodeImage(std::string_view bytes) {
  TImageHeader header = SniffImage(bytes);
  if (header.Format == TImageFormat::Unknown) return Failed(TDecodeStatus::Unsupported);
  if (header.Width <= 0 || header.Height <= 0) return Failed(TDecodeStatus::Corrupt);
  if (!FitsBounds(header.Width, header.Height)) return Failed(TDecodeStatus::TooLarge);
  ComPtr<IWICImagingFactory> factory = ImagingFactory();
  ComPtr<IWICStream> stream;
  if (!factory || FAILED(factory->CreateStream(&stream)) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()))))
    return Failed(TDecodeStatus::Unsupported);
  ComPtr<IWICBitmapDecoder> decoder;
  HRESULT created = factory->CreateDecoderFromStream(stream.Get(), nullptr, WICDecodeMetadataCacheOnDemand, &decoder);
  if (created == WINCODEC_ERR_COMPONENTNOTFOUND) return Failed(TDecodeStatus::Unsupported);
  if (FAILED(created)) return Failed(TDecodeStatus::Corrupt);
  TDecodeStatus status;
  ComPtr<IWICBitmapFrameDecode> frame = ChosenFrame(*decoder.Get(), header.Format, status);
  if (!frame) return Failed(status);
  // The frame's own size is used, not the header's: for an icon the header joins the largest width
  // and the largest height, which may come from different entries.
  UINT width = 0, height = 0;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(frame->GetSize(&width, &height)) || FAILED(factory->CreateFormatConverter(&converter)) ||
      FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppPBGRA, WICBitmapDitherTypeNone, nullptr, 0,
                                   WICBitmapPaletteTypeCustom)))
    return Failed(TDecodeStatus::Corrupt);
  std::unique_ptr<TImage> image = TImage::Create(width, height);
  if (!image) return Failed(TDecodeStatus::TooLarge);
  // Rows of 32-bit pixels need no padding, and kMaxPixels keeps stride * height within 64 MB, so
  // the UINT product can't overflow.
  const UINT stride = width * 4;
  if (FAILED(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(image->Pixels()))))
    return Failed(TDecodeStatus::Corrupt);
  return {TDecodeStatus::Decoded, std::move(image)};
}

}  // namespace image
