// The layout of a document: its box tree built from the document and its styles, laid out in
// a viewport, with what the later stages read: every element's border box in page
// coordinates, the line boxes with their text runs (on the boxes), the stacking contexts in
// paint order, and the scroll state of scroll containers. Boxes are kept per element so that
// a change can later be laid out again from the containing block of what changed.
#pragma once
#include <memory>
#include <span>
#include <vector>

#include "runtime/layout/Box.h"
#include "runtime/layout/ImageSizes.h"
#include "runtime/layout/TextMeasure.h"

namespace dom {
class TDocument;
class TElement;
}

namespace layout {

struct TElementBox {
  const dom::TElement* Element = nullptr;
  TRect BorderBox;      // all zero for an element without a box, as browsers report it
  bool HasBox = false;
};

// A stacking context (or a positioned box with z-index auto, painted as if it were one) and
// the ones painted within it, in CSS 2.1 Appendix E order: negative z-index first, then z-index
// auto and 0 in tree order, then positive. The root's own flow is painted where z-index 0 starts.
struct TStackingContext {
  TBox* Root = nullptr;
  int Z = 0;
  bool Atomic = true;  // false for a positioned box with z-index auto: its positioned descendants belong to the parent
  std::vector<std::unique_ptr<TStackingContext>> Children;
};

class TLayoutTree {
public:
  TLayoutTree(const dom::TDocument& document, const style::TStyleSource& styles, TTextMeasure& measure,
              const TImageSizeSource& images);
  ~TLayoutTree();
  TLayoutTree(const TLayoutTree&) = delete;
  TLayoutTree& operator=(const TLayoutTree&) = delete;

  // Builds the box tree again from the document and its styles (after either changed); the
  // scroll containers of the same elements keep their scroll offsets.
  void Rebuild();
  // After a restyle that changed only what is painted: the boxes take their new styles and
  // keep their places, with no layout.
  void TakeNewStyles();
  // Lays the box tree out in a viewport of the given size; builds it first if needed.
  void Layout(float viewportWidth, float viewportHeight);

  TBox* Root() const { return FRoot.get(); }
  // The boxes of an element in order (an inline box split around blocks has several); empty for none.
  std::span<TBox* const> BoxesOf(const dom::TElement& element) const;
  // Every element of the document in tree order with its border box: for an element with
  // several boxes or fragments, the rectangle around them all.
  std::vector<TElementBox> BorderBoxes() const;
  const TStackingContext* Stacking() const { return FStacking.get(); }
  // The size of what the page holds, for the viewport's scroll range.
  float DocumentWidth() const { return FDocumentWidth; }
  float DocumentHeight() const { return FDocumentHeight; }
  // Whether the viewport shows its vertical scroll bar (kScrollbarWidth at its right edge).
  bool ViewportScrollbar() const { return FScrollbar; }
  // Scrolls a scroll container's content to (x, y), held to its scroll range.
  void ScrollTo(TBox& box, float x, float y);

private:
  void MeasureOverflow(TBox& box);

  const dom::TDocument& FDocument;
  const style::TStyleSource& FStyles;
  TTextMeasure& FMeasure;
  const TImageSizeSource& FImages;
  std::unique_ptr<TBox> FRoot;
  // Every element's boxes, by element and in tree order for each: found by halving, which
  // spares a map entry and a vector for each element.
  std::vector<const dom::TElement*> FBoxElements;
  std::vector<TBox*> FBoxes;
  std::unique_ptr<TStackingContext> FStacking;
  float FDocumentWidth = 0, FDocumentHeight = 0;
  bool FScrollbar = false;
};

}  // namespace layout
