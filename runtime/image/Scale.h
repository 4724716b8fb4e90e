// Scaling a decoded image with good quality: a separable triangle filter over the premultiplied
// pixels, as wide as the scale factor when shrinking (each source pixel counts by the area it
// covers) and bilinear when enlarging. Done here rather than by the system, whose scalers give
// nearest-neighbour results on some systems.
#pragma once
#include <memory>

#include "runtime/image/Image.h"

namespace image {

// source at width x height; null when that size is outside the bounds.
std::unique_ptr<TImage> Scale(const TImage& source, int width, int height);

}  // namespace image
