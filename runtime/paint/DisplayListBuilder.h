// Builds the display list of a laid-out page: the canvas, then every box's backgrounds,
// borders, text, images, list markers and outlines in the paint order of CSS 2.1 Appendix E,
// with the clips of overflow, the opacity groups and the parts fixed to the viewport, and the
// scroll bars of scroll containers (ScrollBars.h; the viewport's own are the integration's).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/image/Image.h"
#include "runtime/layout/Layout.h"
#include "runtime/paint/DisplayList.h"

namespace paint {

// What the integration knows of an image the page uses.
struct TFetchedImage {
  std::shared_ptr<const image::TImage> Image;  // null until it has arrived, and when it failed
  bool Failed = false;                          // it will not arrive: missing, not an image, too large
};

// Where the builder gets decoded images: by the address as the page wrote it (src) or as
// style resolved it (backgrounds, list-style-image), as layout asked for their sizes.
class TImageSource {
public:
  virtual ~TImageSource() = default;
  virtual TFetchedImage ImageOf(const std::wstring& address) const = 0;
};

// Selected text: per run, the area of the selected characters; painted in the highlight
// colours (the system's, as the integration gives them) where the run is painted.
struct TTextHighlight {
  const layout::TTextFragment* Fragment = nullptr;
  layout::TRect Rect;
};
struct TSelectionPaint {
  std::vector<TTextHighlight> Runs;
  style::TColor Background, Text;
};

// How form controls look, from whoever keeps their state: what a control's box shows, in the
// box's place in paint order, and what lies over the whole page (an open drop-down list).
struct TControlLook {
  bool Native = false;  // the items stand for the box's CSS background and border too
  std::vector<TDisplayItem> Items;
};
class TControlSource {
public:
  virtual ~TControlSource() = default;
  // None for a box that is no form control.
  virtual std::optional<TControlLook> LookOf(const layout::TBox& box) const = 0;
  virtual void AddOverlay(std::vector<TDisplayItem>& items) const = 0;
};

// The display list of tree as it is laid out (and scrolled). measure is the one it was laid
// out with: spaced text is given the advances layout placed it by, alt text a font. Without
// controls, form controls show only their CSS boxes.
TDisplayList BuildDisplayList(const layout::TLayoutTree& tree, layout::TTextMeasure& measure,
                              const TImageSource& images, const TSelectionPaint* selection = nullptr,
                              const TControlSource* controls = nullptr);

}  // namespace paint
