// Replaced elements (CSS 2.1 sections 10.3.2 and 10.6.2): images, form controls, frames and
// embedded objects take a natural size from what they show, and width, height and their
// limits scale it keeping its ratio.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>

#include "runtime/dom/Node.h"
#include "runtime/layout/ControlSizes.h"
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

// A whole number above zero, as cols, rows and size must be; fallback for anything else.
float PositiveAttribute(const dom::TElement& element, const wchar_t* name, float fallback) {
  const std::wstring* value = element.Attribute(name);
  if (!value) return fallback;
  int number = _wtoi(value->c_str());
  return number > 0 ? static_cast<float>(std::min(number, 100000)) : fallback;
}

// Families (named first, as written) whose fonts' average character width browsers do not
// trust: fields in them are sized by the width of "0" and get no room for a wider glyph.
bool TrustsAverageWidth(const style::TComputedStyle& style) {
  static const wchar_t* const kUntrusted[] = {
      L"American Typewriter", L"Arial Hebrew", L"Chalkboard", L"Cochin", L"Corsiva Hebrew", L"Courier",
      L"Euphemia UCAS", L"Geneva", L"Gill Sans", L"Hei", L"Helvetica", L"Hoefler Text", L"InaiMathi",
      L"Lucida Grande", L"Marker Felt", L"Monaco", L"Mshtakan", L"New Peninim MT", L"Osaka", L"Raanana",
      L"STHeiti", L"Symbol", L"Times", L"Apple Braille", L"Apple LiGothic", L"Apple LiSung", L"Apple Symbols",
      L"AppleGothic", L"AppleMyungjo", L"#GungSeo", L"#HeadLineA", L"#PCMyungjo", L"#PilGi"};
  if (style.FontFamily.empty()) return true;
  return std::none_of(std::begin(kUntrusted), std::end(kUntrusted),
                      [&](const wchar_t* name) { return style.FontFamily.front() == name; });
}

}  // namespace

std::wstring ImageName(const dom::TElement& element) {
  const std::wstring* srcset = element.IsHtml(L"img") ? element.Attribute(L"srcset") : nullptr;
  if (srcset && srcset->find_first_not_of(L" \t\n\r\f") != std::wstring::npos) {
    // Two images with one srcset choose apart when their sizes differ.
    const std::wstring* sizes = element.Attribute(L"sizes");
    return sizes ? *srcset + L"\n" + *sizes : *srcset;
  }
  const std::wstring* src = element.Attribute(L"src");
  return src ? *src : L"";
}

int ListBoxRows(const dom::TElement& select) {
  const std::wstring* size = select.Attribute(L"size");
  int rows = size ? _wtoi(size->c_str()) : 0;
  if (rows > 1) return std::min(rows, 100000);
  return select.HasAttribute(L"multiple") ? (rows == 1 ? 1 : 4) : 0;
}

float ListRowHeight(TTextMeasure& measure, const style::TComputedStyle& style) {
  return std::max(measure.Metrics(measure.Font(FontOf(style))).LineSpacing(), 1.2f * style.FontSize) + 1;
}

void TFormatter::SizeReplaced(TBox& box, const TContaining& containing) {
  const dom::TElement* element = box.Element;
  const style::TComputedStyle& s = *box.Style;
  const float zoom = s.Zoom;  // what is given in CSS pixels here grows with the page's zoom
  TImageSize natural;
  std::optional<float> baseline;  // from the content top, for controls that show text
  std::wstring type = element && element->Attribute(L"type") ? *element->Attribute(L"type") : L"";
  for (wchar_t& c : type) c = static_cast<wchar_t>(std::towlower(c));
  bool image = !element || element->IsHtml(L"img") || (element->IsHtml(L"input") && type == L"image");
  bool pending = false;  // an image not yet arrived, or failed, takes no room but what the page gives it
  if (image) {
    // An image with no address at all has failed as surely as one that was not found.
    std::optional<TImageSize> known = box.Image.empty() ? TImageSize::Failure() : FImages.SizeOf(box.Image);
    pending = !known || known->Failed;
    if (known)
      natural = *known;
    else if (element)
      natural = TImageSize(NumberAttribute(*element, L"width", 0) * zoom, NumberAttribute(*element, L"height", 0) * zoom);
    if (natural.Failed && element) {
      const std::wstring* alt = element->Attribute(L"alt");
      if (alt && !alt->empty()) {
        SizeAltText(box, *alt);
        return;
      }
      // The broken-image icon, unless the page gave a size or said the image is decoration.
      if (!alt) natural = TImageSize(kBrokenImageIcon * zoom, kBrokenImageIcon * zoom);
    }
  } else if (element->IsHtml(L"input") && (type == L"checkbox" || type == L"radio")) {
    // The 13px box sits on the baseline with its bottom border edge; a margin below hangs under it.
    natural.Width = natural.Height = 13 * zoom;
    baseline = 13 * zoom;
  } else if (element->IsHtml(L"select")) {
    TFontMetrics m = MetricsOf(s);
    TFontId font = FontFor(s);
    float widest = 0;
    for (const dom::TNode* n = element->FirstChild(); n; n = n->NextInTree(element))
      if (n->IsElement() && static_cast<const dom::TElement*>(n)->IsHtml(L"option"))
        widest = std::max(widest, FMeasure.Advance(font, n->TextContent()));
    if (int rows = ListBoxRows(*element)) {
      // Rows of options (2px of padding each side) beside the list's scroll bar.
      natural.Width = widest + 4 * zoom + kScrollbarWidth;
      natural.Height = rows * ListRowHeight(FMeasure, s);
      baseline = *natural.Height - 2;  // where browsers put a list box's baseline, over its bottom edge
    } else {
      // The chosen option's text, whole pixels of it, a pixel above and below it, and the
      // room of the arrow button.
      natural.Width = std::ceil(widest) + 20 * zoom;
      natural.Height = m.Ascent + m.Descent + 2;
      baseline = 1 + m.Ascent;
    }
  } else if (element->IsHtml(L"input") || element->IsHtml(L"textarea")) {
    // Sized in characters of the font's average width, the columns rounded up to whole pixels:
    // a field has room for its widest glyph past the last, a text area room for its scroll bar.
    // Browsers round an average width that is a half pixel or more past a whole one up to the
    // next, and keep one below that as it is.
    TFontId font;
    TFontMetrics m = MetricsOf(s, &font);
    float line = m.LineSpacing();
    bool trusted = TrustsAverageWidth(s);
    float average = trusted ? std::max(m.AverageCharWidth, std::round(m.AverageCharWidth)) : FMeasure.Advance(font, L"0");
    if (element->IsHtml(L"textarea")) {
      // No baseline: its bottom margin edge sits on the line's, as for a scrolling block.
      bool scrolls = s.OverflowY == style::TOverflow::Auto || s.OverflowY == style::TOverflow::Scroll;
      natural.Width = std::ceil(average * PositiveAttribute(*element, L"cols", 20)) + (scrolls ? kScrollbarWidth : 0);
      natural.Height = line * PositiveAttribute(*element, L"rows", 2);
    } else {
      float size = PositiveAttribute(*element, L"size", 20);
      natural.Width = std::ceil(average * size) + (trusted ? m.MaxCharWidth - average : 0);
      natural.Height = line;
      baseline = m.Ascent + (line - m.Ascent - m.Descent) / 2;
    }
  } else {
    // Frames, embedded objects and canvases: their attributes, else the default object size.
    natural.Width = NumberAttribute(*element, L"width", 300) * zoom;
    natural.Height = NumberAttribute(*element, L"height", 150) * zoom;
    if (element->IsHtml(L"canvas")) natural.Ratio = *natural.Height > 0 ? *natural.Width / *natural.Height : 0;
  }
  float edgesX = box.Border.Horizontal() + box.Padding.Horizontal();
  float edgesY = box.Border.Vertical() + box.Padding.Vertical();
  bool borderBox = s.BoxSizing == style::TBoxSizing::BorderBox;
  std::optional<float> w, h;
  if (s.Width.IsFixed()) w = std::max(0.f, Px(s.Width, containing.Width) - (borderBox ? edgesX : 0));
  if (auto sh = SpecifiedHeight(box, containing.Height)) h = *sh;
  const float ratio = natural.Ratio;
  // CSS 2.1 section 10.3.2 and 10.6.2: what is not given follows from the ratio where there
  // is one, else from the natural size, else from the default object size; an image with a
  // ratio alone fills its containing block's width.
  if (!w && !h) {
    if (natural.Width && natural.Height)
      w = natural.Width, h = natural.Height;
    else if (ratio > 0 && natural.Width)
      w = natural.Width, h = *w / ratio;
    else if (ratio > 0 && natural.Height)
      h = natural.Height, w = *h * ratio;
    else if (ratio > 0)
      w = std::max(0.f, containing.Width - box.Margin.Horizontal() - edgesX), h = *w / ratio;
    else
      w = natural.Width.value_or(pending ? 0 : 300 * zoom), h = natural.Height.value_or(pending ? 0 : 150 * zoom);
  } else if (!w) {
    w = ratio > 0 ? *h * ratio : natural.Width.value_or(pending ? 0 : 300 * zoom);
  } else if (!h) {
    h = ratio > 0 ? *w / ratio : natural.Height.value_or(pending ? 0 : 150 * zoom);
  }
  float borderWidth = ClampWidth(*this, box, *w + edgesX, containing.Width, containing.Width);
  float contentHeight = ClampHeight(box, *h, containing.Height);
  box.Frame.Width = borderWidth;
  box.Frame.Height = contentHeight + edgesY;
  box.HasBaseline = baseline.has_value();
  if (baseline) box.Baseline = box.Frame.Y + box.Border.Top + box.Padding.Top + *baseline;
}

void TFormatter::SizeAltText(TBox& box, const std::wstring& alt) {
  // As browsers show an image that failed: the broken-image icon and the alt text after it on
  // one line, whatever size the page gave the image.
  TFontId font = 0;
  TFontMetrics m = MetricsOf(*box.Style, &font);
  const float icon = kBrokenImageIcon * box.Style->Zoom;
  box.Frame.Width = icon + FMeasure.Advance(font, alt) + box.Border.Horizontal() + box.Padding.Horizontal();
  float line = m.LineSpacing(), height = std::max(icon, line);
  box.Frame.Height = height + box.Border.Vertical() + box.Padding.Vertical();
  box.HasBaseline = true;  // the text's, at the foot of an icon taller than its line
  box.Baseline = box.Frame.Y + box.Border.Top + box.Padding.Top + height - line + m.Ascent + (line - m.Ascent - m.Descent) / 2;
}

}  // namespace layout
