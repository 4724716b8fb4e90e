/*
 * Turns bytes into UTF-16 text and finds the charset they declare. A label from a content type, a
 * <meta>, an XML declaration or a style sheet is looked up in kLabels and becomes a TCharset, with
 * Unknown when nothing usable is found. Decode and DecodeText both go through Convert, which has
 * UTF-8, windows-1252, UTF-16 and x-user-defined decoded here and leaves the rest to the system.
 * Decode also evens out line ends and NULs, while DecodeText follows byte order marks and keeps
 * the characters as they are.
 */
#include "runtime/page/TextDecoding.h"

#include <array>

#include "base/Text.h"
#include "runtime/dom/Parser.h"

namespace page {

namespace {

constexpr std::array<wchar_t, 32> kHigh1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Encoding standard's labels, by the code page that decodes them. ISO-8859-8-I reads as
// ISO-8859-8 (they differ only in the direction of the text, not in its characters); GBK as
// the system's 936.
struct TLabels {
  // Cast straight to TCharset by CharsetFromLabel and back to a number by Convert, so the two must
  // use the same values.
  unsigned CodePage;
  // In lower case, because the label is lowered before the search. Where a list is split over two
  // literals, the first must end in a space or two names would run together.
  const wchar_t* Names;  // separated by spaces
};
// Searched from the top, and the first row that lists the name decides. Labels such as ascii,
// latin1 and iso-8859-1 share the windows-1252 row, as on the web.
constexpr TLabels kLabels[] = {
    {65001, L"unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {866, L"866 cp866 csibm866 ibm866"},
    {28592, L"csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {28593, L"csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {28594, L"csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {28595, L"csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 iso_8859-5:1988"},
    {28596, L"arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 iso-8859-6-e "
            L"iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987"},
    {28597, L"csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 iso88597 "
            L"iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {28598, L"csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 iso88598 "
            L"iso_8859-8 iso_8859-8:1988 visual csiso88598i iso-8859-8-i logical"},
    {28600, L"csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {28603, L"iso-8859-13 iso8859-13 iso885913"},
    {28604, L"iso-8859-14 iso8859-14 iso885914"},
    {28605, L"csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {28606, L"iso-8859-16"},
    {20866, L"cskoi8r koi koi8 koi8-r koi8_r"},
    {21866, L"koi8-ru koi8-u"},
    {10000, L"csmacintosh mac macintosh x-mac-roman"},
    {874, L"dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {1250, L"cp1250 windows-1250 x-cp1250"},
    {1251, L"cp1251 windows-1251 x-cp1251"},
    {1252, L"ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 iso88591 "
           L"iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252"},
    {1253, L"cp1253 windows-1253 x-cp1253"},
    {1254, L"cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 iso_8859-9:1989 l5 "
           L"latin5 windows-1254 x-cp1254"},
    {1255, L"cp1255 windows-1255 x-cp1255"},
    {1256, L"cp1256 windows-1256 x-cp1256"},
    {1257, L"cp1257 windows-1257 x-cp1257"},
    {1258, L"cp1258 windows-1258 x-cp1258"},
    {10007, L"x-mac-cyrillic x-mac-ukrainian"},
    {936, L"chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {54936, L"gb18030"},
    {950, L"big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {20932, L"cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {50220, L"csiso2022jp iso-2022-jp"},
    {932, L"csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {949, L"cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {1201, L"unicodefffe utf-16be"},
    {1200, L"csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
    {static_cast<unsigned>(TCharset::UserDefined), L"x-user-defined"},
};

// Compares whole names, so "utf" does not match "utf-8". With single spaces between the names no
// piece is empty, and an empty label finds nothing.
bool Listed(std::wstring_view names, std::wstring_view name) {
  for (size_t start = 0; start < names.size();) {
    size_t end = names.find(L' ', start);
    if (end == std::wstring_view::npos) end = names.size();
    if (names.substr(start, end - start) == name) return true;
    start = end + 1;
  }
  return false;
}

// The UTF-8 sequence at bytes[i]: true with its length and code point, or false where it is not
// valid (overlong forms, surrogates, values past U+10FFFF, cut short) with the length of its
// valid start, at least one byte, which the standard replaces with one U+FFFD.
bool Utf8Sequence(std::string_view bytes, size_t i, size_t& length, char32_t& code) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
  unsigned char lead = b(0);
  size_t needed;
  // The range of the second byte, narrowed below for four leads: E0 and F0 to keep out overlong
  // forms, ED to keep out surrogates, F4 to stay within U+10FFFF. Later bytes have the full range.
  unsigned char low = 0x80, high = 0xBF;
  length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 2;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 3;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 4;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    // Continuation bytes on their own, C0, C1 and F5 and above cannot start a sequence; length
    // stays 1.
    return false;
  }
  // length counts the bytes accepted so far. E2 82 AC gives 2, then 0x82, then 0x20AC with length
  // 3; E2 82 41 fails at the third byte with length 2, so that 41 is read again as a letter.
  for (size_t k = 1; k < needed; ++k, ++length) {
    if (i + k >= bytes.size()) return false;
    unsigned char c = b(k);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return false;
    code = (code << 6) | (c & 0x3F);
  }
  return true;
}

// A code past the 16-bit range becomes a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose
// upper ten bits give D83D and lower ten DE00.
void AppendUtf16(std::wstring& out, char32_t code) {
  if (code >= 0x10000) {
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (code >> 10));
    out += static_cast<wchar_t>(0xDC00 + (code & 0x3FF));
  } else {
    out += static_cast<wchar_t>(code);
  }
}

// Only 0x80 to 0x9F differ from Latin-1 and go through the table, as 0x80 to U+20AC; other bytes
// are their own code.
wchar_t Windows1252(unsigned char byte) {
  return byte >= 0x80 && byte < 0xA0 ? kHigh1252[byte - 0x80] : static_cast<wchar_t>(byte);
}

// UTF-8 (Unknown: with windows-1252 for the bytes that are not valid UTF-8) or windows-1252.
std::wstring Utf8OrWindows1252(std::string_view bytes, TCharset charset) {
  std::wstring out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    auto byte = static_cast<unsigned char>(bytes[i]);
    size_t length = 1;
    char32_t code = 0;
    // For an invalid sequence Utf8 writes one U+FFFD and skips the length found. Unknown converts
    // just the first byte and sets length back to 1, so the bytes after it get their own try: E2
    // 82 41 becomes three characters there, but two under Utf8.
    if (byte < 0x80 || charset == TCharset::Windows1252) out += Windows1252(byte);
    else if (Utf8Sequence(bytes, i, length, code)) AppendUtf16(out, code);
    else if (charset == TCharset::Utf8) out += L'\xFFFD';
    else out += Windows1252(byte), length = 1;
    i += length;
  }
  return out;
}

// Unpaired surrogates and an odd last byte become U+FFFD.
std::wstring Utf16(std::string_view bytes, bool bigEndian) {
  std::wstring out;
  out.reserve(bytes.size() / 2 + 1);
  auto unit = [&](size_t i) -> unsigned {
    const auto first = static_cast<unsigned char>(bytes[i]), second = static_cast<unsigned char>(bytes[i + 1]);
    return bigEndian ? first << 8 | second : second << 8 | first;
  };
  size_t i = 0;
  for (; i + 1 < bytes.size(); i += 2) {
    const unsigned u = unit(i);
    // A high surrogate is kept only when a whole low one follows; i + 3 must be inside the input
    // because unit(i + 2) reads that byte. The extra step of 2 then skips the second half.
    if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      out += static_cast<wchar_t>(u);
      out += static_cast<wchar_t>(unit(i + 2));
      i += 2;
    } else {
      out += u >= 0xD800 && u < 0xE000 ? L'\xFFFD' : static_cast<wchar_t>(u);
    }
  }
  // i stops one short of the end only when a single byte is left over.
  if (i < bytes.size()) out += L'\xFFFD';
  return out;
}

// ASCII as it is, each byte above it in the private use area (U+F780 and on): binary data that
// old pages read byte by byte with charCodeAt(i) & 0xFF.
std::wstring UserDefined(std::string_view bytes) {
  std::wstring out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    // The offset keeps the low eight bits equal to the byte: 0x80 gives U+F780 and 0xFF gives
    // U+F7FF.
    out += byte < 0x80 ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(0xF780 + byte - 0x80);
  }
  return out;
}

std::wstring CodePage(std::string_view bytes, unsigned codePage) {
  // MultiByteToWideChar treats a size of 0 as an error, so empty input is answered here.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  // The first call, without a buffer, only measures. It gives 0 on failure, and the result is then
  // an empty string.
  const int length = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring out(static_cast<size_t>(length), L'\0');
  if (length > 0) MultiByteToWideChar(codePage, 0, bytes.data(), size, out.data(), length);
  return out;
}

// For labels found inside the text itself. One that could be read byte by byte as ASCII cannot
// stand in UTF-16 text, so UTF-16 becomes UTF-8; x-user-defined becomes windows-1252. A label from
// a content type header does not pass through here.
TCharset AsDeclared(TCharset charset) {
  if (charset == TCharset::Utf16Le || charset == TCharset::Utf16Be) return TCharset::Utf8;
  return charset == TCharset::UserDefined ? TCharset::Windows1252 : charset;
}

std::wstring Convert(std::string_view bytes, TCharset charset) {
  switch (charset) {
    case TCharset::Unknown:
    case TCharset::Utf8:
    case TCharset::Windows1252: return Utf8OrWindows1252(bytes, charset);
    case TCharset::Utf16Le:
    case TCharset::Utf16Be: return Utf16(bytes, charset == TCharset::Utf16Be);
    case TCharset::UserDefined: return UserDefined(bytes);
  }
  // The charsets without a case are plain code pages, and their value is the number the system
  // takes.
  return CodePage(bytes, static_cast<unsigned>(charset));
}

}  // namespace


// Returns a view into text, so the result lives no longer than the characters it was given.
std::wstring_view TrimSpace(std::wstring_view text) {
  while (!text.empty() && dom::IsAsciiWhitespace(text.front())) text.remove_prefix(1);
  while (!text.empty() && dom::IsAsciiWhitespace(text.back())) text.remove_suffix(1);
  return text;
}

TCharset CharsetFromLabel(std::wstring_view label) {
  const std::wstring name = LowerCase(TrimSpace(label));
  for (const TLabels& labels : kLabels) {
    if (!Listed(labels.Names, name)) continue;
    const auto charset = static_cast<TCharset>(labels.CodePage);
    // These three are decoded by this code and need nothing from the system. For the others a
    // known label whose code page is not installed gives Unknown, the same as an unknown label.
    switch (charset) {
      case TCharset::Utf16Le:
      case TCharset::Utf16Be:
      case TCharset::UserDefined: return charset;
      default: return IsValidCodePage(labels.CodePage) ? charset : TCharset::Unknown;
    }
  }
  return TCharset::Unknown;
}

TCharset DeclaredLabel(std::wstring_view label) { return AsDeclared(CharsetFromLabel(label)); }

// Cuts the value at semicolons: 'Text/HTML; charset="utf-8"' gives the type text/html and the
// charset UTF-8. Without a semicolon the whole value is the type.
TContentType ParseContentType(std::wstring_view value) {
  TContentType result;
  size_t semicolon = value.find(';');
  result.Mime = LowerCase(TrimSpace(value.substr(0, semicolon)));
  while (semicolon != std::wstring_view::npos) {
    value.remove_prefix(semicolon + 1);
    // Moved on to the next semicolon before the parameter is looked at, so that the continue below
    // does not stay on the same one.
    semicolon = value.find(';');
    std::wstring_view parameter = TrimSpace(value.substr(0, semicolon));
    size_t equals = parameter.find('=');
    if (equals == std::wstring_view::npos || LowerCase(TrimSpace(parameter.substr(0, equals))) != L"charset")
      continue;
    std::wstring_view label = TrimSpace(parameter.substr(equals + 1));
    // Quotes go only as a matching pair; the size test keeps a lone quote from counting as both
    // ends.
    if (label.size() >= 2 && (label.front() == '"' || label.front() == '\'') && label.back() == label.front())
      label = label.substr(1, label.size() - 2);
    result.Charset = CharsetFromLabel(label);
  }
  return result;
}

// The bytes read as windows-1252 (ASCII names read the same in either), parsed so that a
// <meta> inside a comment or script does not count.
TCharset DeclaredCharset(std::string_view bytes) {
  constexpr size_t kScanned = 8192;  // more than the 1024 of the standard: help pages have long heads
  dom::TDocument head;
  dom::TParser parser(head, nullptr, false);
  parser.Feed(Decode(bytes.substr(0, kScanned), TCharset::Windows1252));
  parser.Finish();
  // The first <meta> that gives a usable charset ends the walk; one with an unknown label is
  // passed over. Within an element the charset attribute is tried before content.
  for (const dom::TNode* node = head.FirstChild(); node; node = node->NextInTree(&head)) {
    const auto* meta = dynamic_cast<const dom::TElement*>(node);
    if (!meta || !meta->IsHtml(L"meta")) continue;
    TCharset charset = TCharset::Unknown;
    if (const std::wstring* label = meta->Attribute(L"charset")) charset = DeclaredLabel(*label);
    const std::wstring* equiv = meta->Attribute(L"http-equiv");
    const std::wstring* content = meta->Attribute(L"content");
    const bool contentType = equiv && LowerCase(TrimSpace(*equiv)) == L"content-type";
    // ParseContentType gives the label as for a header, so the rule for labels inside the text is
    // applied here.
    if (charset == TCharset::Unknown && contentType && content) charset = AsDeclared(ParseContentType(*content).Charset);
    if (charset != TCharset::Unknown) return charset;
  }
  return TCharset::Unknown;
}

TCharset XmlDeclaredCharset(std::string_view bytes) {
  // Without "?>" this is the whole input, which the length test then turns away unless it is
  // short.
  const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
  if (declaration.substr(0, 6) != "<?xml " || declaration.size() > 1024) return TCharset::Unknown;
  size_t at = declaration.find("encoding");
  if (at == std::string_view::npos) return TCharset::Unknown;
  // Past the eight letters of "encoding", with white space allowed on both sides of the equals
  // sign. In encoding = 'koi8-r' the label is what stands between the quotes, and the closing
  // quote must be of the same kind.
  at = declaration.find_first_not_of(" \t\r\n", at + 8);
  if (at == std::string_view::npos || declaration[at] != '=') return TCharset::Unknown;
  at = declaration.find_first_not_of(" \t\r\n", at + 1);
  if (at == std::string_view::npos || (declaration[at] != '"' && declaration[at] != '\'')) return TCharset::Unknown;
  const size_t end = declaration.find(declaration[at], at + 1);
  if (end == std::string_view::npos) return TCharset::Unknown;
  const std::string_view label = declaration.substr(at + 1, end - at - 1);
  return DeclaredLabel(std::wstring(label.begin(), label.end()));
}

std::wstring Decode(std::string_view bytes, TCharset charset) {
  // Windows-1252 has no byte order mark, so there the three bytes stay as characters.
  if (charset != TCharset::Windows1252 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::wstring text = Convert(bytes, charset);
  // Rewrites the text in place: to never gets ahead of from, so no character is overwritten before
  // it is read. "a\r\nb" shrinks from four characters to three.
  size_t to = 0;
  for (size_t from = 0; from < text.size(); ++from) {
    wchar_t c = text[from];
    if (c == L'\r') {
      c = L'\n';
      // Skips the second half of a CR LF pair, which would otherwise give two line ends; a CR
      // alone still gives one.
      if (from + 1 < text.size() && text[from + 1] == L'\n') ++from;
    } else if (c == L'\0') {
      c = L'\xFFFD';
    }
    text[to++] = c;
  }
  text.resize(to);
  return text;
}

// A byte order mark outweighs the charset passed in and is itself removed. Without one, Unknown is
// read as strict UTF-8, with no fall back to windows-1252 as in Decode.
std::wstring DecodeText(std::string_view bytes, TCharset charset) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    bytes.remove_prefix(3);
    charset = TCharset::Utf8;
  } else if (bytes.substr(0, 2) == "\xFE\xFF" || bytes.substr(0, 2) == "\xFF\xFE") {
    charset = bytes[0] == '\xFE' ? TCharset::Utf16Be : TCharset::Utf16Le;
    bytes.remove_prefix(2);
  }
  return Convert(bytes, charset == TCharset::Unknown ? TCharset::Utf8 : charset);
}

}  // namespace page
