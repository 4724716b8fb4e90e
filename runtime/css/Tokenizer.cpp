/*
 * Cuts CSS text into tokens on demand. The constructor normalises the text once into FInput; after
 * that the only moving state is the index FPos, which Position and Rewind expose to the caller.
 * Next skips comments, looks ahead through Peek without moving, and hands over to the Consume
 * method for what starts there; a name may go on to become a function or an unquoted url.
 * Malformed input comes out as BadString, BadUrl or Delim tokens instead of stopping the work.
 */
#include "runtime/css/Tokenizer.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace css {

namespace {
// Lies outside the ranges tested below, so these predicates answer false at the end of the text
// without a check of their own.
constexpr int kEof = -1;
// Numbers beyond what the computed values can hold are clamped here, once.
constexpr double kLargestNumber = std::numeric_limits<float>::max();

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(int c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Needs a digit that IsHexDigit accepted. Setting bit 0x20 lowers the case: 'F' is 0x46, becomes
// 0x66, and 0x66 - 0x61 + 10 is 15.
int HexValue(int c) { return IsDigit(c) ? c - '0' : (c | 0x20) - 'a' + 10; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Surrogates are above 0x80 as well, so both halves of a pair stay in the same name.
bool IsIdentStart(int c) { return IsLetter(c) || c >= 0x80 || c == '_'; }
bool IsIdentCodePoint(int c) { return IsIdentStart(c) || IsDigit(c) || c == '-'; }
bool IsWhitespace(int c) { return c == '\n' || c == '\t' || c == ' '; }
bool IsNonPrintable(int c) { return (c >= 0 && c <= 8) || c == 0x0B || (c >= 0x0E && c <= 0x1F) || c == 0x7F; }
bool IsHighSurrogate(int c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(int c) { return c >= 0xDC00 && c <= 0xDFFF; }

void AppendCodePoint(std::wstring& out, unsigned long c) {
  if (c > 0xFFFF) {
    // A pair carries the 20 bits left after this subtraction: 0x1F600 becomes 0xF600, whose upper
    // bits 0x3D give 0xD83D and whose lower ten, 0x200, give 0xDE00.
    c -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (c >> 10));
    out += static_cast<wchar_t>(0xDC00 + (c & 0x3FF));
  } else {
    out += static_cast<wchar_t>(c);
  }
}

std::wstring Preprocess(std::wstring_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    wchar_t c = text[i];
    if (c == L'\r') {
      out += L'\n';
      // CR LF has to shrink to one character, because an escaped line break in a string drops
      // exactly one.
      if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
    } else if (c == L'\f') {
      out += L'\n';
    } else if (c == 0) {
      out += L'\uFFFD';
    } else if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      out += c;
      out += text[++i];
    } else if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      out += L'\uFFFD';
    } else {
      out += c;
    }
  }
  return out;
}

// The value of a number's representation, correctly rounded; beyond a double's range it is
// zero or clamped, by the decimal magnitude of its first significant digit.
double NumberValue(std::wstring_view repr) {
  // from_chars refuses a leading plus, so plus signs are left out, in the exponent too, where they
  // change nothing.
  std::string ascii;
  ascii.reserve(repr.size());
  for (wchar_t c : repr)
    if (c != L'+') ascii += static_cast<char>(c);
  double value = 0;
  auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
  // On this error from_chars leaves value as it was, so the digits themselves must tell whether
  // the number was too large or too small.
  if (error == std::errc::result_out_of_range) {
    size_t e = std::min(ascii.find_first_of("eE"), ascii.size());
    long long exponent = 0;
    // Adding digits stops once a million is reached, which keeps a very long exponent from
    // overflowing.
    for (size_t i = e + 1; i < ascii.size(); ++i)
      if (IsDigit(ascii[i]) && exponent < 1000000) exponent = exponent * 10 + (ascii[i] - '0');
    if (e + 1 < ascii.size() && ascii[e + 1] == '-') exponent = -exponent;
    size_t point = std::min(ascii.find('.'), e);
    size_t first = ascii.find_first_of("123456789");
    // Where the first nonzero digit stands relative to the point. 1e400 gives 1 - 0 = 1, and 1 +
    // 400 is positive, so the largest number results; 0.001e-400 gives 1 - 4 = -3, and -3 - 400 is
    // negative, so zero results.
    long long magnitude = first < point ? static_cast<long long>(point - first) : -static_cast<long long>(first - point);
    value = magnitude + exponent > 0 ? kLargestNumber : 0;
    if (ascii[0] == '-') value = -value;
  }
  // Also catches numbers a double can hold but a float cannot, such as 1e300.
  return std::clamp(value, -kLargestNumber, kLargestNumber);
}

TToken Make(TToken::TKind kind, std::wstring text = {}) {
  TToken token;
  token.Kind = kind;
  token.Text = std::move(text);
  return token;
}
}  // namespace

// Folding touches A to Z alone and never changes a length, so unequal sizes settle the answer at
// once.
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    wchar_t x = a[i], y = b[i];
    if (x >= L'A' && x <= L'Z') x += 32;
    if (y >= L'A' && y <= L'Z') y += 32;
    if (x != y) return false;
  }
  return true;
}

std::wstring LowerAscii(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out)
    if (c >= L'A' && c <= L'Z') c += 32;
  return out;
}

// FInput is a copy, so the caller's text need not outlive this call. Positions count characters of
// the preprocessed text and can differ from offsets in the original.
TTokenizer::TTokenizer(std::wstring_view text) : FInput(Preprocess(text)) {}

int TTokenizer::Peek(size_t ahead) const { return FPos + ahead < FInput.size() ? FInput[FPos + ahead] : kEof; }

// At the end this returns kEof without moving, so taking again does no harm.
int TTokenizer::Take() {
  if (FPos >= FInput.size()) return kEof;
  return FInput[FPos++];
}

void TTokenizer::ConsumeComments() {
  while (Peek() == '/' && Peek(1) == '*') {
    // Searching past the opening pair keeps its star from serving in the closing pair too. An
    // unclosed comment swallows the rest of the text.
    size_t end = FInput.find(L"*/", FPos + 2);
    FPos = end == std::wstring::npos ? FInput.size() : end + 2;
  }
}

// A backslash at the very end counts as an escape, since kEof is not a line feed; ConsumeEscape
// then writes U+FFFD for it.
bool TTokenizer::StartsEscape(size_t ahead) const { return Peek(ahead) == '\\' && Peek(ahead + 1) != '\n'; }

bool TTokenizer::StartsIdent(size_t ahead) const {
  int c = Peek(ahead);
  // A lone hyphen is not a name: it needs a name start, a second hyphen or an escape after it, as
  // in -x or --x.
  if (c == '-') return IsIdentStart(Peek(ahead + 1)) || Peek(ahead + 1) == '-' || StartsEscape(ahead + 1);
  if (c == '\\') return StartsEscape(ahead);
  return IsIdentStart(c);
}

bool TTokenizer::StartsNumber(size_t ahead) const {
  int c = Peek(ahead);
  if (c == '+' || c == '-') {
    if (IsDigit(Peek(ahead + 1))) return true;
    return Peek(ahead + 1) == '.' && IsDigit(Peek(ahead + 2));
  }
  if (c == '.') return IsDigit(Peek(ahead + 1));
  return IsDigit(c);
}

// After the backslash.
void TTokenizer::ConsumeEscape(std::wstring& out) {
  int c = Take();
  if (IsHexDigit(c)) {
    unsigned long value = HexValue(c);
    // At most six digits are read, so value stays within 0xFFFFFF.
    for (int n = 1; n < 6 && IsHexDigit(Peek()); ++n) value = value * 16 + HexValue(Take());
    // One white space character ends the digits and belongs to the escape: "\26 B" reads as "&B",
    // whereas "\26B" would be the single character 0x26B.
    if (IsWhitespace(Peek())) Take();
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) value = 0xFFFD;
    AppendCodePoint(out, value);
  } else if (c == kEof) {
    out += L'\uFFFD';
  } else {
    // Callers have ruled out a line feed here. Of a surrogate pair this writes the first half, and
    // the caller's loop picks up the second as an ordinary character.
    out += static_cast<wchar_t>(c);
  }
}

std::wstring TTokenizer::ConsumeIdentSequence() {
  std::wstring out;
  for (;;) {
    if (IsIdentCodePoint(Peek())) {
      out += static_cast<wchar_t>(Take());
    } else if (StartsEscape()) {
      Take();
      ConsumeEscape(out);
    } else {
      return out;
    }
  }
}

TToken TTokenizer::ConsumeNumeric() {
  size_t start = FPos;
  bool integer = true;
  if (Peek() == '+' || Peek() == '-') Take();
  while (IsDigit(Peek())) Take();
  // A point without a digit after it is left for the next token, so "1." gives a Number and a
  // Delim.
  if (Peek() == '.' && IsDigit(Peek(1))) {
    integer = false;
    FPos += 2;
    while (IsDigit(Peek())) Take();
  }
  // The exponent needs a digit before the letter e is taken; otherwise "1em" would lose the start
  // of its unit.
  if ((Peek() == 'e' || Peek() == 'E') &&
      (IsDigit(Peek(1)) || ((Peek(1) == '+' || Peek(1) == '-') && IsDigit(Peek(2))))) {
    integer = false;
    // Skips the e, its sign if there is one, and the first digit.
    FPos += IsDigit(Peek(1)) ? 2 : 3;
    while (IsDigit(Peek())) Take();
  }
  TToken token;
  token.Number = NumberValue(std::wstring_view(FInput).substr(start, FPos - start));
  token.IsInteger = integer;
  token.HasSign = FInput[start] == L'+' || FInput[start] == L'-';
  if (StartsIdent()) {
    token.Kind = TToken::TKind::Dimension;
    token.Text = ConsumeIdentSequence();
  } else if (Peek() == '%') {
    Take();
    token.Kind = TToken::TKind::Percentage;
  } else {
    token.Kind = TToken::TKind::Number;
  }
  return token;
}

TToken TTokenizer::ConsumeIdentLike() {
  std::wstring name = ConsumeIdentSequence();
  if (Peek() != '(') return Make(TToken::TKind::Ident, std::move(name));
  Take();
  if (EqualsIgnoringCase(name, L"url")) {
    while (IsWhitespace(Peek()) && IsWhitespace(Peek(1))) Take();
    // The loop above leaves at most one white space character. Before a quote it stays unread, so
    // the Function token is followed by Whitespace and then the String; anything but a quote makes
    // an unquoted url.
    int c = IsWhitespace(Peek()) ? Peek(1) : Peek();
    if (c != '"' && c != '\'') return ConsumeUrl();
  }
  return Make(TToken::TKind::Function, std::move(name));
}

// After the opening quote.
TToken TTokenizer::ConsumeString(int ending) {
  TToken token = Make(TToken::TKind::String);
  for (;;) {
    int c = Peek();
    // A string cut off by the end of the text still counts as a String.
    if (c == ending || c == kEof) {
      Take();
      return token;
    }
    // The line feed stays unread and becomes the next Whitespace token, which lets the parser
    // recover on the following line.
    if (c == '\n') {
      token.Kind = TToken::TKind::BadString;
      return token;
    }
    Take();
    if (c != '\\') {
      token.Text += static_cast<wchar_t>(c);
    } else if (Peek() == '\n') {
      // An escaped line feed continues the string and adds nothing to its text.
      Take();
    } else if (Peek() != kEof) {
      ConsumeEscape(token.Text);
    }
  }
}

// After "url(".
TToken TTokenizer::ConsumeUrl() {
  TToken token = Make(TToken::TKind::Url);
  while (IsWhitespace(Peek())) Take();
  for (;;) {
    int c = Take();
    if (c == ')' || c == kEof) return token;
    // White space may only trail the address: "url(a )" is a Url, "url(a b)" a BadUrl.
    if (IsWhitespace(c)) {
      while (IsWhitespace(Peek())) Take();
      if (Peek() == ')' || Peek() == kEof) {
        Take();
        return token;
      }
      ConsumeBadUrlRemnants();
      return Make(TToken::TKind::BadUrl);
    }
    if (c == '"' || c == '\'' || c == '(' || IsNonPrintable(c) || (c == '\\' && Peek() == '\n')) {
      ConsumeBadUrlRemnants();
      return Make(TToken::TKind::BadUrl);
    }
    if (c == '\\')
      ConsumeEscape(token.Text);
    else
      token.Text += static_cast<wchar_t>(c);
  }
}

void TTokenizer::ConsumeBadUrlRemnants() {
  for (;;) {
    // Escapes are consumed whole, so an escaped closing parenthesis does not end the skipping.
    if (StartsEscape()) {
      Take();
      std::wstring ignored;
      ConsumeEscape(ignored);
      continue;
    }
    int c = Take();
    if (c == ')' || c == kEof) return;
  }
}

TToken TTokenizer::Next() {
  // Comments give no token yet still separate: names on either side stay two Idents, and white
  // space on both sides comes out as two Whitespace tokens.
  ConsumeComments();
  int c = Peek();
  using K = TToken::TKind;
  if (c == kEof) return Make(K::Eof);
  if (IsWhitespace(c)) {
    while (IsWhitespace(Peek())) Take();
    return Make(K::Whitespace);
  }
  // The minus sign waits for the switch, where it may also begin a Cdc or a name. A plus or point
  // that starts no number has no case there and ends as a Delim.
  if (IsDigit(c) || ((c == '+' || c == '.') && StartsNumber())) return ConsumeNumeric();
  if (IsIdentStart(c)) return ConsumeIdentLike();
  switch (c) {
    case '"':
    case '\'':
      Take();
      return ConsumeString(c);
    case '#':
      if (IsIdentCodePoint(Peek(1)) || StartsEscape(1)) {
        Take();
        TToken token = Make(K::Hash);
        // Must be asked before the name is consumed. "#1a" is a Hash without the flag, because a
        // digit cannot start a name.
        token.IsIdHash = StartsIdent();
        token.Text = ConsumeIdentSequence();
        return token;
      }
      break;
    case '-':
      if (StartsNumber()) return ConsumeNumeric();
      // Has to come before the name test, which would accept the two hyphens as the start of a
      // name.
      if (Peek(1) == '-' && Peek(2) == '>') {
        FPos += 3;
        return Make(K::Cdc);
      }
      if (StartsIdent()) return ConsumeIdentLike();
      break;
    case '<':
      if (Peek(1) == '!' && Peek(2) == '-' && Peek(3) == '-') {
        FPos += 4;
        return Make(K::Cdo);
      }
      break;
    case '@':
      if (StartsIdent(1)) {
        Take();
        return Make(K::AtKeyword, ConsumeIdentSequence());
      }
      break;
    case '\\':
      if (StartsEscape()) return ConsumeIdentLike();
      break;
    case '(': Take(); return Make(K::OpenParen);
    case ')': Take(); return Make(K::CloseParen);
    case '[': Take(); return Make(K::OpenSquare);
    case ']': Take(); return Make(K::CloseSquare);
    case '{': Take(); return Make(K::OpenCurly);
    case '}': Take(); return Make(K::CloseCurly);
    case ',': Take(); return Make(K::Comma);
    case ':': Take(); return Make(K::Colon);
    case ';': Take(); return Make(K::Semicolon);
  }
  // Reached by characters without a case and by cases that broke off, so at least one character is
  // consumed and the caller's loop advances.
  Take();
  return Make(K::Delim, std::wstring(1, static_cast<wchar_t>(c)));
}

}  // namespace css
