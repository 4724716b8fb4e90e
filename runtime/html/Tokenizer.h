// Splits decoded page text into start tags, end tags and text, the way a browser's tokenizer
// does: character references decoded, comments, doctypes and processing instructions
// skipped, the content of script, style, title, textarea, iframe, noframes and xmp taken as
// raw text. Any input is valid.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace html {

struct TAttribute {
  std::wstring Name;  // lower case
  std::wstring Value;
};

struct TToken {
  enum class TKind { StartTag, EndTag, Text };
  TKind Kind = TKind::Text;
  std::wstring Name;  // lower-case tag name
  std::vector<TAttribute> Attributes;
  std::wstring Text;
};

class TTokenizer {
public:
  explicit TTokenizer(std::wstring_view text) : FText(text) {}
  // Fills token with the next one; false at the end of the text.
  bool Next(TToken& token);

private:
  bool Tag(TToken& token);
  void RawText(TToken& token);
  void Attributes(TToken& token);
  void SkipPast(std::wstring_view end);

  std::wstring_view FText;
  size_t FPos = 0;
  std::wstring FRawEnd;  // set after a raw-text start tag: its name
  bool FRawEntities = false;
};

// Appends the character reference starting at text[amp] ('&') to out and returns the position
// after it; a '&' that starts none is kept as it is.
size_t DecodeReference(std::wstring_view text, size_t amp, bool inAttribute, std::wstring& out);

}  // namespace html
