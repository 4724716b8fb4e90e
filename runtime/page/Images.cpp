#include "runtime/page/Images.h"

#include <cwchar>
#include <cwctype>
#include <vector>

#include "base/Text.h"
#include "runtime/css/MediaQuery.h"
#include "runtime/css/Parser.h"
#include "runtime/dom/Node.h"
#include "runtime/image/Decode.h"
#include "runtime/image/SvgSize.h"
#include "runtime/page/TextDecoding.h"
#include "runtime/style/Properties.h"

namespace page {

namespace {

struct TCandidate {
  std::wstring Url;
  float Density = 1;
};

// A length of sizes in CSS pixels: px, em and rem of the default font, vw of the viewport;
// nothing for anything else.
std::optional<float> SizesLength(std::wstring_view text, float viewportWidth) {
  std::wstring value(text);
  wchar_t* end = nullptr;
  double number = std::wcstod(value.c_str(), &end);
  if (end == value.c_str() || !(number >= 0)) return std::nullopt;
  std::wstring unit = LowerCase(end);
  if (unit == L"px" || (unit.empty() && number == 0)) return static_cast<float>(number);
  if (unit == L"em" || unit == L"rem") return static_cast<float>(number * 16);
  if (unit == L"vw") return static_cast<float>(number * viewportWidth / 100);
  return std::nullopt;
}

// The width the image will be shown at, from sizes: the length of the first entry whose media
// condition holds, else the whole viewport's width.
float SourceSize(const std::wstring* sizes, float viewportWidth) {
  if (!sizes) return viewportWidth;
  std::wstring_view rest = *sizes;
  while (!rest.empty()) {
    size_t comma = rest.find(L',');
    std::wstring_view entry = TrimSpace(rest.substr(0, comma));
    rest = comma == std::wstring_view::npos ? std::wstring_view{} : rest.substr(comma + 1);
    size_t split = entry.find_last_of(L" \t\n\r\f)");
    std::wstring_view condition = split == std::wstring_view::npos ? std::wstring_view{} : entry.substr(0, split + 1);
    std::optional<float> length = SizesLength(entry.substr(condition.size()), viewportWidth);
    if (!length) continue;
    if (!TrimSpace(condition).empty()) {
      css::TMediaEnvironment environment;
      environment.Width = viewportWidth;
      if (!css::Evaluate(css::ParseMediaQueryList(css::ParseComponentValues(condition)), environment)) continue;
    }
    return *length;
  }
  return viewportWidth;
}

// The candidates of a srcset (url with a density "2x" or a width "300w", or none for 1x),
// each width made a density by the size the image is shown at.
std::vector<TCandidate> Candidates(std::wstring_view srcset, float sourceSize) {
  std::vector<TCandidate> candidates;
  size_t at = 0;
  while (at < srcset.size()) {
    while (at < srcset.size() && (dom::IsAsciiWhitespace(srcset[at]) || srcset[at] == L',')) ++at;
    size_t end = at;
    while (end < srcset.size() && !dom::IsAsciiWhitespace(srcset[end])) ++end;
    std::wstring_view url = srcset.substr(at, end - at);
    size_t next = srcset.find(L',', end);
    std::wstring_view descriptor = TrimSpace(srcset.substr(end, next == std::wstring_view::npos ? next : next - end));
    // A url that ends in a comma had no descriptor and ends its candidate there.
    if (!url.empty() && url.back() == L',') {
      url.remove_suffix(1);
      descriptor = {};
      next = end - 1;
    }
    if (!url.empty()) {
      std::wstring text(descriptor);
      wchar_t* rest = nullptr;
      double number = std::wcstod(text.c_str(), &rest);
      std::wstring_view unit = rest ? std::wstring_view(rest) : std::wstring_view{};
      if (descriptor.empty())
        candidates.push_back({std::wstring(url), 1});
      else if (rest != text.c_str() && number > 0 && number < 1e6 && (unit == L"x" || unit == L"X"))
        candidates.push_back({std::wstring(url), static_cast<float>(number)});
      else if (rest != text.c_str() && number > 0 && number < 1e6 && (unit == L"w" || unit == L"W") && sourceSize > 0)
        candidates.push_back({std::wstring(url), static_cast<float>(number / sourceSize)});
    }
    if (next == std::wstring_view::npos) break;
    at = next + 1;
  }
  return candidates;
}

// As browsers choose for a display of one device pixel per CSS pixel: the lowest density of
// at least 1, else the highest there is.
std::optional<TCandidate> Choose(const std::vector<TCandidate>& candidates) {
  const TCandidate* chosen = nullptr;
  for (const TCandidate& c : candidates) {
    if (!chosen) {
      chosen = &c;
    } else if (chosen->Density < 1 ? c.Density > chosen->Density : c.Density >= 1 && c.Density < chosen->Density) {
      chosen = &c;
    }
  }
  return chosen ? std::optional<TCandidate>(*chosen) : std::nullopt;
}

}  // namespace

TImages::TSource TImages::SourceOf(const dom::TElement& element, const std::wstring& base, float viewportWidth) {
  TSource source;
  std::optional<TCandidate> chosen;
  if (element.IsHtml(L"img")) {
    if (const std::wstring* srcset = element.Attribute(L"srcset"); srcset && !TrimSpace(*srcset).empty())
      chosen = Choose(Candidates(*srcset, SourceSize(element.Attribute(L"sizes"), viewportWidth)));
  } else if (element.IsHtml(L"input")) {
    const std::wstring* type = element.Attribute(L"type");
    if (!type || LowerCase(TrimSpace(*type)) != L"image") return {};
  } else {
    return {};
  }
  source.Written = layout::ImageName(element);
  const std::wstring* src = element.Attribute(L"src");
  if (!chosen && src) chosen = TCandidate{*src, 1};
  if (!chosen || TrimSpace(chosen->Url).empty()) return {};
  source.Url = style::ResolveUrl(base, chosen->Url);
  source.Density = chosen->Density;
  return source;
}

void TImages::Alias(const TSource& source) {
  if (!source.Written.empty() && (source.Written != source.Url || source.Density != 1))
    FAliases[source.Written] = {source.Url, source.Density};
}

bool TImages::Arrived(const std::wstring& url, const std::string* bytes) {
  TEntry& entry = FImages[url];
  entry.Size = layout::TImageSize::Failure();
  if (!bytes) return false;
  image::TDecodeResult decoded = image::DecodeImage(*bytes);
  if (decoded.Status == image::TDecodeStatus::Unsupported) {
    // An SVG image is not drawn, but it takes its natural size as browsers give it.
    if (std::optional<image::TSvgSize> svg = image::SvgSizeOf(*bytes)) {
      entry.Size = {};
      if (svg->Width) entry.Size.Width = static_cast<float>(*svg->Width);
      if (svg->Height) entry.Size.Height = static_cast<float>(*svg->Height);
      entry.Size.Ratio = static_cast<float>(svg->Ratio);
    }
    return false;
  }
  if (decoded.Status != image::TDecodeStatus::Decoded) return false;
  const int64_t pixels = int64_t(decoded.Image->Width()) * decoded.Image->Height();
  if (FPixels + pixels > MaxPagePixels) return false;
  FPixels += pixels;
  entry.Size = layout::TImageSize(static_cast<float>(decoded.Image->Width()), static_cast<float>(decoded.Image->Height()));
  entry.Image = std::move(decoded.Image);
  return true;
}

const TImages::TEntry* TImages::Find(const std::wstring& address, float* density) const {
  auto alias = FAliases.find(address);
  if (density) *density = alias != FAliases.end() ? alias->second.Density : 1;
  auto found = FImages.find(alias != FAliases.end() ? alias->second.Url : address);
  return found != FImages.end() ? &found->second : nullptr;
}

std::optional<layout::TImageSize> TImages::SizeOf(const std::wstring& address) const {
  float density = 1;
  const TEntry* entry = Find(address, &density);
  if (!entry) return std::nullopt;
  // A candidate of density 2 shows its pixels at half their number of CSS pixels.
  layout::TImageSize size = entry->Size;
  if (size.Width) *size.Width /= density;
  if (size.Height) *size.Height /= density;
  return size;
}

paint::TFetchedImage TImages::ImageOf(const std::wstring& address) const {
  const TEntry* entry = Find(address);
  return entry ? paint::TFetchedImage{entry->Image, entry->Size.Failed} : paint::TFetchedImage{};
}

}  // namespace page
