// Character sets of received pages: which one a label or a Content-Type value names, and
// turning the bytes into the UTF-16 text the parser reads.
#pragma once
#include <string>
#include <string_view>

namespace page {

enum class TCharset { Unknown, Utf8, Windows1252 };

// A charset label as pages and servers write it ("UTF-8", "iso-8859-1", ...).
TCharset CharsetFromLabel(std::wstring_view label);

struct TContentType {
  std::wstring Mime;  // lower case, "" when the value was empty
  TCharset Charset = TCharset::Unknown;
};
TContentType ParseContentType(std::wstring_view value);

// Decodes bytes with newlines made LF and NUL made U+FFFD. Unknown decodes UTF-8 and takes
// each byte that is not part of valid UTF-8 as windows-1252, so legacy pages without a
// declaration still read right.
std::wstring Decode(std::string_view bytes, TCharset charset);

// Without the ASCII white space at either end.
std::wstring_view TrimSpace(std::wstring_view text);

}  // namespace page
