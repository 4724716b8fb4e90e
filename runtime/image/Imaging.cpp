/*
 * Creates a new WIC factory through COM on each call, and returns null if that fails.
 */
#include "runtime/image/Imaging.h"

namespace image {

Microsoft::WRL::ComPtr<IWICImagingFactory> ImagingFactory() {
  Microsoft::WRL::ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
    return nullptr;
  return factory;
}

}  // namespace image
