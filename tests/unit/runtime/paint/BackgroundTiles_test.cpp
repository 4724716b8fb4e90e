// Where background tiles go: size, position and repeat against the box the layer names.
#include <gtest/gtest.h>

#include "runtime/paint/BackgroundTiles.h"

using paint::TBackgroundImageItem;
using style::TBackgroundRepeat;
using style::TBackgroundSize;
using style::TLength;

namespace {

// A 200 x 100 border box at (10, 20) with 5 px borders and 10 px padding.
TBackgroundImageItem Box() {
  TBackgroundImageItem item;
  item.BorderBox = {10, 20, 200, 100};
  item.Border = {5, 5, 5, 5};
  item.Padding = {10, 10, 10, 10};
  return item;
}

// Scrolled 300 down, so a tile placed against the viewport lands far from one placed against the
// box. Only the fixed case expects a result that depends on it.
const paint::TRect kViewport{0, 300, 800, 600};

}  // namespace

TEST(BackgroundTiles, SizePositionAndRepeat) {
  struct TCase {
    const char* Name;
    TBackgroundSize Size;
    TLength X, Y;
    TBackgroundRepeat Repeat;
    paint::TRect Tile;
    // A step of 0 means the tile is not repeated along that axis. Otherwise it is the distance
    // from one tile's start to the next, any gap included.
    float StepX, StepY;
  };
  const TBackgroundSize automatic;
  // Cover takes the larger of the scales 190 / 40 = 4.75 and 90 / 20 = 4.5, which gives 190 x 95,
  // taller than the box; contain takes the smaller, which gives 180 x 90.
  const TBackgroundSize cover{TBackgroundSize::TKind::Cover};
  const TBackgroundSize contain{TBackgroundSize::TKind::Contain};
  // The auto height keeps the image's proportions: 50 % of 190 is 95 wide, so 95 * 20 / 40 = 47.5
  // high.
  const TBackgroundSize width50{TBackgroundSize::TKind::Lengths, TLength::Percentage(50), TLength::Auto()};
  // A percentage applies to the space the image leaves free: 50 % puts the tile at 15 + (190 - 40)
  // / 2 = 90 across and 25 + (90 - 20) / 2 = 60 down.
  const TLength zero = TLength::Percentage(0), half = TLength::Percentage(50), full = TLength::Percentage(100);
  // The padding box, the default origin, is (15, 25) 190 x 90; the image is 40 x 20.
  const TCase cases[] = {
      {"no-repeat at the origin", automatic, zero, zero, TBackgroundRepeat::NoRepeat, {15, 25, 40, 20}, 0, 0},
      {"centred", automatic, half, half, TBackgroundRepeat::NoRepeat, {90, 60, 40, 20}, 0, 0},
      {"bottom right", automatic, full, full, TBackgroundRepeat::NoRepeat, {165, 95, 40, 20}, 0, 0},
      {"pixels", automatic, TLength::Pixels(7), TLength::Pixels(3), TBackgroundRepeat::NoRepeat, {22, 28, 40, 20}, 0, 0},
      {"repeat-x", automatic, zero, zero, TBackgroundRepeat::RepeatX, {15, 25, 40, 20}, 40, 0},
      {"repeat-y", automatic, zero, zero, TBackgroundRepeat::RepeatY, {15, 25, 40, 20}, 0, 20},
      {"cover", cover, zero, zero, TBackgroundRepeat::NoRepeat, {15, 25, 190, 95}, 0, 0},
      {"contain", contain, zero, zero, TBackgroundRepeat::NoRepeat, {15, 25, 180, 90}, 0, 0},
      {"half the width, height in proportion", width50, zero, zero, TBackgroundRepeat::NoRepeat, {15, 25, 95, 47.5f}, 0, 0},
      // 190 / 40 = 4.75 tiles round to 5 of 38; 90 / 20 = 4.5 rounds to 5 of 18.
      {"round", automatic, zero, zero, TBackgroundRepeat::Round, {15, 25, 38, 18}, 38, 18},
      // 4 tiles across with 10 px between, 4 down with 3.33 px between; position unused.
      {"space", automatic, full, full, TBackgroundRepeat::Space, {15, 25, 40, 20}, 50, 23.333334f},
  };
  for (const TCase& c : cases) {
    // A fresh item for each case, so no layer setting carries over from the one before.
    TBackgroundImageItem item = Box();
    item.Layer.Size = c.Size;
    item.Layer.X = c.X;
    item.Layer.Y = c.Y;
    item.Layer.Repeat = c.Repeat;
    paint::TTiling tiling = paint::Tiling(item, 40, 20, kViewport);
    EXPECT_FLOAT_EQ(tiling.Tile.X, c.Tile.X) << c.Name;
    EXPECT_FLOAT_EQ(tiling.Tile.Y, c.Tile.Y) << c.Name;
    EXPECT_FLOAT_EQ(tiling.Tile.Width, c.Tile.Width) << c.Name;
    EXPECT_FLOAT_EQ(tiling.Tile.Height, c.Tile.Height) << c.Name;
    EXPECT_FLOAT_EQ(tiling.StepX, c.StepX) << c.Name;
    EXPECT_FLOAT_EQ(tiling.StepY, c.StepY) << c.Name;
  }
}

TEST(BackgroundTiles, OriginClipAndFixedAttachment) {
  TBackgroundImageItem item = Box();
  item.Layer.Origin = style::TBackgroundBox::ContentBox;
  item.Layer.Clip = style::TBackgroundBox::PaddingBox;
  paint::TTiling tiling = paint::Tiling(item, 40, 20, kViewport);
  // The tile follows the origin and the area follows the clip: the content box starts at 10 + 5 +
  // 10 = 25 and 20 + 5 + 10 = 35, the padding box at 10 + 5 = 15.
  EXPECT_FLOAT_EQ(tiling.Tile.X, 25);
  EXPECT_FLOAT_EQ(tiling.Tile.Y, 35);
  EXPECT_FLOAT_EQ(tiling.Area.X, 15);
  EXPECT_FLOAT_EQ(tiling.Area.Width, 190);

  // Fixed: placed in the viewport (scrolled to 300), still painted only inside the box.
  item.Layer.Attachment = style::TBackgroundAttachment::Fixed;
  item.Layer.X = item.Layer.Y = TLength::Percentage(100);
  tiling = paint::Tiling(item, 40, 20, kViewport);
  // 100 % of the free space in the viewport: 800 - 40 = 760 across and 300 + (600 - 20) = 880
  // down. The content-box origin set above no longer counts, but the padding-box clip still does.
  EXPECT_FLOAT_EQ(tiling.Tile.X, 760);
  EXPECT_FLOAT_EQ(tiling.Tile.Y, 880);
  EXPECT_FLOAT_EQ(tiling.Area.Y, 25);
}
