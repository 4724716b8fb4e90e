// Damaged image files by the thousand: every one is decoded or refused, within the bounds, and
// memory does not grow with them.
#include <gtest/gtest.h>

#include <windows.h>
#include <psapi.h>

#include <random>
#include <string>

#include "runtime/image/Decode.h"
#include "tests/unit/runtime/image/ImageTestFiles.h"

namespace {

// The process's committed private memory (Wine fills this field, not PrivateUsage).
size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
  return counters.PagefileUsage;
}

// Bytes changed, cut short, or a stretch repeated, as broken downloads and hostile files are.
std::string Damaged(const std::string& file, std::mt19937& random) {
  std::string damaged = file;
  switch (random() % 3) {
    case 0:
      for (int i = 0, n = 1 + random() % 8; i < n; ++i) damaged[random() % damaged.size()] = static_cast<char>(random());
      break;
    case 1:
      damaged.resize(random() % damaged.size());
      break;
    case 2: {
      size_t from = random() % damaged.size(), length = random() % (damaged.size() - from);
      damaged.insert(random() % damaged.size(), damaged.substr(from, length));
      break;
    }
  }
  return damaged;
}

}  // namespace

TEST(ImageDecodeRobustness, DamagedFilesAreDecodedOrRefused) {
  std::vector<uint32_t> pixels(48 * 32);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000 | static_cast<uint32_t>(i * 2654435761u >> 8);
  std::vector<std::string> files = {
      image_test::Encoded(GUID_ContainerFormatPng, 48, 32, pixels),
      image_test::Encoded(GUID_ContainerFormatJpeg, 48, 32, pixels),
      image_test::Encoded(GUID_ContainerFormatBmp, 48, 32, pixels),
      image_test::Encoded(GUID_ContainerFormatGif, 48, 32, pixels),
  };
  files.push_back(image_test::Icon({files[0]}, {48}));
  std::mt19937 random(16);
  const size_t before = PrivateBytes();
  int decoded = 0, runs = 0;
  for (const std::string& file : files) {
    if (file.empty()) continue;  // no encoder for it here
    for (int i = 0; i < 600; ++i, ++runs) {
      image::TDecodeResult result = image::DecodeImage(Damaged(file, random));
      if (result.Status != image::TDecodeStatus::Decoded) continue;
      ++decoded;
      ASSERT_TRUE(image::FitsBounds(result.Image->Width(), result.Image->Height()));
    }
  }
  EXPECT_GT(runs, 1800);
  EXPECT_GT(decoded, 0) << "some damage leaves an image that still decodes";
  EXPECT_LT(PrivateBytes(), before + 32 * 1024 * 1024) << "memory stays where it was";
  std::printf("%d damaged files, %d decoded, private bytes %zu KB -> %zu KB\n", runs, decoded, before / 1024,
              PrivateBytes() / 1024);
}
