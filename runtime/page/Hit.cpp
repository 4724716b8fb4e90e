#include "runtime/page/Hit.h"

#include <cwchar>

#include "base/Text.h"
#include "runtime/dom/Node.h"
#include "runtime/page/TextDecoding.h"

namespace page {

namespace {

bool Inside(const layout::TRect& r, float x, float y) { return x >= r.X && x < r.Right() && y >= r.Y && y < r.Bottom(); }

// The element a box stands for: its own, or for text and anonymous boxes the nearest parent's.
const layout::TBox* ElementBox(const layout::TBox* box) {
  while (box && !box->Element) box = box->Parent;
  return box;
}

layout::TRect TextArea(const layout::TTextFragment& text) {
  return {text.X, text.Baseline - text.Ascent, text.Width, text.Ascent + text.Descent};
}

// Boxes are tried in the reverse of the order they are painted in (CSS 2.1 Appendix E), so
// that the first one under the point is the one the reader sees there: in a stacking context
// its positive and zero z-index layers, then its flow (inline content, floats, then blocks,
// each last first), its negative layers, and its own box last.
class THitWalk {
public:
  THitWalk(float x, float y, float scrollY, THit& hit) : FX(x), FY(y), FScrollY(scrollY), FHit(hit) {}

  bool Context(const layout::TStackingContext& context) {
    if (!context.Root->IsFixed() || FInFixed) return Layers(context);
    // A fixed box stays where the viewport is, however far the page is scrolled: its boxes
    // are placed as if it were not.
    const float y = FY;
    FY -= FScrollY, FInFixed = true;
    const bool hit = Layers(context);
    FY = y, FInFixed = false;
    return hit;
  }

private:
  bool Layers(const layout::TStackingContext& context) {
    const layout::TBox& root = *context.Root;
    if (ClippedAbove(root)) return false;
    auto child = context.Children.rbegin();
    for (; child != context.Children.rend() && (*child)->Z >= 0; ++child)
      if (Context(**child)) return true;
    if (root.Kind == layout::TBoxKind::Inline) {
      if (Atoms(root) || Texts(Container(root), &root) || Pieces(root)) return true;
    } else if (!ClippedOut(root) && Flow(root)) {
      return true;
    }
    for (; child != context.Children.rend(); ++child)
      if (Context(**child)) return true;
    return root.Kind != layout::TBoxKind::Inline && Take(root, root.Frame);
  }

  // An invisible box is not hit: what is under it is, and its visible descendants are.
  bool Take(const layout::TBox& box, const layout::TRect& area) {
    if (!Inside(area, FX, FY) || box.Style->Visibility != style::TVisibility::Visible) return false;
    FHit.Box = ElementBox(&box);
    FHit.X = FX, FHit.Y = FY;
    return true;
  }

  // A scroll container or overflow clip keeps the point from what it holds.
  bool ClippedOut(const layout::TBox& box) const {
    return box.Parent && box.ClipsContent() && !Inside(box.PaddingBox(), FX, FY);
  }

  // Whether a clip around a layer's root, up its containing blocks, keeps the point from it.
  bool ClippedAbove(const layout::TBox& box) const {
    for (const layout::TBox* containing = box.ClipContainer(); containing; containing = containing->ClipContainer())
      if (ClippedOut(*containing)) return true;
    return false;
  }

  static const layout::TBox& Container(const layout::TBox& box) {
    const layout::TBox* b = box.Parent;
    while (b->Parent && b->Kind == layout::TBoxKind::Inline) b = b->Parent;
    return *b;
  }

  static bool InFlow(const layout::TBox& box) { return !box.InStackingTree() && !box.IsFloat(); }

  // What a painting root holds, as its flow paints it.
  bool Flow(const layout::TBox& box) {
    const layout::TBox* block = nullptr;
    return Inlines(box) || Floats(box, block) || (block && Take(*block, block->Frame));
  }

  // A float or an inline-block: painted whole, above the blocks around it.
  bool Atomic(const layout::TBox& box) { return (!ClippedOut(box) && Flow(box)) || Take(box, box.Frame); }

  // A container holds either lines or blocks.
  bool Inlines(const layout::TBox& box) {
    if (Marker(box)) return true;
    if (box.ChildrenInline) return Atoms(box) || Texts(box, nullptr) || Pieces(box);
    for (auto c = box.Children.rbegin(); c != box.Children.rend(); ++c) {
      const layout::TBox& child = **c;
      if (InFlow(child) && child.Kind == layout::TBoxKind::Container && !child.InlineLevel && !ClippedOut(child) &&
          Inlines(child))
        return true;
    }
    return false;
  }

  // An outside list marker, beside its item's first line, stands for the item.
  bool Marker(const layout::TBox& item) {
    if (item.Children.empty() || item.Children.front()->Kind != layout::TBoxKind::Marker) return false;
    const layout::TBox& marker = *item.Children.front();
    if (!marker.Image.empty() && Take(marker, marker.Frame)) return true;
    for (const layout::TLineBox& line : marker.Lines)
      for (const layout::TTextFragment& text : line.Texts)
        if (Take(marker, TextArea(text))) return true;
    return false;
  }

  // The replaced and inline-block boxes on box's lines, through its inline boxes.
  bool Atoms(const layout::TBox& box) {
    for (auto c = box.Children.rbegin(); c != box.Children.rend(); ++c) {
      const layout::TBox& child = **c;
      if (child.Kind == layout::TBoxKind::Text || !child.InlineLevel || !InFlow(child)) continue;
      if (child.Kind == layout::TBoxKind::Inline && Atoms(child)) return true;
      if (child.Kind == layout::TBoxKind::Replaced && Take(child, child.Frame)) return true;
      if (child.Kind == layout::TBoxKind::Container && Atomic(child)) return true;
    }
    return false;
  }

  // The text on a container's lines that belongs to layer: the flow's (null), or that of an
  // inline box painted as a layer of its own.
  bool Texts(const layout::TBox& container, const layout::TBox* layer) {
    for (const layout::TLineBox& line : container.Lines)
      for (const layout::TTextFragment& text : line.Texts)
        if (const layout::TRect area = TextArea(text);
            Inside(area, FX, FY) && LayerOf(*text.Box, container) == layer && Take(*text.Box, area))
          return FHit.Text = true;
    return false;
  }

  static const layout::TBox* LayerOf(const layout::TBox& box, const layout::TBox& container) {
    for (const layout::TBox* b = box.Parent; b && b != &container; b = b->Parent)
      if (b->InStackingTree()) return b;
    return nullptr;
  }

  // The inline boxes' own pieces, nested ones first: what is left once the text and the
  // atomic boxes on the lines were missed.
  bool Pieces(const layout::TBox& box) {
    for (auto c = box.Children.rbegin(); c != box.Children.rend(); ++c)
      if ((*c)->Kind == layout::TBoxKind::Inline && InFlow(**c) && Pieces(**c)) return true;
    if (box.Kind != layout::TBoxKind::Inline) return false;
    for (const layout::TInlineFragment& fragment : box.Fragments)
      if (Take(box, fragment.BorderBox)) return true;
    return false;
  }

  // The floats, painted over the block-level boxes' backgrounds and borders: the first float
  // under the point, else the first of those boxes (the deepest first), kept in block meanwhile.
  bool Floats(const layout::TBox& box, const layout::TBox*& block) {
    for (auto c = box.Children.rbegin(); c != box.Children.rend(); ++c) {
      const layout::TBox& child = **c;
      if (child.Kind == layout::TBoxKind::Text || child.InStackingTree()) continue;
      if (child.IsFloat()) {
        if (Atomic(child)) return true;
      } else if (child.Kind == layout::TBoxKind::Inline) {
        if (Floats(child, block)) return true;
      } else if (!child.InlineLevel) {
        if (!ClippedOut(child) && Floats(child, block)) return true;
        const bool painted = child.Kind == layout::TBoxKind::Container || child.Kind == layout::TBoxKind::Replaced;
        if (!block && painted && Inside(child.Frame, FX, FY)) block = &child;
      }
    }
    return false;
  }

  float FX, FY, FScrollY;
  bool FInFixed = false;
  THit& FHit;
};

std::vector<float> Coordinates(const std::wstring& text) {
  std::vector<float> numbers;
  const wchar_t* at = text.c_str();
  while (*at && numbers.size() < 4096) {
    wchar_t* end = nullptr;
    const float value = std::wcstof(at, &end);
    if (end == at) {
      ++at;
      continue;
    }
    numbers.push_back(value);
    at = end;
  }
  return numbers;
}

// Whether (x, y), relative to the image, is in the area's shape, as the HTML standard reads coords.
bool InShape(const dom::TElement& area, float x, float y) {
  const std::wstring* shapeText = area.Attribute(L"shape");
  const std::wstring shape = shapeText ? LowerCase(TrimSpace(*shapeText)) : L"rect";
  const std::wstring* coordsText = area.Attribute(L"coords");
  const std::vector<float> c = coordsText ? Coordinates(*coordsText) : std::vector<float>{};
  if (shape == L"default") return true;
  if (shape == L"circle" || shape == L"circ") {
    return c.size() >= 3 && (x - c[0]) * (x - c[0]) + (y - c[1]) * (y - c[1]) <= c[2] * c[2];
  }
  if (shape == L"poly" || shape == L"polygon") {
    bool in = false;
    const size_t n = c.size() / 2;
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
      const float xi = c[2 * i], yi = c[2 * i + 1], xj = c[2 * j], yj = c[2 * j + 1];
      if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
    }
    return in;
  }
  if (c.size() < 4) return false;
  return x >= std::min(c[0], c[2]) && x < std::max(c[0], c[2]) && y >= std::min(c[1], c[3]) && y < std::max(c[1], c[3]);
}

}  // namespace

THit HitTest(const layout::TLayoutTree& tree, float x, float y, float scrollY) {
  THit hit;
  hit.X = x, hit.Y = y;
  const layout::TStackingContext* stacking = tree.Stacking();
  if (!stacking) return hit;
  // Where no box is, the canvas stands for the root element, as in browsers.
  if (!THitWalk(x, y, scrollY, hit).Context(*stacking) && Inside({0, 0, tree.DocumentWidth(), tree.DocumentHeight()}, x, y))
    hit.Box = tree.Root();
  if (hit.Box) hit.Element = hit.Box->Element;
  return hit;
}

const dom::TElement* AreaAt(const dom::TElement& element, const THit& hit) {
  const std::wstring* usemap = element.Attribute(L"usemap");
  if (!element.IsHtml(L"img") || !usemap || !hit.Box || hit.Box->Element != &element) return nullptr;
  std::wstring_view name = TrimSpace(*usemap);
  if (name.empty() || name.front() != L'#') return nullptr;
  name.remove_prefix(1);
  const layout::TRect content = hit.Box->ContentBox();
  const dom::TDocument& document = element.Document();
  for (const dom::TNode* node = document.FirstChild(); node; node = node->NextInTree(&document)) {
    const auto* map = dynamic_cast<const dom::TElement*>(node);
    const std::wstring* mapName = map && map->IsHtml(L"map") ? map->Attribute(L"name") : nullptr;
    if (!map || !map->IsHtml(L"map") || !((mapName && *mapName == name) || map->Id() == name)) continue;
    for (const dom::TNode* inner = map->FirstChild(); inner; inner = inner->NextInTree(map))
      if (const auto* area = dynamic_cast<const dom::TElement*>(inner); area && area->IsHtml(L"area"))
        if (InShape(*area, hit.X - content.X, hit.Y - content.Y)) return area;
    return nullptr;
  }
  return nullptr;
}

std::vector<layout::TRect> Pieces(const layout::TLayoutTree& tree, const dom::TElement& element) {
  std::vector<layout::TRect> pieces;
  for (const layout::TBox* box : tree.BoxesOf(element)) {
    if (box->Kind != layout::TBoxKind::Inline) {
      pieces.push_back(box->Frame);
      continue;
    }
    for (const layout::TInlineFragment& fragment : box->Fragments) pieces.push_back(fragment.BorderBox);
  }
  return pieces;
}

}  // namespace page
