// The Windows Imaging Component's factory for the calling thread, which must have COM
// initialised; null when the system has none.
#pragma once
#include <wincodec.h>
#include <wrl/client.h>

namespace image {

Microsoft::WRL::ComPtr<IWICImagingFactory> ImagingFactory();

}  // namespace image
