/*
 * Splits a data: address into a lower-case media type and the bytes it carries. DecodeDataUrl
 * trims the address, cuts off the fragment and splits at the first comma: the part before it gives
 * the type and the base64 mark, the part after it goes through PercentDecode and, when marked, on
 * through Base64Decode. The size cap already stops PercentDecode, so a huge address is given up
 * early, and is checked again on the base64 result. A failure at any step gives an empty optional,
 * not a partial result.
 */
#include "runtime/image/DataUrl.h"

namespace image {

namespace {

bool IsAsciiWhitespace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f'; }

wchar_t AsciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; }

// Only text is lowered, so prefix has to be given in lower case.
bool StartsWithNoCase(std::wstring_view text, std::wstring_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLower(text[i]) != prefix[i]) return false;
  return true;
}

std::wstring_view Trimmed(std::wstring_view text) {
  while (!text.empty() && IsAsciiWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsAsciiWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

int HexValue(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  c = AsciiLower(c);
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  return -1;
}

// Writes one code point as one to four bytes: U+20AC becomes E2 82 AC. Surrogates are not looked
// for here; PercentDecode joins or replaces them first.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The address's text as the URL parser leaves it (non-ASCII as UTF-8), then percent-decoded.
// Stops with false once more than limit bytes would come out.
bool PercentDecode(std::wstring_view text, size_t limit, std::string& out) {
  for (size_t i = 0; i < text.size(); ++i) {
    // Checked before each append, and one append adds at most four bytes, so out never grows past
    // limit + 4.
    if (out.size() > limit) return false;
    wchar_t c = text[i];
    // "%41" gives the byte 4 * 16 + 1 = 65, while a '%' without two hex digits after it, as in
    // "%4G", stays as it is.
    if (c == L'%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // A surrogate pair is one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
      AppendUtf8(out, 0x10000 + ((char32_t(c) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, c);
    }
  }
  // The last append comes after the last check in the loop, so the size is compared once more.
  return out.size() <= limit;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The forgiving base64 decode of the Infra standard: white space ignored, padding optional.
std::optional<std::string> Base64Decode(const std::string& text) {
  std::string data;
  data.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f') data += c;
  // Padding comes off only where it completes a group of four, as in "TQ=="; an '=' left anywhere
  // else fails in Base64Value.
  if (data.size() % 4 == 0 && !data.empty() && data.back() == '=') {
    data.pop_back();
    if (data.back() == '=') data.pop_back();
  }
  // A single character left over holds six bits, too few for a byte.
  if (data.size() % 4 == 1) return std::nullopt;
  std::string out;
  out.reserve(data.size() / 4 * 3 + 2);
  unsigned buffer = 0;
  int bits = 0;
  for (char c : data) {
    int value = Base64Value(c);
    if (value < 0) return std::nullopt;
    // Older bits may shift out at the top, as only the low bits not yet written matter. "TQ" is 19
    // and 16, so 1232 in 12 bits: the upper eight give 77, 'M', and the last four are dropped.
    buffer = (buffer << 6) | static_cast<unsigned>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

bool IsDataUrl(std::wstring_view url) { return StartsWithNoCase(Trimmed(url), L"data:"); }

std::optional<TDataUrl> DecodeDataUrl(std::wstring_view url, size_t maxBytes) {
  url = Trimmed(url);
  if (!StartsWithNoCase(url, L"data:")) return std::nullopt;
  url.remove_prefix(5);
  url = url.substr(0, url.find(L'#'));  // the fragment is not part of the data
  size_t comma = url.find(L',');
  if (comma == std::wstring_view::npos) return std::nullopt;
  std::wstring_view type = Trimmed(url.substr(0, comma));
  bool base64 = false;
  if (size_t semicolon = type.rfind(L';'); semicolon != std::wstring_view::npos) {
    std::wstring_view last = Trimmed(type.substr(semicolon + 1));
    // Only the last parameter counts, and the length test makes this a whole match:
    // "image/png;base64;x=1" is not base64.
    if (last.size() == 6 && StartsWithNoCase(last, L"base64")) {
      base64 = true;
      type = Trimmed(type.substr(0, semicolon));
    }
  }
  // Base64 text is a third longer than what it carries.
  size_t limit = base64 ? maxBytes / 3 * 4 + 8 : maxBytes;
  std::string body;
  // For maxBytes 10 the base64 limit is 10 / 3 * 4 + 8 = 20: ten bytes need 16 characters with
  // padding, and white space counts towards the rest.
  if (!PercentDecode(url.substr(comma + 1), limit, body)) return std::nullopt;
  TDataUrl result;
  if (base64) {
    std::optional<std::string> decoded = Base64Decode(body);
    // The limit above is generous, so the exact cap is applied here: 20 characters could still
    // carry 15 bytes.
    if (!decoded || decoded->size() > maxBytes) return std::nullopt;
    result.Bytes = std::move(*decoded);
  } else {
    result.Bytes = std::move(body);
  }
  std::wstring_view essence = Trimmed(type.substr(0, type.find(L';')));
  // Covers an empty type too, as in "data:,x" or "data:;charset=utf-8,x".
  if (essence.find(L'/') == std::wstring_view::npos) essence = L"text/plain";
  for (wchar_t c : essence) result.MimeType += AsciiLower(c);
  return result;
}

}  // namespace image
