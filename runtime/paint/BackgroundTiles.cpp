/*
 * Works out the grid on which one background layer repeats; nothing is drawn here. Tiling picks
 * the positioning and painting boxes, SizeTile turns background-size into a tile size, and
 * PlaceAxis settles start, length and step for each axis separately. The size has to come first,
 * because percentage positions and the round and space rules depend on it.
 */
#include "runtime/paint/BackgroundTiles.h"

#include <algorithm>
#include <cmath>

#include "runtime/paint/Shapes.h"

namespace paint {

namespace {

using style::TBackgroundBox;
using style::TBackgroundRepeat;
using style::TBackgroundSize;

TRect BoxOf(const TBackgroundImageItem& item, TBackgroundBox box) {
  TRect rect = item.BorderBox;
  if (box == TBackgroundBox::BorderBox) return rect;
  rect = Inset(rect, item.Border);
  return box == TBackgroundBox::PaddingBox ? rect : Inset(rect, item.Padding);
}

// background-size against the positioning area, keeping the image's proportions where a side is auto.
void SizeTile(const TBackgroundSize& size, const TRect& area, float imageWidth, float imageHeight, TRect& tile) {
  const float ratio = imageHeight > 0 ? imageWidth / imageHeight : 1;
  if (size.Kind != TBackgroundSize::TKind::Lengths) {
    // For an area of 300 by 100 and an image of 100 by 50 the scales are 3 and 2: cover gives a
    // tile of 300 by 150, the other kind 200 by 100. The divisions rely on Tiling having turned
    // away image sizes of zero or less.
    const float across = area.Width / imageWidth, down = area.Height / imageHeight;
    const float scale = size.Kind == TBackgroundSize::TKind::Cover ? std::max(across, down) : std::min(across, down);
    tile.Width = imageWidth * scale;
    tile.Height = imageHeight * scale;
    return;
  }
  const bool autoWidth = size.Width.IsAuto(), autoHeight = size.Height.IsAuto();
  tile.Width = autoWidth ? imageWidth : size.Width.Resolve(area.Width);
  tile.Height = autoHeight ? imageHeight : size.Height.Resolve(area.Height);
  if (autoWidth && !autoHeight) tile.Width = tile.Height * ratio;
  if (autoHeight && !autoWidth) tile.Height = ratio > 0 ? tile.Width / ratio : 0;
}

// One axis: the tile's start and the step, given the area along it and the tile's length.
struct TAxis {
  float Start = 0, Length = 0, Step = 0;
};

TAxis PlaceAxis(TBackgroundRepeat repeat, bool repeats, const style::TLength& position, float areaStart,
                float areaLength, float tileLength) {
  TAxis axis{0, tileLength, repeats ? tileLength : 0};
  if (repeats && repeat == TBackgroundRepeat::Round && tileLength > 0) {
    // Area 100 and tile 30 give 3 tiles of 33.3. A tile more than twice the area rounds to 0
    // tiles, hence the minimum of 1.
    axis.Length = areaLength / std::max(1.0f, std::round(areaLength / tileLength));
    axis.Step = axis.Length;
  }
  if (repeats && repeat == TBackgroundRepeat::Space && tileLength > 0) {
    const float count = std::floor(areaLength / tileLength);
    if (count >= 2) {
      axis.Start = areaStart;  // the first and last tile touch the area's edges; position is unused
      // Area 100 and tile 30: three tiles leave 10 for two gaps, so the step is 35 and the last
      // tile ends at 100.
      axis.Step = tileLength + (areaLength - count * tileLength) / (count - 1);
      return axis;
    }
    axis.Step = 0;  // one tile at most: placed as with no-repeat
  }
  // The percentage applies to the room left beside the tile, so 50 centres it; that room is
  // negative when the tile is longer than the area.
  axis.Start = areaStart + position.Px + position.Percent * (areaLength - axis.Length) / 100;
  return axis;
}

}  // namespace

TTiling Tiling(const TBackgroundImageItem& item, float imageWidth, float imageHeight, const TRect& viewport) {
  const style::TBackgroundLayer& layer = item.Layer;
  const bool fixed = layer.Attachment == style::TBackgroundAttachment::Fixed;
  const TRect positioning = fixed ? viewport : BoxOf(item, layer.Origin);
  TTiling tiling;
  tiling.Area = item.Area ? *item.Area : BoxOf(item, layer.Clip);
  // Area is already set at this point, while Tile keeps its zero size.
  if (imageWidth <= 0 || imageHeight <= 0) return tiling;
  SizeTile(layer.Size, positioning, imageWidth, imageHeight, tiling.Tile);
  const bool repeatX = layer.Repeat != TBackgroundRepeat::RepeatY && layer.Repeat != TBackgroundRepeat::NoRepeat;
  const bool repeatY = layer.Repeat != TBackgroundRepeat::RepeatX && layer.Repeat != TBackgroundRepeat::NoRepeat;
  TAxis x = PlaceAxis(layer.Repeat, repeatX, layer.X, positioning.X, positioning.Width, tiling.Tile.Width);
  TAxis y = PlaceAxis(layer.Repeat, repeatY, layer.Y, positioning.Y, positioning.Height, tiling.Tile.Height);
  tiling.Tile = {x.Start, y.Start, x.Length, y.Length};
  tiling.StepX = x.Step;
  tiling.StepY = y.Step;
  return tiling;
}

}  // namespace paint
