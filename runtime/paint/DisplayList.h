// The display list: what a laid-out page paints, in paint order, in page coordinates (CSS pixels
// from the top left of the document). Built from the fragment tree in the order of CSS 2.1
// Appendix E; the painter draws it into a device context.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "runtime/image/Image.h"
#include "runtime/style/ComputedStyle.h"

namespace paint {

struct TRect {
  float X = 0, Y = 0, Width = 0, Height = 0;
  float Right() const { return X + Width; }
  float Bottom() const { return Y + Height; }
};

struct TEdges {
  float Top = 0, Right = 0, Bottom = 0, Left = 0;
};

// The radii of one rounded corner, horizontal and vertical.
struct TCorner {
  float X = 0, Y = 0;
};
struct TRadii {
  TCorner TopLeft, TopRight, BottomRight, BottomLeft;
  bool IsZero() const;
};

// A colour over a rectangle, rounded when radii are given (a background colour clipped to its
// rounded box); alpha blends.
struct TFillItem {
  TRect Rect;
  TRadii Radii;
  style::TColor Color;
};

// One background-image layer of a box: the three boxes it is placed and clipped by (border box,
// its border widths and padding), the box's outer radii, and the layer's own values.
struct TBackgroundImageItem {
  TRect BorderBox;
  TEdges Border;
  TEdges Padding;
  TRadii Radii;
  style::TBackgroundLayer Layer;
  std::shared_ptr<const image::TImage> Image;
  std::optional<TRect> Area;  // the painting area when not the layer's clip box (the canvas)
};

// The four sides of a border box; side colours meet at mitred corners. An outline is a border
// item around the border box (see OutlineItem).
struct TBorderItem {
  TRect Box;
  TRadii Radii;
  style::TBorderSide Top, Right, Bottom, Left;
};

// One box-shadow of a box: its border box, outer radii and border widths, and the shadow. An
// outer shadow shows only outside the border box, an inset one only inside the padding box.
struct TShadowItem {
  TRect Box;
  TRadii Radii;
  TEdges Border;
  style::TBoxShadow Shadow;
};

// Lines of one decorating box over the text it decorates, in that box's colour.
struct TTextDecoration {
  unsigned char Lines = style::DecorationNone;  // TTextDecorationLine bits
  style::TColor Color;
};

// A run of text on one line, in one font, from its left end at its baseline.
struct TTextItem {
  float X = 0, Baseline = 0;
  int Font = 0;                // an id of the layout's text interface
  std::wstring Text;           // transformed (text-transform) as laid out
  std::vector<int> Advances;   // per character, where layout measured them (spacing too); empty: the font's own
  style::TColor Color;
  std::vector<TTextDecoration> Decorations;  // the outermost decorating box's first
};

// A replaced image drawn into a box, scaled to it.
struct TImageItem {
  TRect Box;
  std::shared_ptr<const image::TImage> Image;
};

// A form control drawn the way the system draws its own (buttons, boxes, fields): over the
// box, in the system's theme where there is one, else in the classic look.
enum class TControlPart : unsigned char { PushButton, CheckBox, RadioButton, TextField, DropDown, ListBox };
enum TControlStates : unsigned {
  ControlChecked = 1, ControlPressed = 2, ControlDisabled = 4, ControlFocused = 8, ControlOpen = 16,
};
struct TControlItem {
  TRect Box;
  TControlPart Part = TControlPart::PushButton;
  unsigned States = 0;  // TControlStates bits
};

// What follows up to the matching pop is clipped to the (rounded) rectangle as well.
struct TPushClipItem {
  TRect Rect;
  TRadii Radii;
};
struct TPopClipItem {};

// What follows up to the matching pop is painted as one group, then blended with this opacity.
// Bounds hold everything the group paints.
struct TPushOpacityItem {
  float Opacity = 1;
  TRect Bounds;
};
struct TPopOpacityItem {};

// What follows up to the matching pop is fixed to the viewport (position: fixed): drawn where it
// is with the page not scrolled, whatever the scroll position.
struct TPushFixedItem {};
struct TPopFixedItem {};

using TDisplayItem = std::variant<TFillItem, TBackgroundImageItem, TBorderItem, TShadowItem, TTextItem, TImageItem, TControlItem,
                                  TPushClipItem, TPopClipItem, TPushOpacityItem, TPopOpacityItem, TPushFixedItem,
                                  TPopFixedItem>;

struct TDisplayList {
  std::vector<TDisplayItem> Items;
};

// The outline of a box as a border item: outside the border box by offset, the same on all sides.
TBorderItem OutlineItem(const TRect& borderBox, const style::TBorderSide& outline, float offset);

}  // namespace paint
