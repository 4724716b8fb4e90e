/*
 * Builds a tree of layout boxes for a document, lays it out for a viewport and answers which
 * rectangles its elements take. Rebuild makes the tree and an index of boxes sorted by element
 * address; Layout calls it if there is no tree yet, then runs the formatter, measures overflow and
 * gathers the stacking contexts. The index and the stacking contexts hold bare pointers into the
 * tree, so they live no longer than it does. Scrolling shifts the stored coordinates of the
 * content itself, so rectangles read afterwards already include it.
 */
#include "runtime/layout/Layout.h"

#include <algorithm>
#include <functional>

#include "runtime/dom/Node.h"
#include "runtime/layout/BoxTree.h"
#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

// An empty rectangle still counts: {0, 0, 0, 0} with {40, 40, 10, 10} gives {0, 0, 50, 50}.
// Callers therefore start from a real rectangle.
TRect Union(const TRect& a, const TRect& b) {
  float x = std::min(a.X, b.X), y = std::min(a.Y, b.Y);
  return {x, y, std::max(a.Right(), b.Right()) - x, std::max(a.Bottom(), b.Bottom()) - y};
}

// Parents come before children, so several boxes of one element are listed in tree order.
// Anonymous, pseudo-element and text boxes stay out of the index.
void CollectBoxes(TBox& box, std::vector<std::pair<const dom::TElement*, TBox*>>& boxes) {
  if (box.Element && box.Pseudo == style::TPseudo::None && box.Kind != TBoxKind::Text) boxes.emplace_back(box.Element, &box);
  for (auto& child : box.Children) CollectBoxes(*child, boxes);
}

// ZIndex is tested for being set, not for its value: a positioned box with z-index 0 makes a
// context too.
bool MakesStackingContext(const TBox& box) {
  const style::TComputedStyle& s = *box.Style;
  return (box.IsPositioned() && s.ZIndex) || s.Opacity < 1 || s.Position == style::TPosition::Fixed ||
         s.Position == style::TPosition::Sticky;
}

void CollectStacking(TBox& box, TStackingContext& context) {
  for (auto& child : box.Children) {
    if (child->Kind == TBoxKind::Text) continue;  // it holds nothing
    // An anonymous box makes no context of its own, but its descendants still belong to the
    // surrounding one.
    if (!child->Element) {
      CollectStacking(*child, context);
      continue;
    }
    if (MakesStackingContext(*child)) {
      auto inner = std::make_unique<TStackingContext>();
      inner->Root = child.get();
      // z-index counts for positioned boxes alone: an unpositioned box with opacity 0.5 and
      // z-index 5 is sorted at 0.
      inner->Z = child->IsPositioned() ? child->Style->ZIndex.value_or(0) : 0;
      CollectStacking(*child, *inner);
      context.Children.push_back(std::move(inner));
    } else if (child->IsPositioned()) {
      // A positioned box without a context of its own gets a layer, but its descendants are
      // gathered into the outer context, where they are sorted as the layer's siblings. Pushing
      // the layer first keeps it ahead of those with an equal Z.
      auto layer = std::make_unique<TStackingContext>();
      layer->Root = child.get();
      layer->Atomic = false;
      context.Children.push_back(std::move(layer));
      CollectStacking(*child, context);
    } else {
      CollectStacking(*child, context);
    }
  }
  // The recursion passes the same context down through many boxes; sorting waits for the call that
  // started at its root, when the list is complete. A stable sort keeps tree order among equal Z
  // values.
  if (context.Root == &box)
    std::stable_sort(context.Children.begin(), context.Children.end(),
                     [](const auto& a, const auto& b) { return a->Z < b->Z; });
}

// The box's own frame and its markers stay put; its lines, their text and the other children move.
void MoveContent(TBox& box, float dx, float dy) {
  for (TLineBox& line : box.Lines) {
    line.Rect.X += dx;
    line.Rect.Y += dy;
    line.Baseline += dy;
    for (TTextFragment& text : line.Texts) {
      text.X += dx;
      text.Baseline += dy;
    }
  }
  for (auto& child : box.Children)
    if (child->Kind != TBoxKind::Marker) MoveBox(*child, dx, dy, true);
}

// The child of the block container that holds an inline box (through its anonymous block).
const TBox* InContainer(const TBox& box) {
  // With no such container above, the climb ends at the top of the tree and the result has no
  // parent, which HoistedArea checks for.
  const TBox* b = &box;
  while (b->Parent && !(b->Parent->Element && b->Parent->Kind == TBoxKind::Container)) b = b->Parent;
  return b;
}

// The blocks an inline box was split around, as wide as their container, as browsers count
// them in the inline's rectangles.
TRect HoistedArea(const TBox& first, const TBox& last) {
  const TBox* from = InContainer(first);
  const TBox* to = InContainer(last);
  const TBox* container = from->Parent;
  TRect area = first.Fragments.empty() ? first.Frame : first.Fragments.front().BorderBox;
  if (!container || to->Parent != container) return area;
  TRect content = container->ContentBox();
  // Counts the children strictly between the two ends: for [from, block, to] just the block, and
  // nothing when both ends are the same child.
  bool inside = false;
  for (const auto& child : container->Children) {
    if (child.get() == to) break;
    if (inside && !child->IsOutOfFlow() && !child->IsFloat())
      area = Union(area, {content.X, child->Frame.Y, content.Width, child->Frame.Height});
    inside = inside || child.get() == from;
  }
  return area;
}

}  // namespace

TLayoutTree::TLayoutTree(const dom::TDocument& document, const style::TStyleSource& styles, TTextMeasure& measure,
                         const TImageSizeSource& images)
    : FDocument(document), FStyles(styles), FMeasure(measure), FImages(images) {}

TLayoutTree::~TLayoutTree() = default;

void TLayoutTree::Rebuild() {
  struct TScrolled {
    const dom::TElement* Element;
    float X, Y;
  };
  // Scroll offsets live in the boxes about to be destroyed, so they are carried over by element.
  // An element that gets no new box loses its offset.
  std::vector<TScrolled> scrolled;
  for (size_t i = 0; i < FBoxes.size(); ++i)
    if (FBoxes[i]->ScrollX != 0 || FBoxes[i]->ScrollY != 0)
      scrolled.push_back({FBoxElements[i], FBoxes[i]->ScrollX, FBoxes[i]->ScrollY});
  // These point into the old tree and have to go before it is replaced. The stacking contexts stay
  // empty until the next Layout.
  FStacking.reset();
  FBoxElements.clear();
  FBoxes.clear();
  FRoot = TBoxTreeBuilder(FStyles).Build(FDocument);
  if (FRoot) {
    std::vector<std::pair<const dom::TElement*, TBox*>> boxes;
    CollectBoxes(*FRoot, boxes);
    // Stability matters: BorderBoxes takes the front and back boxes of an element as its first and
    // last pieces in tree order.
    std::stable_sort(boxes.begin(), boxes.end(),
                     [](const auto& a, const auto& b) { return std::less<>()(a.first, b.first); });
    FBoxElements.reserve(boxes.size());
    FBoxes.reserve(boxes.size());
    for (const auto& [element, box] : boxes) FBoxElements.push_back(element), FBoxes.push_back(box);
  }
  // Layout holds them to the new scroll range.
  for (const TScrolled& s : scrolled)
    for (TBox* box : BoxesOf(*s.Element)) box->ScrollX = s.X, box->ScrollY = s.Y;
}

void TLayoutTree::TakeNewStyles() {
  // The qualified name reaches the free function; unqualified, it would find this method.
  if (FRoot) layout::TakeNewStyles(*FRoot, FStyles);
}

void TLayoutTree::Layout(float viewportWidth, float viewportHeight) {
  if (!FRoot) Rebuild();
  FDocumentWidth = viewportWidth, FDocumentHeight = viewportHeight;
  FScrollbar = false;
  if (!FRoot) return;
  // The viewport shows a vertical scroll bar when the page is taller than it (or always, for
  // overflow scroll); the page is then laid out in the narrower width.
  style::TOverflow overflow = FRoot->Style->OverflowY;
  if (overflow == style::TOverflow::Visible)
    for (auto& child : FRoot->Children)
      if (child->Element && child->Element->IsHtml(L"body")) overflow = child->Style->OverflowY;
  bool clipped = overflow == style::TOverflow::Hidden || overflow == style::TOverflow::Clip;
  float width = std::max(0.f, viewportWidth), height = std::max(0.f, viewportHeight);
  // Most pages are taller than the window: they are laid out once, beside the scroll bar; a
  // page that turns out to fit is laid out again in the whole width, which is cheap for it.
  FScrollbar = !clipped;
  for (int pass = 0; pass < 2; ++pass) {
    // MeasureOverflow can only enlarge these, so a second pass must not inherit the size found by
    // the first.
    FDocumentWidth = width, FDocumentHeight = height;
    TFormatter formatter(FMeasure, FImages, FScrollbar ? std::max(0.f, width - kScrollbarWidth) : width, height,
                         FDocument.Mode());
    formatter.LayoutRoot(*FRoot);
    MeasureOverflow(*FRoot);
    // Half a pixel of excess is tolerated: in a height of 800, a page of 800.3 is laid out again
    // without the bar, one of 801 keeps it. The second pass always ends here, as FScrollbar is
    // then false.
    if (!FScrollbar || overflow == style::TOverflow::Scroll || FDocumentHeight > height + 0.5f) break;
    FScrollbar = false;
  }
  // Made anew after each layout, so changed z-index, opacity or position values take effect here.
  FStacking = std::make_unique<TStackingContext>();
  FStacking->Root = FRoot.get();
  CollectStacking(*FRoot, *FStacking);
}

// Sizes the scrollable overflow of each scroll container, puts back its scroll offset, and
// answers the area box and what it shows take, as its container sees them.
void TLayoutTree::MeasureOverflow(TBox& box) {
  struct TWalk {
    static TRect Extent(TBox& b) {
      // area is the box itself, inner what it holds. A scroll container reports just area, so its
      // overflow doesn't enlarge its ancestors; other boxes report both.
      TRect area = b.Frame;
      for (const TInlineFragment& f : b.Fragments) area = Union(area, f.BorderBox);
      TRect inner = b.Kind == TBoxKind::Container ? b.PaddingBox() : area;
      for (const TLineBox& line : b.Lines)
        for (const TTextFragment& text : line.Texts)
          inner = Union(inner, {text.X, text.Baseline - text.Ascent, text.Width, text.Ascent + text.Descent});
      // Fixed boxes stay with the viewport: they make nothing scroll.
      for (auto& child : b.Children)
        if (child->Kind != TBoxKind::Text && !(child->IsOutOfFlow() && child->Style->Position == style::TPosition::Fixed))
          inner = Union(inner, Extent(*child));
      if (!b.IsScrollContainer()) return Union(area, inner);
      TRect padding = b.PaddingBox();
      padding.Width = std::max(0.f, padding.Width - b.ScrollbarWidth);
      b.ScrollWidth = std::max(padding.Width, inner.Right() - padding.X + b.Padding.Right);
      b.ScrollHeight = std::max(padding.Height, inner.Bottom() - padding.Y + b.Padding.Bottom);
      // The sizes above are at least those of the padding box, so the upper bounds can't fall
      // below zero, which std::clamp requires.
      float x = std::clamp(b.ScrollX, 0.f, b.ScrollWidth - padding.Width);
      float y = std::clamp(b.ScrollY, 0.f, b.ScrollHeight - padding.Height);
      b.ScrollX = x, b.ScrollY = y;
      // Shifts by the whole offset, so the content must be where the formatter put it, unscrolled.
      // Running this twice on one layout would shift it twice.
      MoveContent(b, -x, -y);
      return area;
    }
  };
  TRect page = TWalk::Extent(box);
  // Starts from the viewport size, so the document is never smaller than that. Content sticking
  // out to the left or above adds nothing.
  FDocumentWidth = std::max(FDocumentWidth, page.Right() + box.Margin.Right);
  FDocumentHeight = std::max(FDocumentHeight, page.Bottom() + box.Margin.Bottom);
}

void TLayoutTree::ScrollTo(TBox& box, float x, float y) {
  if (!box.IsScrollContainer()) return;
  TRect padding = box.PaddingBox();
  padding.Width = std::max(0.f, padding.Width - box.ScrollbarWidth);
  x = std::clamp(x, 0.f, std::max(0.f, box.ScrollWidth - padding.Width));
  y = std::clamp(y, 0.f, std::max(0.f, box.ScrollHeight - padding.Height));
  // The content already carries the old offset, so it moves by the difference: from 30 to 50
  // shifts it by -20. The new offsets must be stored after this.
  MoveContent(box, box.ScrollX - x, box.ScrollY - y);
  box.ScrollX = x, box.ScrollY = y;
}

// A binary search that relies on the order made in Rebuild. An element without boxes gives an
// empty span; the span points into FBoxes and is invalid after the next Rebuild.
std::span<TBox* const> TLayoutTree::BoxesOf(const dom::TElement& element) const {
  auto [first, last] = std::equal_range(FBoxElements.begin(), FBoxElements.end(), &element, std::less<>());
  return {FBoxes.data() + (first - FBoxElements.begin()), static_cast<size_t>(last - first)};
}

// Gives one entry per element in document order, including those without a box, whose HasBox is
// not set here. An inline box contributes its fragments, any other its frame.
std::vector<TElementBox> TLayoutTree::BorderBoxes() const {
  std::vector<TElementBox> result;
  for (const dom::TNode* node = FDocument.FirstChild(); node; node = node->NextInTree(&FDocument)) {
    if (!node->IsElement()) continue;
    TElementBox entry;
    entry.Element = static_cast<const dom::TElement*>(node);
    const std::span<TBox* const> boxes = BoxesOf(*entry.Element);
    for (const TBox* box : boxes) {
      std::vector<TRect> rects;
      if (box->Kind == TBoxKind::Inline)
        for (const TInlineFragment& f : box->Fragments) rects.push_back(f.BorderBox);
      else
        rects.push_back(box->Frame);
      for (const TRect& r : rects) {
        entry.BorderBox = entry.HasBox ? Union(entry.BorderBox, r) : r;
        entry.HasBox = true;
      }
    }
    // Several boxes beginning with an inline one mean an inline split around blocks. Those blocks
    // belong to other elements, so their area has to be added separately.
    if (boxes.size() > 1 && boxes.front()->Kind == TBoxKind::Inline)
      entry.BorderBox = Union(entry.BorderBox, HoistedArea(*boxes.front(), *boxes.back()));
    result.push_back(entry);
  }
  return result;
}

}  // namespace layout
