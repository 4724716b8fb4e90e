// Scaled copies of an image: averaged, not picked pixel by pixel, kept per drawn size, and
// dropped least recently drawn first past the budget of all images' copies.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "runtime/image/Image.h"
#include "runtime/image/ScaledCopies.h"

namespace {

// A checkerboard of opaque black and white pixels.
std::unique_ptr<image::TImage> Checkerboard(int side) {
  std::unique_ptr<image::TImage> image = image::TImage::Create(side, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) image->Pixels()[y * side + x] = (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000;
  return image;
}

}  // namespace

TEST(ImageScale, ShrinkingAveragesThePixels) {
  std::unique_ptr<image::TImage> board = Checkerboard(16);
  const image::TImage* scaled = board->ScaledTo(4, 4);
  ASSERT_NE(scaled, nullptr);
  ASSERT_EQ(scaled->Width(), 4);
  ASSERT_EQ(scaled->Height(), 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      uint32_t pixel = scaled->Pixel(x, y);
      EXPECT_EQ(pixel >> 24, 0xFFu);
      EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 128, 24) << "a picked pixel is black or white, not grey";
    }
}

TEST(ImageScale, EnlargingAndNarrowingBlend) {
  // A black and a white pixel enlarged: the pixels between them ramp from one to the other.
  std::unique_ptr<image::TImage> pair = image::TImage::Create(2, 1);
  pair->Pixels()[0] = 0xFF000000;
  pair->Pixels()[1] = 0xFFFFFFFF;
  const image::TImage* wide = pair->ScaledTo(8, 1);
  ASSERT_NE(wide, nullptr);
  for (int x = 1; x < 8; ++x) EXPECT_GE(wide->Pixel(x, 0) & 0xFF, wide->Pixel(x - 1, 0) & 0xFF);
  EXPECT_GT(wide->Pixel(4, 0) & 0xFF, 40u);
  EXPECT_LT(wide->Pixel(3, 0) & 0xFF, 215u);
  // Tall and narrow: the passes taken the other way round give the same average.
  std::unique_ptr<image::TImage> board = Checkerboard(16);
  const image::TImage* column = board->ScaledTo(1, 64);
  ASSERT_NE(column, nullptr);
  EXPECT_NEAR(static_cast<int>(column->Pixel(0, 30) & 0xFF), 128, 24);
}

TEST(ImageScale, SizesAreKeptAndBounded) {
  std::unique_ptr<image::TImage> board = Checkerboard(8);
  EXPECT_EQ(board->ScaledTo(8, 8), board.get());
  const image::TImage* twice = board->ScaledTo(16, 16);
  ASSERT_NE(twice, nullptr);
  board->ScaledTo(4, 4);
  EXPECT_EQ(board->ScaledTo(16, 16), twice) << "made again for a size drawn before";
  EXPECT_EQ(board->ScaledTo(20000, 1), nullptr);
  EXPECT_EQ(board->ScaledTo(0, 5), nullptr);
  EXPECT_EQ(image::TImage::Create(8192, 4096), nullptr);
}

TEST(ImageScale, CopiesPastTheBudgetGoLeastRecentlyDrawnFirst) {
  // A dropped copy's bitmap is deleted, and GDI never hands the same handle out again at once.
  auto alive = [](HBITMAP bitmap) { return GetObjectType(bitmap) == OBJ_BITMAP; };
  constexpr int kSide = 256;
  constexpr size_t kCopyBytes = kSide * kSide * 4;
  std::vector<std::unique_ptr<image::TImage>> boards;
  std::vector<HBITMAP> copies;
  for (size_t made = 0; made <= image::TScaledCopies::Budget; made += kCopyBytes) {
    boards.push_back(Checkerboard(8));
    copies.push_back(boards.back()->ScaledTo(kSide, kSide)->Bitmap());
    // The first copy, drawn again now and then, stays among the most recent.
    if (boards.size() % 8 == 0) EXPECT_EQ(boards.front()->ScaledTo(kSide, kSide)->Bitmap(), copies.front());
  }
  EXPECT_TRUE(alive(copies.front())) << "drawn lately";
  EXPECT_FALSE(alive(copies[1])) << "the least recently drawn went";
  EXPECT_TRUE(alive(copies.back()));
  EXPECT_EQ(boards.back()->ScaledTo(kSide, kSide)->Bitmap(), copies.back()) << "kept, not made again";

  // An image that goes takes its copies along.
  boards.back().reset();
  EXPECT_FALSE(alive(copies.back()));

  // A copy larger than the whole budget is still made, in place of all the others.
  const image::TImage* large = boards.front()->ScaledTo(1600, 1600);
  ASSERT_NE(large, nullptr);
  EXPECT_EQ(large->Width(), 1600);
  EXPECT_FALSE(alive(copies.front()));
}
