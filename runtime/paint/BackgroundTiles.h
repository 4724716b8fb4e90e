// Where the tiles of a background image go (CSS Backgrounds 3): the positioning area, the tile
// size from background-size, the first tile from background-position, and the steps between
// tiles from background-repeat (repeat, space, round, no-repeat per axis).
#pragma once
#include "runtime/paint/DisplayList.h"

namespace paint {

struct TTiling {
  TRect Area;          // the painting area (background-clip's box); nothing is drawn outside it
  TRect Tile;          // one tile: its size, and a position on the grid
  float StepX = 0;     // from one tile to the next; 0 where that axis does not repeat
  float StepY = 0;
};

// The tiling of item's layer for an image of that intrinsic size. viewport is the visible part
// of the page, for background-attachment fixed. Empty tiles (size 0) paint nothing.
TTiling Tiling(const TBackgroundImageItem& item, float imageWidth, float imageHeight, const TRect& viewport);

}  // namespace paint
