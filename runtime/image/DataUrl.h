// data: addresses (RFC 2397 as the Fetch standard reads it): the media type and the bytes they
// carry, base64 or percent-encoded. Any sub-resource fetch can use it; the size cap keeps a
// huge address from costing more than the cap.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace image {

// The most bytes a data: address may carry, as much as an image fetched over HTTP may be.
inline constexpr size_t kMaxDataUrlBytes = 16 * 1024 * 1024;

struct TDataUrl {
  std::wstring MimeType;  // lower case, without parameters; "text/plain" when none is given
  std::string Bytes;
};

bool IsDataUrl(std::wstring_view url);

// Empty when url is not a well-formed data: address or would carry more than maxBytes.
std::optional<TDataUrl> DecodeDataUrl(std::wstring_view url, size_t maxBytes = kMaxDataUrlBytes);

}  // namespace image
