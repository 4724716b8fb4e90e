// Replaced elements (CSS 2.1 sections 10.3.2 and 10.6.2): images, form controls, frames and
// embedded objects take a natural size from what they show, and width, height and their
// limits scale it keeping its ratio.
#include <algorithm>
#include <cwchar>
#include <cwctype>

#include "runtime/dom/Node.h"
#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

float NumberAttribute(const dom::TElement& element, const wchar_t* name, float fallback) {
  const std::wstring* value = element.Attribute(name);
  if (!value) return fallback;
  wchar_t* end = nullptr;
  double number = std::wcstod(value->c_str(), &end);
  // A percentage is a length for style to resolve, not a natural size.
  bool pixels = end != value->c_str() && number >= 0 && *end != L'%';
  return pixels ? Clamp(static_cast<float>(number)) : fallback;
}

}  // namespace

void TFormatter::SizeReplaced(TBox& box, const TContaining& containing) {
  const dom::TElement* element = box.Element;
  const style::TComputedStyle& s = *box.Style;
  float width = 0, height = 0;
  std::optional<float> baseline;  // from the content top, for controls that show text
  std::optional<TImageSize> image = box.Image.empty() ? std::nullopt : FImages.SizeOf(box.Image);
  auto lineOf = [&](TFontMetrics m) { return m.LineSpacing(); };
  std::wstring type = element && element->Attribute(L"type") ? *element->Attribute(L"type") : L"";
  for (wchar_t& c : type) c = static_cast<wchar_t>(std::towlower(c));
  if (image) {
    width = image->Width, height = image->Height;
  } else if (!element) {
  } else if (element->IsHtml(L"img") || (element->IsHtml(L"input") && type == L"image")) {
    width = NumberAttribute(*element, L"width", 0);
    height = NumberAttribute(*element, L"height", 0);
  } else if (element->IsHtml(L"input") && (type == L"checkbox" || type == L"radio")) {
    width = height = 13;
  } else if (element->IsHtml(L"input") || element->IsHtml(L"textarea") || element->IsHtml(L"select")) {
    TFontMetrics m = MetricsOf(s);
    float line = lineOf(m);
    baseline = m.Ascent + (line - m.Ascent - m.Descent) / 2;
    if (element->IsHtml(L"select")) {
      TFontId font = FontFor(s);
      float widest = 0;
      for (const dom::TNode* n = element->FirstChild(); n; n = n->NextInTree(element))
        if (n->IsElement() && static_cast<const dom::TElement*>(n)->IsHtml(L"option"))
          widest = std::max(widest, FMeasure.Advance(font, n->TextContent()));
      width = widest + 20;  // room for the drop-down arrow
      height = line;
    } else {
      bool area = element->IsHtml(L"textarea");
      float chars = NumberAttribute(*element, area ? L"cols" : L"size", 20);
      width = std::max(0.f, chars - 1) * m.AverageCharWidth + m.MaxCharWidth;
      height = area ? line * NumberAttribute(*element, L"rows", 2) : line;
    }
  } else {
    // Frames, embedded objects and canvases: the default object size.
    width = NumberAttribute(*element, L"width", 300);
    height = NumberAttribute(*element, L"height", 150);
  }
  float ratio = width > 0 && height > 0 ? width / height : 0;
  float edgesX = box.Border.Horizontal() + box.Padding.Horizontal();
  float edgesY = box.Border.Vertical() + box.Padding.Vertical();
  bool borderBox = s.BoxSizing == style::TBoxSizing::BorderBox;
  std::optional<float> w, h;
  if (s.Width.IsFixed()) w = std::max(0.f, Px(s.Width, containing.Width) - (borderBox ? edgesX : 0));
  if (auto sh = SpecifiedHeight(box, containing.Height)) h = *sh;
  if (!w && !h) {
    w = width, h = height;
  } else if (!w) {
    w = ratio > 0 ? *h * ratio : width;
  } else if (!h) {
    h = ratio > 0 ? *w / ratio : height;
  }
  float borderWidth = ClampWidth(*this, box, *w + edgesX, containing.Width, containing.Width);
  float contentHeight = ClampHeight(box, *h, containing.Height);
  box.Frame.Width = borderWidth;
  box.Frame.Height = contentHeight + edgesY;
  box.HasBaseline = baseline.has_value();
  if (baseline) box.Baseline = box.Frame.Y + box.Border.Top + box.Padding.Top + *baseline;
}

}  // namespace layout
