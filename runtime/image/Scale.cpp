#include "runtime/image/Scale.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace image {

namespace {

// Weights are fixed-point with 14 fraction bits: a channel times the sum stays within 32 bits.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;

// The source pixels one destination pixel is made of, with their weights summing to one.
struct TTaps {
  int First = 0;
  std::vector<int> Weights;
};

std::vector<TTaps> Filter(int sourceSize, int size) {
  const float scale = static_cast<float>(sourceSize) / size;
  const float radius = std::max(1.0f, scale);
  std::vector<TTaps> filter(size);
  std::vector<float> weights;
  for (int i = 0; i < size; ++i) {
    const float center = (i + 0.5f) * scale - 0.5f;
    const int first = std::clamp(static_cast<int>(std::floor(center - radius)) + 1, 0, sourceSize - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(center + radius)) - 1, first, sourceSize - 1);
    weights.clear();
    float sum = 0;
    for (int s = first; s <= last; ++s) {
      weights.push_back(std::max(0.0f, 1 - std::abs(s - center) / radius));
      sum += weights.back();
    }
    TTaps& taps = filter[i];
    taps.First = first;
    if (sum <= 0) {  // a destination pixel beyond the last source pixel's reach, at an edge
      taps.Weights.assign(1, kWeightOne);
      continue;
    }
    int total = 0;
    for (float weight : weights) {
      taps.Weights.push_back(static_cast<int>(weight / sum * kWeightOne + 0.5f));
      total += taps.Weights.back();
    }
    // Rounding leaves the sum a little off one: the heaviest tap takes the difference.
    *std::max_element(taps.Weights.begin(), taps.Weights.end()) += kWeightOne - total;
  }
  return filter;
}

// One row or column: pixels from source, step apart, through the filter into out.
void Resample(const uint32_t* source, size_t sourceStep, const std::vector<TTaps>& filter, uint32_t* out,
              size_t outStep) {
  for (const TTaps& taps : filter) {
    int b = 0, g = 0, r = 0, a = 0;
    const uint32_t* pixel = source + taps.First * sourceStep;
    for (int weight : taps.Weights) {
      const uint32_t value = *pixel;
      b += weight * static_cast<int>(value & 0xFF);
      g += weight * static_cast<int>((value >> 8) & 0xFF);
      r += weight * static_cast<int>((value >> 16) & 0xFF);
      a += weight * static_cast<int>(value >> 24);
      pixel += sourceStep;
    }
    auto channel = [](int sum) {
      return static_cast<uint32_t>(std::clamp((sum + kWeightOne / 2) >> kWeightBits, 0, 255));
    };
    *out = channel(a) << 24 | channel(r) << 16 | channel(g) << 8 | channel(b);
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
