// Image files made for the tests: encoded by the system's own encoders from known pixels, or
// put together byte by byte where a test needs a header that lies.
#pragma once
#include <windows.h>
#include <wincodec.h>

#include <cstdint>
#include <string>
#include <vector>

namespace image_test {

// Straight (not premultiplied) BGRA pixels, top-down, encoded by the system's encoder for
// container (GUID_ContainerFormatPng, ...); empty when the system has none.
std::string Encoded(const GUID& container, int width, int height, const std::vector<uint32_t>& pixels);

// A width x height image of one colour (0xAARRGGBB).
std::vector<uint32_t> Filled(int width, int height, uint32_t color);

// An icon file holding the given PNG files as its entries, in that order.
std::string Icon(const std::vector<std::string>& pngEntries, const std::vector<int>& sides);

}  // namespace image_test
