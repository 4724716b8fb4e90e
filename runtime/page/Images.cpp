#include "runtime/page/Images.h"

#include <cwctype>

#include "base/Text.h"
#include "runtime/dom/Node.h"
#include "runtime/image/Decode.h"
#include "runtime/page/TextDecoding.h"
#include "runtime/style/Properties.h"

namespace page {

namespace {

// The candidate of a srcset for a density of one: "url 1x", or a url without descriptor.
std::wstring OneTimesCandidate(std::wstring_view srcset) {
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
    if (!url.empty() && (descriptor.empty() || descriptor == L"1x")) return std::wstring(url);
    if (next == std::wstring_view::npos) break;
    at = next + 1;
  }
  return {};
}

}  // namespace

std::wstring TImages::SourceOf(const dom::TElement& element, const std::wstring& base) {
  std::wstring address;
  if (element.IsHtml(L"img")) {
    if (const std::wstring* srcset = element.Attribute(L"srcset")) address = OneTimesCandidate(*srcset);
  } else if (element.IsHtml(L"input")) {
    const std::wstring* type = element.Attribute(L"type");
    if (!type || LowerCase(TrimSpace(*type)) != L"image") return {};
  } else {
    return {};
  }
  if (address.empty())
    if (const std::wstring* src = element.Attribute(L"src")) address = *src;
  if (TrimSpace(address).empty()) return {};
  return style::ResolveUrl(base, address);
}

void TImages::Alias(const std::wstring& written, const std::wstring& url) {
  if (!written.empty() && written != url) FAliases[written] = url;
}

bool TImages::Arrived(const std::wstring& url, const std::string* bytes) {
  TEntry& entry = FImages[url];
  entry.Failed = true;
  if (!bytes) return false;
  image::TDecodeResult decoded = image::DecodeImage(*bytes);
  if (decoded.Status != image::TDecodeStatus::Decoded) return false;
  const int64_t pixels = int64_t(decoded.Image->Width()) * decoded.Image->Height();
  if (FPixels + pixels > MaxPagePixels) return false;
  FPixels += pixels;
  entry.Image = std::move(decoded.Image);
  entry.Failed = false;
  return true;
}

const TImages::TEntry* TImages::Find(const std::wstring& address) const {
  auto alias = FAliases.find(address);
  auto found = FImages.find(alias != FAliases.end() ? alias->second : address);
  return found != FImages.end() ? &found->second : nullptr;
}

std::optional<layout::TImageSize> TImages::SizeOf(const std::wstring& address) const {
  const TEntry* entry = Find(address);
  if (!entry || !entry->Image) return std::nullopt;
  return layout::TImageSize{static_cast<float>(entry->Image->Width()), static_cast<float>(entry->Image->Height())};
}

paint::TFetchedImage TImages::ImageOf(const std::wstring& address) const {
  const TEntry* entry = Find(address);
  return entry ? paint::TFetchedImage{entry->Image, entry->Failed} : paint::TFetchedImage{};
}

}  // namespace page
