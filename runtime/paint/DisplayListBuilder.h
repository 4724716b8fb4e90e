// Builds the display list of a laid-out page: the canvas, then every box's backgrounds,
// borders, text, images, list markers and outlines in the paint order of CSS 2.1 Appendix E,
// with the clips of overflow, the opacity groups and the parts fixed to the viewport, and the
// scroll bars of scroll containers (ScrollBars.h; the viewport's own are the integration's).
#pragma once
#include <memory>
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

// The display list of tree as it is laid out (and scrolled). measure is the one it was laid
// out with: spaced text is given the advances layout placed it by, alt text a font.
TDisplayList BuildDisplayList(const layout::TLayoutTree& tree, layout::TTextMeasure& measure,
                              const TImageSource& images, const TSelectionPaint* selection = nullptr);

}  // namespace paint
