// Character sets of received pages, sheets and XMLHttpRequest answers: which encoding a label
// or a Content-Type value names (the Encoding standard's labels), what a document declares of
// itself, and turning the bytes into UTF-16 text.
#pragma once
#include <string>
#include <string_view>

namespace page {

// An encoding by its Windows code page; values not named here are other code pages (932 for
// Shift_JIS, 1251, ...), decoded by the system. UserDefined has none: it is x-user-defined.
enum class TCharset : unsigned {
  Unknown = 0,
  Utf16Le = 1200,
  Utf16Be = 1201,
  Windows1252 = 1252,
  Utf8 = 65001,
  UserDefined = 0x10000,
};

// A charset label as pages and servers write it ("UTF-8", "iso-8859-1", "Shift_JIS", ...);
// Unknown for a label the standard does not know or whose code page the system lacks.
TCharset CharsetFromLabel(std::wstring_view label);

struct TContentType {
  std::wstring Mime;  // lower case, "" when the value was empty
  TCharset Charset = TCharset::Unknown;
};
TContentType ParseContentType(std::wstring_view value);

// A label that a document declares in its own bytes (<meta>, @charset, an XML declaration):
// bytes that spell it in ASCII are not UTF-16, so UTF-16 reads as UTF-8 there, and
// x-user-defined as windows-1252.
TCharset DeclaredLabel(std::wstring_view label);
// The charset a page declares in <meta> near its start, as the HTML standard's pre-scan reads
// it; Unknown when none.
TCharset DeclaredCharset(std::string_view bytes);
// The encoding named by an XML declaration at the very start (<?xml ... encoding="..."?>).
TCharset XmlDeclaredCharset(std::string_view bytes);

// Decodes bytes for the parser, with newlines made LF and NUL made U+FFFD. Unknown decodes UTF-8
// and takes each byte that is not part of valid UTF-8 as windows-1252, so legacy pages without
// a declaration still read right. A UTF-8 byte order mark is dropped.
std::wstring Decode(std::string_view bytes, TCharset charset);
// The Encoding standard's decode: a byte order mark (UTF-8, UTF-16LE or BE) outranks charset
// and is dropped, Unknown reads as UTF-8, and the text is as it came (no newline or NUL made
// anything else).
std::wstring DecodeText(std::string_view bytes, TCharset charset);

// Without the ASCII white space at either end.
std::wstring_view TrimSpace(std::wstring_view text);

}  // namespace page
