#include "runtime/image/Scale.h"

#include <algorithm>
#include <cmath>

namespace image {

namespace {

// The source pixels one destination pixel is made of, with their weights summing to 1.
struct TTaps {
  int First = 0;
  std::vector<float> Weights;
};

std::vector<TTaps> Filter(int sourceSize, int size) {
  const float scale = static_cast<float>(sourceSize) / size;
  const float radius = std::max(1.0f, scale);
  std::vector<TTaps> filter(size);
  for (int i = 0; i < size; ++i) {
    const float center = (i + 0.5f) * scale - 0.5f;
    const int first = std::max(0, static_cast<int>(std::floor(center - radius)) + 1);
    const int last = std::min(sourceSize - 1, static_cast<int>(std::ceil(center + radius)) - 1);
    TTaps& taps = filter[i];
    taps.First = std::min(first, sourceSize - 1);
    float sum = 0;
    for (int s = taps.First; s <= std::max(last, taps.First); ++s) {
      float weight = std::max(0.0f, 1 - std::abs(s - center) / radius);
      taps.Weights.push_back(weight);
      sum += weight;
    }
    if (sum <= 0) {  // a destination pixel between source pixels at the very edge
      taps.Weights.assign(1, 1.0f);
      sum = 1;
    }
    for (float& weight : taps.Weights) weight /= sum;
  }
  return filter;
}

// One row or column: count pixels from source, step apart, through the filter into out.
void Resample(const uint32_t* source, size_t sourceStep, const std::vector<TTaps>& filter, uint32_t* out,
              size_t outStep) {
  for (const TTaps& taps : filter) {
    float channels[4] = {};
    const uint32_t* pixel = source + taps.First * sourceStep;
    for (float weight : taps.Weights) {
      for (int c = 0; c < 4; ++c) channels[c] += weight * ((*pixel >> (8 * c)) & 0xFF);
      pixel += sourceStep;
    }
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c)
      result |= static_cast<uint32_t>(std::clamp(std::lround(channels[c]), 0L, 255L)) << (8 * c);
    *out = result;
    out += outStep;
  }
}

}  // namespace

std::unique_ptr<TImage> Scale(const TImage& source, int width, int height) {
  std::unique_ptr<TImage> scaled = TImage::Create(width, height);
  if (!scaled) return nullptr;
  const int sourceWidth = source.Width(), sourceHeight = source.Height();
  std::vector<TTaps> across = Filter(sourceWidth, width), down = Filter(sourceHeight, height);
  const uint32_t* from = source.Pixels();
  uint32_t* to = scaled->Pixels();
  // The pass that leaves the smaller picture between them goes first: that one is within
  // the bounds whatever the two sizes are.
  if (static_cast<int64_t>(width) * sourceHeight <= static_cast<int64_t>(sourceWidth) * height) {
    std::vector<uint32_t> between(static_cast<size_t>(width) * sourceHeight);
    for (int y = 0; y < sourceHeight; ++y)
      Resample(from + static_cast<size_t>(y) * sourceWidth, 1, across, between.data() + static_cast<size_t>(y) * width, 1);
    for (int x = 0; x < width; ++x) Resample(between.data() + x, width, down, to + x, width);
  } else {
    std::vector<uint32_t> between(static_cast<size_t>(sourceWidth) * height);
    for (int x = 0; x < sourceWidth; ++x) Resample(from + x, sourceWidth, down, between.data() + x, sourceWidth);
    for (int y = 0; y < height; ++y)
      Resample(between.data() + static_cast<size_t>(y) * sourceWidth, 1, across, to + static_cast<size_t>(y) * width, 1);
  }
  return scaled;
}

}  // namespace image
