#include "runtime/page/TextDecoding.h"

#include <array>

#include "base/Text.h"
#include "runtime/dom/Node.h"

namespace page {

namespace {

constexpr std::array<wchar_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Length and code point of the valid UTF-8 sequence at bytes[i], or 0 when there is none
// (overlong forms, surrogates and values past U+10FFFF are not valid).
size_t Utf8Sequence(std::string_view bytes, size_t i, char32_t& code) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  unsigned char lead = b(0);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > bytes.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    unsigned char c = b(k);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    code = (code << 6) | (c & 0x3F);
  }
  return length;
}

void AppendUtf16(std::wstring& out, char32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<wchar_t>(code);
  }
}

wchar_t Windows1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : static_cast<wchar_t>(byte);
}

}  // namespace


std::wstring_view TrimSpace(std::wstring_view text) {
  while (!text.empty() && dom::IsAsciiWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && dom::IsAsciiWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

TCharset CharsetFromLabel(std::wstring_view label) {
  std::wstring name = LowerCase(TrimSpace(label));
  if (name == L"utf-8" || name == L"utf8" || name == L"unicode-1-1-utf-8") return TCharset::Utf8;
  // Browsers read all of these as windows-1252.
  for (const wchar_t* latin : {L"windows-1252", L"cp1252", L"x-cp1252", L"iso-8859-1", L"iso8859-1",
                               L"iso_8859-1", L"latin1", L"l1", L"us-ascii", L"ascii", L"cp819",
                               L"ibm819", L"csisolatin1", L"iso-ir-100", L"ansi_x3.4-1968"})
    if (name == latin) return TCharset::Windows1252;
  return TCharset::Unknown;
}

TContentType ParseContentType(std::wstring_view value) {
  TContentType result;
  size_t semicolon = value.find(';');
  result.Mime = LowerCase(TrimSpace(value.substr(0, semicolon)));
  while (semicolon != std::wstring_view::npos) {
    value.remove_prefix(semicolon + 1);
    semicolon = value.find(';');
    std::wstring_view parameter = TrimSpace(value.substr(0, semicolon));
    size_t equals = parameter.find('=');
    if (equals == std::wstring_view::npos || LowerCase(TrimSpace(parameter.substr(0, equals))) != L"charset")
      continue;
    std::wstring_view label = TrimSpace(parameter.substr(equals + 1));
    if (label.size() >= 2 && (label.front() == '"' || label.front() == '\'') && label.back() == label.front())
      label = label.substr(1, label.size() - 2);
    result.Charset = CharsetFromLabel(label);
  }
  return result;
}

std::wstring Decode(std::string_view bytes, TCharset charset) {
  if (charset != TCharset::Windows1252 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::wstring out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == '\r') {
      out += L'\n';
      i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (byte == 0) {
      out += L'\xFFFD';
    } else if (byte < 0x80 || charset == TCharset::Windows1252) {
      out += Windows1252(byte);
    } else {
      char32_t code = 0;
      if (size_t length = Utf8Sequence(bytes, i, code)) {
        AppendUtf16(out, code);
        i += length;
        continue;
      }
      out += charset == TCharset::Utf8 ? L'\xFFFD' : Windows1252(byte);
    }
    ++i;
  }
  return out;
}

}  // namespace page
