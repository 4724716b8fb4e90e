// The CSS tokenizer of CSS Syntax Level 3, section 4: the text is preprocessed (CR, FF and CR LF
// become LF; NUL and lone surrogates become U+FFFD) and cut into tokens one at a time, so that
// the parser never holds more than the token it is looking at.
#pragma once
#include <string>
#include <string_view>

#include "runtime/css/Syntax.h"

namespace css {

class TTokenizer {
public:
  explicit TTokenizer(std::wstring_view text);
  // The next token; Eof at the end, and again on every later call.
  TToken Next();
  // Where the next token starts, to come back to when what followed was not what it seemed.
  size_t Position() const { return FPos; }
  void Rewind(size_t position) { FPos = position; }

private:
  int Peek(size_t ahead = 0) const;
  int Take();
  void ConsumeComments();
  bool StartsEscape(size_t ahead = 0) const;
  bool StartsIdent(size_t ahead = 0) const;
  bool StartsNumber(size_t ahead = 0) const;
  void ConsumeEscape(std::wstring& out);
  std::wstring ConsumeIdentSequence();
  TToken ConsumeNumeric();
  TToken ConsumeIdentLike();
  TToken ConsumeString(int ending);
  TToken ConsumeUrl();
  void ConsumeBadUrlRemnants();

  std::wstring FInput;
  size_t FPos = 0;
};

// ASCII case-insensitive equality, the comparison CSS uses for keywords.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);
std::wstring LowerAscii(std::wstring_view text);

}  // namespace css
