/*
 * Cuts page text into start tags, end tags and runs of text, one for each call of Next, which goes
 * on from where the last call left FPos. Character references are decoded on the way, in text as
 * in attribute values. A start tag whose content is not markup, such as script or title, leaves
 * its name in FRawEnd, and the following call then reads up to the matching end tag as plain text.
 * Malformed input is skipped or kept as text, never reported.
 */
#include "runtime/html/Tokenizer.h"

#include <algorithm>

#include "runtime/page/TextDecoding.h"
namespace html {
using namespace page;  // the decoding moved to the page
}

namespace html {

namespace {

// Names are case-sensitive and stand without "&" and ";".
struct TEntity {
  std::wstring_view Name;
  char32_t Code;
};

// The named references pages commonly use: all of Latin-1 and the usual typography,
// arrows and symbols.
constexpr TEntity kEntities[] = {
    {L"AElig", 198}, {L"AMP", 38}, {L"Aacute", 193}, {L"Acirc", 194}, {L"Agrave", 192}, {L"Aring", 197},
    {L"Atilde", 195}, {L"Auml", 196}, {L"COPY", 169}, {L"Ccedil", 199}, {L"Dagger", 8225}, {L"Delta", 916},
    {L"ETH", 208}, {L"Eacute", 201}, {L"Ecirc", 202}, {L"Egrave", 200}, {L"Euml", 203}, {L"GT", 62},
    {L"Iacute", 205}, {L"Icirc", 206}, {L"Igrave", 204}, {L"Iuml", 207}, {L"LT", 60}, {L"Ntilde", 209},
    {L"OElig", 338}, {L"Oacute", 211}, {L"Ocirc", 212}, {L"Ograve", 210}, {L"Omega", 937},
    {L"Oslash", 216}, {L"Otilde", 213}, {L"Ouml", 214}, {L"Prime", 8243}, {L"QUOT", 34},
    {L"REG", 174}, {L"Scaron", 352},
    {L"Sigma", 931}, {L"THORN", 222}, {L"Uacute", 218}, {L"Ucirc", 219}, {L"Ugrave", 217},
    {L"Uuml", 220}, {L"Yacute", 221}, {L"Yuml", 376}, {L"aacute", 225}, {L"acirc", 226},
    {L"acute", 180}, {L"aelig", 230}, {L"agrave", 224}, {L"alpha", 945}, {L"amp", 38},
    {L"apos", 39}, {L"aring", 229}, {L"asymp", 8776}, {L"atilde", 227}, {L"auml", 228},
    {L"bdquo", 8222}, {L"beta", 946}, {L"brvbar", 166}, {L"bull", 8226}, {L"ccedil", 231},
    {L"cedil", 184}, {L"cent", 162}, {L"circ", 710}, {L"clubs", 9827}, {L"copy", 169},
    {L"curren", 164}, {L"dArr", 8659}, {L"dagger", 8224}, {L"darr", 8595}, {L"deg", 176},
    {L"delta", 948}, {L"diams", 9830}, {L"divide", 247}, {L"eacute", 233}, {L"ecirc", 234},
    {L"egrave", 232}, {L"emsp", 8195}, {L"ensp", 8194}, {L"eth", 240}, {L"euml", 235},
    {L"euro", 8364}, {L"fnof", 402}, {L"frac12", 189}, {L"frac14", 188}, {L"frac34", 190},
    {L"gamma", 947}, {L"ge", 8805}, {L"gt", 62}, {L"hArr", 8660}, {L"harr", 8596},
    {L"hearts", 9829}, {L"hellip", 8230}, {L"iacute", 237}, {L"icirc", 238}, {L"iexcl", 161},
    {L"igrave", 236}, {L"infin", 8734}, {L"iquest", 191}, {L"iuml", 239}, {L"lArr", 8656},
    {L"laquo", 171}, {L"larr", 8592}, {L"ldquo", 8220}, {L"le", 8804}, {L"loz", 9674},
    {L"lrm", 8206}, {L"lsaquo", 8249}, {L"lsquo", 8216}, {L"lt", 60}, {L"macr", 175},
    {L"mdash", 8212}, {L"micro", 181}, {L"middot", 183}, {L"minus", 8722}, {L"mu", 956},
    {L"nbsp", 160}, {L"ndash", 8211}, {L"ne", 8800}, {L"not", 172}, {L"ntilde", 241},
    {L"oacute", 243}, {L"ocirc", 244}, {L"oelig", 339}, {L"ograve", 242}, {L"oline", 8254},
    {L"omega", 969}, {L"ordf", 170}, {L"ordm", 186}, {L"oslash", 248}, {L"otilde", 245},
    {L"ouml", 246}, {L"para", 182}, {L"permil", 8240}, {L"pi", 960}, {L"plusmn", 177},
    {L"pound", 163}, {L"prime", 8242}, {L"quot", 34}, {L"rArr", 8658}, {L"radic", 8730},
    {L"raquo", 187}, {L"rarr", 8594}, {L"rdquo", 8221}, {L"reg", 174}, {L"rlm", 8207},
    {L"rsaquo", 8250}, {L"rsquo", 8217}, {L"sbquo", 8218}, {L"scaron", 353}, {L"sect", 167},
    {L"shy", 173}, {L"sigma", 963}, {L"spades", 9824}, {L"sum", 8721}, {L"sup1", 185},
    {L"sup2", 178}, {L"sup3", 179}, {L"szlig", 223}, {L"thinsp", 8201}, {L"thorn", 254},
    {L"tilde", 732}, {L"times", 215}, {L"trade", 8482}, {L"uArr", 8657}, {L"uacute", 250},
    {L"uarr", 8593}, {L"ucirc", 251}, {L"ugrave", 249}, {L"uml", 168}, {L"uuml", 252},
    {L"yacute", 253}, {L"yen", 165}, {L"yuml", 255}, {L"zwj", 8205}, {L"zwnj", 8204},
};

// The order is by character code, capitals before small letters: "AMP" comes before "Aacute". An
// entry put elsewhere stops the build.
static_assert(std::is_sorted(std::begin(kEntities), std::end(kEntities),
                             [](const TEntity& a, const TEntity& b) { return a.Name < b.Name; }),
              "FindEntity searches kEntities by halves");

const TEntity* FindEntity(std::wstring_view name) {
  auto less = [](const TEntity& e, std::wstring_view n) { return e.Name < n; };
  auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name, less);
  // lower_bound stops at the first name not less than the one sought, which may be a different
  // one.
  return it != std::end(kEntities) && it->Name == name ? it : nullptr;
}

constexpr size_t kMaxAttributes = 64;

bool IsAsciiAlpha(wchar_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(wchar_t c) { return c >= '0' && c <= '9'; }
bool IsAsciiAlnum(wchar_t c) { return IsAsciiAlpha(c) || IsAsciiDigit(c); }
// Setting bit 0x20 turns a capital ASCII letter into its small one, so one range covers both
// cases.
bool IsHexDigit(wchar_t c) { return IsAsciiDigit(c) || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

void AppendCode(std::wstring& out, char32_t code) {
  // Zero, surrogate halves and values past the Unicode range become the replacement character, so
  // the output stays valid UTF-16.
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
  // Pages write windows-1252 bytes as numbers: "&#150;" is 0x96, which means an en dash there and
  // a control character in Unicode.
  if (code >= 0x80 && code < 0xA0) code = Windows1252(static_cast<unsigned char>(code));
  AppendUtf16(out, code);
}

// Needs "&#" at amp and returns the position after what it read. "&#x41;" gives 4 * 16 + 1 = 65,
// an "A"; the closing ";" may be missing.
size_t DecodeNumeric(std::wstring_view text, size_t amp, std::wstring& out) {
  size_t i = amp + 2;
  bool hex = i < text.size() && (text[i] | 0x20) == 'x';
  if (hex) ++i;
  size_t first = i;
  char32_t code = 0;
  for (; i < text.size() && (hex ? IsHexDigit(text[i]) : IsAsciiDigit(text[i])); ++i) {
    unsigned digit = IsAsciiDigit(text[i]) ? text[i] - '0' : (text[i] | 0x20) - 'a' + 10;
    // Once past the limit the value is left alone, so a long row of digits cannot wrap around to a
    // valid code, and AppendCode replaces it.
    if (code <= 0x10FFFF) code = code * (hex ? 16 : 10) + digit;  // stays past the limit
  }
  // Without digits only the "&" is consumed, and the caller reads the "#" and what follows as
  // ordinary characters.
  if (i == first) {
    out += L'&';
    return amp + 1;
  }
  AppendCode(out, code);
  return i < text.size() && text[i] == ';' ? i + 1 : i;
}

}  // namespace

// Needs "&" at amp, appends the decoded character or the "&" itself to out, and returns where to
// read on. That is at least amp + 1, so the callers' loops always advance.
size_t DecodeReference(std::wstring_view text, size_t amp, bool inAttribute, std::wstring& out) {
  if (amp + 1 < text.size() && text[amp + 1] == '#') return DecodeNumeric(text, amp, out);
  size_t end = amp + 1;
  while (end < text.size() && IsAsciiAlnum(text[end])) ++end;
  std::wstring_view name = text.substr(amp + 1, end - amp - 1);
  if (end < text.size() && text[end] == ';') {
    if (const TEntity* entity = FindEntity(name)) {
      AppendCode(out, entity->Code);
      return end + 1;
    }
  }
  // Without ';' browsers still read the Latin-1 names ("&copy 2024"), but not inside an
  // attribute where the name runs on ("?a=1&copy=2" is a query, not a reference).
  for (size_t length = std::min<size_t>(name.size(), 6); length >= 2; --length) {
    // The longest candidate is tried first, and six letters cover the longest Latin-1 names, such
    // as "frac12". In text "&copy2024" fails as "copy20" and "copy2", then matches "copy" and
    // leaves "2024" to be read as text.
    const TEntity* entity = FindEntity(name.substr(0, length));
    if (entity == nullptr || entity->Code > 0xFF) continue;
    size_t after = amp + 1 + length;
    // Leaving the loop here, not trying shorter names, keeps the "&" as written.
    if (inAttribute && after < text.size() && (IsAsciiAlnum(text[after]) || text[after] == '=')) break;
    AppendCode(out, entity->Code);
    return after;
  }
  out += L'&';
  return amp + 1;
}

// Returns false only when the text is used up. Text collects across references and stray "<" signs
// until markup begins, so "a &lt; b<p>" gives the text "a < b" and then the tag. A comment also
// ends a run: "a<!--x-->b" comes as two text tokens.
bool TTokenizer::Next(TToken& token) {
  token.Name.clear();
  token.Attributes.clear();
  token.Text.clear();
  if (!FRawEnd.empty()) {
    RawText(token);
    // An empty raw element gives no text token; reading goes straight on to its end tag.
    if (!token.Text.empty()) return true;
  }
  while (FPos < FText.size()) {
    wchar_t c = FText[FPos];
    if (c == '<') {
      wchar_t next = FPos + 1 < FText.size() ? FText[FPos + 1] : 0;
      // A "<" before anything else, as in "1 < 2", is an ordinary character.
      if (IsAsciiAlpha(next) || next == '/' || next == '!' || next == '?') {
        // FPos stays at the "<", so the next call reads this markup after the text has been
        // delivered.
        if (!token.Text.empty()) break;
        if (Tag(token)) return true;
        continue;
      }
      token.Text += c;
      ++FPos;
    } else if (c == '&') {
      FPos = DecodeReference(FText, FPos, false, token.Text);
    } else {
      // Here c is neither "<" nor "&", so the run holds at least one character.
      size_t end = FText.find_first_of(L"<&", FPos);
      if (end == std::wstring_view::npos) end = FText.size();
      token.Text.append(FText.substr(FPos, end - FPos));
      FPos = end;
    }
  }
  token.Kind = TToken::TKind::Text;
  return !token.Text.empty();
}

// At '<' that opens markup: reads one tag into token (true), or skips a comment, doctype
// or bogus markup (false).
bool TTokenizer::Tag(TToken& token) {
  std::wstring_view rest = FText.substr(FPos);
  if (rest.substr(0, 4) == L"<!--") {
    FPos += 4;
    if (FText.substr(FPos, 1) == L">") ++FPos;  // "<!-->" is an empty comment
    else if (FText.substr(FPos, 2) == L"->") FPos += 2;
    else SkipPast(L"-->");
    return false;
  }
  // Next has made sure that rest[1] exists, but "</" may end the text, hence the size check before
  // rest[2]. "</>" and "</3>" are skipped like a doctype.
  if (rest[1] == '!' || rest[1] == '?' || (rest[1] == '/' && (rest.size() < 3 || !IsAsciiAlpha(rest[2])))) {
    ++FPos;
    SkipPast(L">");
    return false;
  }
  bool end = rest[1] == '/';
  FPos += end ? 2 : 1;
  size_t nameEnd = FPos;
  while (nameEnd < FText.size() && !IsHtmlSpace(FText[nameEnd]) && FText[nameEnd] != '/' && FText[nameEnd] != '>')
    ++nameEnd;
  token.Name = AsciiLower(FText.substr(FPos, nameEnd - FPos));
  FPos = nameEnd;
  Attributes(token);
  // Attributes tells a missing ">" by a position one past the end; it is put back so that later
  // calls see a plain end of text.
  if (FPos > FText.size()) {  // the text ended inside the tag: browsers drop such a tag
    FPos = FText.size();
    return false;
  }
  token.Kind = end ? TToken::TKind::EndTag : TToken::TKind::StartTag;
  if (end) {
    token.Attributes.clear();
  } else if (token.Name == L"script" || token.Name == L"style" || token.Name == L"iframe" ||
             token.Name == L"noframes" || token.Name == L"xmp" || token.Name == L"title" ||
             token.Name == L"textarea") {
    // This happens for "<script/>" too, since Attributes passes over the slash like a space.
    FRawEnd = token.Name;
    FRawEntities = token.Name == L"title" || token.Name == L"textarea";
  }
  return true;
}

// Reads attributes up to and past '>'; leaves FPos past the end of the text when there is no '>'.
void TTokenizer::Attributes(TToken& token) {
  for (;;) {
    while (FPos < FText.size() && (IsHtmlSpace(FText[FPos]) || FText[FPos] == '/')) ++FPos;
    if (FPos >= FText.size()) {
      FPos = FText.size() + 1;
      return;
    }
    if (FText[FPos] == '>') {
      ++FPos;
      return;
    }
    size_t nameEnd = FPos + 1;  // a leading '=' belongs to the name
    while (nameEnd < FText.size() && !IsHtmlSpace(FText[nameEnd]) && FText[nameEnd] != '/' &&
           FText[nameEnd] != '>' && FText[nameEnd] != '=')
      ++nameEnd;
    // An attribute without "=" keeps an empty value: "<td nowrap>" still yields the name.
    TAttribute attribute{AsciiLower(FText.substr(FPos, nameEnd - FPos)), {}};
    FPos = nameEnd;
    while (FPos < FText.size() && IsHtmlSpace(FText[FPos])) ++FPos;
    if (FPos < FText.size() && FText[FPos] == '=') {
      ++FPos;
      while (FPos < FText.size() && IsHtmlSpace(FText[FPos])) ++FPos;
      wchar_t quote = FPos < FText.size() && (FText[FPos] == '"' || FText[FPos] == '\'') ? FText[FPos] : 0;
      if (quote != 0) ++FPos;
      while (FPos < FText.size()) {
        wchar_t c = FText[FPos];
        // A quoted value ends only at the same quote and may hold ">" or spaces. An unquoted one
        // ends at a space or ">", while a slash belongs to it, as in href=a/b/.
        if (quote != 0 ? c == quote : (IsHtmlSpace(c) || c == '>')) break;
        if (c == '&') {
          FPos = DecodeReference(FText, FPos, true, attribute.Value);
        } else {
          attribute.Value += c;
          ++FPos;
        }
      }
      if (quote != 0) {
        // An unclosed quote has swallowed the rest of the text, so the whole tag is dropped.
        if (FPos >= FText.size()) {
          FPos = FText.size() + 1;
          return;
        }
        ++FPos;
      }
    }
    // The first of two same-named attributes wins. Past a tag's first few dozen attributes the
    // rest are dropped: none that the engine reads comes that late, and a tag with a hundred
    // thousand of them would make this check quadratic.
    bool known = token.Attributes.size() >= kMaxAttributes ||
                 std::any_of(token.Attributes.begin(), token.Attributes.end(),
                             [&](const TAttribute& a) { return a.Name == attribute.Name; });
    // Even a dropped attribute had to be read in full, to bring FPos past its value.
    if (!known) token.Attributes.push_back(std::move(attribute));
  }
}

// Raw text up to the matching end tag (or the end of the text); the end tag itself is left
// for the next call.
void TTokenizer::RawText(TToken& token) {
  size_t end = FPos;
  for (;; ++end) {
    end = FText.find(L"</", end);
    if (end == std::wstring_view::npos) {
      end = FText.size();
      break;
    }
    size_t after = end + 2 + FRawEnd.size();
    // The name is compared without regard to case and must end there: "</SCRIPT >" closes a
    // script, "</scripts>" does not. After a mismatch the search resumes one character further on.
    if (AsciiLower(FText.substr(end + 2, FRawEnd.size())) == FRawEnd &&
        (after >= FText.size() || IsHtmlSpace(FText[after]) || FText[after] == '/' || FText[after] == '>'))
      break;
  }
  std::wstring_view raw = FText.substr(FPos, end - FPos);
  if (FRawEntities) {
    for (size_t i = 0; i < raw.size();) {
      if (raw[i] == '&') {
        // Decoding sees only the raw piece, so a reference cannot reach into the end tag, and the
        // positions count from the start of raw.
        i = DecodeReference(raw, i, false, token.Text);
      } else {
        token.Text += raw[i];
        ++i;
      }
    }
  } else {
    token.Text.assign(raw);
  }
  token.Kind = TToken::TKind::Text;
  FPos = end;
  // Clearing the name ends raw mode; the next call reads the end tag as normal markup.
  FRawEnd.clear();
}

// When the end mark is missing, everything left is skipped: an unclosed comment hides the rest of
// the page.
void TTokenizer::SkipPast(std::wstring_view end) {
  size_t found = FText.find(end, FPos);
  FPos = found == std::wstring_view::npos ? FText.size() : found + end.size();
}

}  // namespace html
