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

bool HitBox(const layout::TBox& box, float x, float y, THit& hit);

// An inline box's own pieces, its nested inline boxes' first: what is left once the text and
// the atomic boxes on its lines were missed.
bool HitInlinePieces(const layout::TBox& box, float x, float y, THit& hit) {
  for (auto child = box.Children.rbegin(); child != box.Children.rend(); ++child)
    if ((*child)->Kind == layout::TBoxKind::Inline && HitInlinePieces(**child, x, y, hit)) return true;
  for (const layout::TInlineFragment& fragment : box.Fragments)
    if (Inside(fragment.BorderBox, x, y)) {
      hit.Box = ElementBox(&box);
      return true;
    }
  return false;
}

// The deepest box under the point: boxes painted later first, then the text on the lines,
// then the inline boxes around that text, then the box itself.
bool HitBox(const layout::TBox& box, float x, float y, THit& hit) {
  if (box.Kind == layout::TBoxKind::Marker || box.Kind == layout::TBoxKind::Text) return false;
  if (!box.ClipsContent() || Inside(box.PaddingBox(), x, y)) {
    for (auto child = box.Children.rbegin(); child != box.Children.rend(); ++child)
      if (HitBox(**child, x, y, hit)) return true;
    for (const layout::TLineBox& line : box.Lines)
      for (const layout::TTextFragment& text : line.Texts)
        if (Inside({text.X, text.Baseline - text.Ascent, text.Width, text.Ascent + text.Descent}, x, y)) {
          hit.Box = ElementBox(text.Box);
          return true;
        }
    for (auto child = box.Children.rbegin(); child != box.Children.rend(); ++child)
      if ((*child)->Kind == layout::TBoxKind::Inline && HitInlinePieces(**child, x, y, hit)) return true;
  }
  if (box.Kind == layout::TBoxKind::Inline || !Inside(box.Frame, x, y)) return false;
  hit.Box = ElementBox(&box);
  return true;
}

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

THit HitTest(const layout::TLayoutTree& tree, float x, float y) {
  THit hit;
  hit.X = x, hit.Y = y;
  if (tree.Root() && HitBox(*tree.Root(), x, y, hit) && hit.Box) hit.Element = hit.Box->Element;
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
