/*
 * Turns HTML text into tokens for a sink, as a state machine that takes one step at a time. Text
 * arrives at the end through Append or in the middle through Insert; Run then calls Step until the
 * input, the limit or the sink stops it. Step handles the tag, attribute and raw text states
 * itself and passes the rest down a chain: StepComment, StepDoctype, StepText. Characters gather
 * in FCharacters and go out before the next token, so the sink sees everything in document order.
 * All progress lives in fields, so a token cut off by the end of one piece of text goes on with
 * the next, and the sink may call Run again from inside ProcessToken.
 */
#include "runtime/dom/Tokenizer.h"

#include <algorithm>

#include "runtime/dom/CharacterReferences.h"

namespace dom {

namespace {
// Lies above the last code point, so no input character equals it, and it fails all the character
// tests below. States must test for it before they append c to a string.
constexpr char32_t kEof = 0xFFFFFFFF;
// As many attributes as a tag may keep; the rest are read and dropped.
constexpr size_t kMaxAttributes = 64;

using S = TTokenizer::TState;

bool IsSpace(char32_t c) { return c == '\t' || c == '\n' || c == '\f' || c == ' '; }
bool IsUpper(char32_t c) { return c >= 'A' && c <= 'Z'; }
bool IsAlpha(char32_t c) { return IsUpper(c) || (c >= 'a' && c <= 'z'); }
bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
bool IsAlnum(char32_t c) { return IsAlpha(c) || IsDigit(c); }
int HexValue(char32_t c) {
  if (IsDigit(c)) return int(c - '0');
  if (c >= 'a' && c <= 'f') return int(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return int(c - 'A' + 10);
  return -1;
}
// Folds ASCII letters only, as HTML names require; 'A' (0x41) gives 0x61, and a letter such as
// U+00C9 stays as it is.
wchar_t Lower(char32_t c) { return wchar_t(IsUpper(c) ? c + 0x20 : c); }

// Strings hold UTF-16 units, so a code point above 0xFFFF becomes a surrogate pair. U+1F600 less
// 0x10000 is 0xF600: the high ten bits give 0xD83D, the low ten 0xDE00.
void AppendCode(std::wstring& out, char32_t c) {
  if (c <= 0xFFFF) {
    out += wchar_t(c);
  } else {
    c -= 0x10000;
    out += wchar_t(0xD800 + (c >> 10));
    out += wchar_t(0xDC00 + (c & 0x3FF));
  }
}
}  // namespace

// Null means that the attribute is absent; one without a value gives a pointer to an empty string.
// The pointer goes into this token and does not outlive its attributes.
const std::wstring* TToken::Attribute(std::wstring_view name) const {
  for (const TAttribute& a : Attributes)
    if (a.Name == name) return &a.Value;
  return nullptr;
}

TTokenizer::TTokenizer(TTokenSink& sink) : FSink(sink) {}

void TTokenizer::Append(std::wstring_view text) {
  // The last piece ended in CR, which has already become a line feed, so a line feed at the start
  // of this one is the second half of the same break.
  if (FCarriageReturn && !text.empty() && text[0] == '\n') text.remove_prefix(1);
  FCarriageReturn = !text.empty() && text.back() == '\r';
  size_t start = FInput.size();
  FInput += text;
  // Line breaks: CR LF becomes LF, a CR alone becomes LF.
  size_t cr = FInput.find(L'\r', start);
  if (cr == std::wstring::npos) return;
  // Compacts in place: out never passes i, because a break of one or two characters writes one. "a
  // CR LF b" ends with out at 3, and the resize cuts the leftover character.
  size_t out = cr;
  for (size_t i = cr; i < FInput.size(); ++i) {
    if (FInput[i] != '\r') {
      FInput[out++] = FInput[i];
    } else {
      FInput[out++] = L'\n';
      if (i + 1 < FInput.size() && FInput[i + 1] == '\n') ++i;
    }
  }
  FInput.resize(out);
}

// Puts text before the unread input and returns its length after line breaks are folded, which may
// be less than text.size(). The caller has to move its insertion point by the returned length.
size_t TTokenizer::Insert(size_t at, std::wstring_view text) {
  std::wstring normal;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the CR of a CR LF pair; the LF is copied on the next turn.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    normal += text[i] == '\r' ? L'\n' : text[i];
  }
  FInput.insert(std::min(at, FInput.size()), normal);
  // A Run further up the call stack compares this count with the one it started from, to see how
  // far its limit has moved.
  FInserted += normal.size();
  return normal.size();
}

// Without a limit this reads to the end of the input and, once the input is marked as ended,
// through the end of file. With a limit it stops there and never takes the end of the written text
// for the end of the file.
void TTokenizer::Run(size_t limit) {
  // Text written while this runs goes in before the limit, which moves with it.
  size_t inserted = FInserted;
  // FEmitted spares the call to the sink after steps that sent no token.
  while (!FDone && !(FEmitted && FSink.Blocked())) {
    FEmitted = false;
    size_t size = FInput.size();
    // Worked out anew on each turn, since the last step may have run a script that inserted text.
    // With a limit of 10 and 5 characters inserted since this run began, the limit is now 15.
    FLimit = limit == std::wstring::npos ? size : std::min(limit + (FInserted - inserted), size);
    // At the end of the input one more step is allowed only if no more text will come and no limit
    // was given; that step consumes kEof.
    if (FPos >= FLimit && !(FEnded && FLimit == size && limit == std::wstring::npos)) break;
    // The step needs text that has not arrived; the state is kept and the next Run tries it again.
    if (!Step()) break;
  }
  // Text read so far is handed over even if more of it may follow, so one stretch of text can
  // reach the sink as several Characters tokens.
  FlushCharacters();
  // Read input is kept until here because positions index the whole string; at the end it can be
  // freed.
  if (FDone) FInput = std::wstring();
}

// Moves the position even at the end of the input, so that Reconsume can step back by one whatever
// was read.
char32_t TTokenizer::Consume() { return FPos++ < FInput.size() ? char32_t(FInput[FPos - 1]) : kEof; }

// Gives the last character, or kEof, back to be read by another state. It undoes exactly one
// Consume, so a step may call it once.
void TTokenizer::Reconsume(TState state) {
  --FPos;
  FState = state;
}

// Whether the input at the current position starts with word. When it might but the text has
// not arrived yet, wait is set.
bool TTokenizer::Lookahead(std::wstring_view word, bool ignoreCase, bool& wait) {
  // FPos can stand one past the end after kEof; the inner min keeps the subtraction from wrapping
  // around.
  size_t have = std::min(word.size(), FInput.size() - std::min(FPos, FInput.size()));
  for (size_t i = 0; i < have; ++i) {
    wchar_t c = FInput[FPos + i];
    // Just the input is folded, so word has to be in lower case when ignoreCase is set.
    if ((ignoreCase ? Lower(c) : c) != word[i]) return false;
  }
  // What is there matches so far. For "<!do" the word "doctype" has to wait for more, but once the
  // input has ended it counts as no match.
  if (have < word.size()) {
    wait = !FEnded;
    return false;
  }
  return true;
}

void TTokenizer::EmitCharacter(char32_t c) { AppendCode(FCharacters.Data, c); }
void TTokenizer::EmitText(std::wstring_view text) { FCharacters.Data += text; }

void TTokenizer::FlushCharacters() {
  if (FCharacters.Data.empty()) return;
  FCharacters.Kind = TToken::TKind::Characters;
  FSink.ProcessToken(FCharacters);
  FCharacters.Data.clear();
  FEmitted = true;
}

// The last thing a step does: the sink may run a script that writes text and tokenizes it.
void TTokenizer::EmitCurrent() {
  // An attribute is still open when the '>' comes, as in <input disabled>, and would be lost
  // without this.
  FinishAttribute();
  FlushCharacters();
  // Remembered for AppropriateEndTag, which compares end tags in raw text with it.
  if (FToken.Kind == TToken::TKind::StartTag) FLastStartTag = FToken.Name;
  if (FToken.Kind == TToken::TKind::EndTag) {
    // Attributes and a slash on an end tag are read only to find its end.
    FToken.Attributes.clear();
    FToken.SelfClosing = false;
  }
  FEmitted = true;
  // FState has to be settled before this call: a nested Run goes on from it, and a state that the
  // sink sets must not be overwritten afterwards. That is why the callers assign S::Data first.
  FSink.ProcessToken(FToken);
}

// A tag still being read is dropped, since NewToken clears it. States that want to keep an
// unfinished comment or doctype call EmitCurrent before this.
void TTokenizer::EmitEndOfFile() {
  FlushCharacters();
  FDone = true;
  NewToken(TToken::TKind::EndOfFile);
  FSink.ProcessToken(FToken);
}

// Starts a token in place: its strings keep the room they had.
void TTokenizer::NewToken(TToken::TKind kind) {
  FToken.Kind = kind;
  FToken.Name.clear();
  FToken.Attributes.clear();
  FToken.SelfClosing = false;
  FToken.Data.clear();
  FToken.PublicId.clear();
  FToken.SystemId.clear();
  FToken.HasSystemId = FToken.ForceQuirks = false;
  // An attribute left open belongs to a tag that was given up, and must not land on the next one.
  FAttributeOpen = false;
}

// Closes the attribute before it, as nothing else marks its end when another name follows.
void TTokenizer::NewAttribute() {
  FinishAttribute();
  // FinishAttribute may have moved the old value out or left a dropped duplicate here, so both
  // strings start afresh.
  FAttribute = TAttribute();
  FAttributeOpen = true;
}

// A name already on the tag keeps its first value; a tag keeps at most kMaxAttributes.
void TTokenizer::FinishAttribute() {
  if (!FAttributeOpen) return;
  FAttributeOpen = false;
  // Names were put in lower case as they were read, so <a HREF=1 href=2> keeps the value 1. The
  // limit also bounds this linear search.
  if (FToken.Attributes.size() >= kMaxAttributes || FToken.Attribute(FAttribute.Name)) return;
  FToken.Attributes.push_back(std::move(FAttribute));
}

void TTokenizer::NewComment(std::wstring_view data) {
  NewToken(TToken::TKind::Comment);
  FToken.Data = data;
}

// Before the first start tag nothing is appropriate. A fragment parser sets the name of its
// context element instead, so that "</title>" can close text which no tag in the input opened.
bool TTokenizer::AppropriateEndTag() const {
  return FToken.Kind == TToken::TKind::EndTag && !FLastStartTag.empty() && FToken.Name == FLastStartTag;
}

bool TTokenizer::ReturnsToAttribute() const {
  return FReturnState == S::AttributeValueDoubleQuoted || FReturnState == S::AttributeValueSingleQuoted ||
         FReturnState == S::AttributeValueUnquoted;
}

// FTemporary holds either the reference as written, when it turned out not to be one, or the
// characters it stands for. Both go to where the '&' was met.
void TTokenizer::FlushReference() {
  if (ReturnsToAttribute())
    FAttribute.Value += FTemporary;
  else
    EmitText(FTemporary);
  FTemporary.clear();
}

// The end tag name states of RCDATA, RAWTEXT and script data: only the end tag of the element
// that opened the text closes it; anything else is text of back.
void TTokenizer::EndTagName(char32_t c, TState back) {
  // The name is compared only when a delimiter comes, so inside <title> the text "</titles>" is
  // not taken for the end tag. Without a match the delimiters fall through to the text case below.
  if (AppropriateEndTag()) {
    if (IsSpace(c)) {
      FState = S::BeforeAttributeName;
      return;
    }
    if (c == '/') {
      FState = S::SelfClosingStartTag;
      return;
    }
    if (c == '>') {
      FState = S::Data;
      EmitCurrent();
      return;
    }
  }
  if (IsAlpha(c)) {
    FToken.Name += Lower(c);
    // Keeps the letters as written beside the folded name: "</DIV" inside a title has to come back
    // as text in capitals.
    FTemporary += wchar_t(c);
    return;
  }
  EmitText(L"</");
  EmitText(FTemporary);
  FTemporary.clear();
  // The character that broke the name is still unread text; it may be a '<' that starts the real
  // end tag, or kEof.
  Reconsume(back);
}

// Starts an end tag after "</" in raw text, or gives the "</" back as text.
void TTokenizer::EndTagOpen(char32_t c, TState name, TState back) {
  if (IsAlpha(c)) {
    NewToken(TToken::TKind::EndTag);
    FTemporary.clear();
    Reconsume(name);
  } else {
    EmitText(L"</");
    Reconsume(back);
  }
}

// Starts at the first character after the '&', which is already in FTemporary. Returns false, with
// nothing consumed, while the name might still go on in text to come.
bool TTokenizer::NamedReference() {
  // The longest name has 32 characters with its semicolon; wait until that many are here.
  constexpr size_t kLongest = 32;
  size_t available = FInput.size() - FPos;
  size_t run = 0;
  while (run < available && run <= kLongest && IsAlnum(FInput[FPos + run])) ++run;
  // "&am" at the end of a piece may become "&amp;" with the next one. A run longer than any name
  // need not wait.
  if (run == available && run <= kLongest && !FEnded) return false;
  size_t length = run + (run < available && FInput[FPos + run] == ';' ? 1 : 0);
  std::wstring_view candidate(FInput.data() + FPos, std::min(length, kLongest));
  const TNamedReference* found = LongestNamedReference(candidate);
  if (!found) {
    // Gives the '&' back as text; the letters after it are then copied one by one by
    // AmbiguousAmpersand.
    FlushReference();
    FState = S::AmbiguousAmpersand;
    return true;
  }
  size_t used = found->Name.size();
  wchar_t next = FPos + used < FInput.size() ? FInput[FPos + used] : 0;
  // Keeps old links intact: in href="?a=1&copy=2" the name "copy" has no semicolon and is followed
  // by '=', so it stays as written. In text the same name would be decoded.
  if (ReturnsToAttribute() && found->Name.back() != ';' && (next == '=' || IsAlnum(next))) {
    FTemporary.append(FInput, FPos, used);
  } else {
    FTemporary.clear();
    AppendCode(FTemporary, found->First);
    if (found->Second) AppendCode(FTemporary, found->Second);
  }
  // Consumes just the matched name. In the text "&notit;" the match is "not", and "it;" is read on
  // as ordinary text.
  FPos += used;
  FlushReference();
  FState = FReturnState;
  return true;
}

void TTokenizer::FinishNumericReference() {
  // Drops the "&#" or "&#x" kept in case no digit followed.
  FTemporary.clear();
  AppendCode(FTemporary, NumericReferenceValue(FReferenceCode));
  FlushReference();
  FState = FReturnState;
}

// A step that needs more text returns false with FPos and FState as they were, so that it can be
// taken again. The first switch holds the states that look at several characters at once; the
// others consume one character below.
bool TTokenizer::Step() {
  bool wait = false;
  FWait = false;
  switch (FState) {
    case S::MarkupDeclarationOpen:
      // The tests run in this order and stop as soon as one has to wait, since a later test or the
      // bogus comment would decide too early.
      if (Lookahead(L"--", false, wait)) {
        FPos += 2;
        NewComment();
        FState = S::CommentStart;
      } else if (!wait && Lookahead(L"doctype", true, wait)) {
        FPos += 7;
        FState = S::Doctype;
      } else if (!wait && Lookahead(L"[CDATA[", false, wait)) {
        FPos += 7;
        // CDATA sections exist only in foreign content such as SVG; elsewhere the same text is a
        // comment that runs to the next '>' and begins with "[CDATA[".
        if (FSink.InForeignContent()) {
          FState = S::CdataSection;
        } else {
          NewComment(L"[CDATA[");
          FState = S::BogusComment;
        }
      } else if (!wait) {
        NewComment();
        FState = S::BogusComment;
      }
      return !wait;
    case S::NamedCharacterReference:
      return NamedReference();
    case S::Data:
    case S::Rcdata:
    case S::RawText:
    case S::ScriptData:
    case S::PlainText: {
      // Plain text takes one step for the whole run up to the next character that matters.
      size_t end = FPos;
      while (end < FLimit && FInput[end] != '<' && FInput[end] != '&' && FInput[end] != 0) ++end;
      // Nothing to take means that a special character or the end is next, which the second switch
      // handles. In raw text and script data an '&' also stops the run, but is then added as plain
      // text.
      if (end > FPos) {
        FCharacters.Data.append(FInput, FPos, end - FPos);
        FPos = end;
        return true;
      }
      break;
    }
    default:
      break;
  }
  char32_t c = Consume();
  switch (FState) {
    case S::Data:
      if (c == '&') {
        FReturnState = S::Data;
        FState = S::CharacterReference;
      } else if (c == '<') {
        FState = S::TagOpen;
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        // A NUL goes to the sink unchanged here, while the other text states of this switch
        // replace it with U+FFFD.
        EmitCharacter(c);
      }
      break;
    case S::Rcdata:
      if (c == '&') {
        FReturnState = S::Rcdata;
        FState = S::CharacterReference;
      } else if (c == '<') {
        FState = S::RcdataLessThan;
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        EmitCharacter(c == 0 ? 0xFFFD : c);
      }
      break;
    case S::RawText:
    case S::ScriptData:
      if (c == '<') {
        FState = FState == S::RawText ? S::RawTextLessThan : S::ScriptDataLessThan;
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        EmitCharacter(c == 0 ? 0xFFFD : c);
      }
      break;
    case S::PlainText:
      if (c == kEof)
        EmitEndOfFile();
      else
        EmitCharacter(c == 0 ? 0xFFFD : c);
      break;
    case S::TagOpen:
      if (c == '!') {
        FState = S::MarkupDeclarationOpen;
      } else if (c == '/') {
        FState = S::EndTagOpen;
      } else if (IsAlpha(c)) {
        NewToken(TToken::TKind::StartTag);
        // The letter is given back so that TagName folds and stores it like the rest of the name.
        Reconsume(S::TagName);
      } else if (c == '?') {
        NewComment();
        Reconsume(S::BogusComment);
      } else if (c == kEof) {
        EmitCharacter('<');
        EmitEndOfFile();
      } else {
        // A '<' before anything else is text, as in "a < b".
        EmitCharacter('<');
        Reconsume(S::Data);
      }
      break;
    case S::EndTagOpen:
      if (IsAlpha(c)) {
        NewToken(TToken::TKind::EndTag);
        Reconsume(S::TagName);
      } else if (c == '>') {
        // "</>" yields no token at all.
        FState = S::Data;
      } else if (c == kEof) {
        EmitText(L"</");
        EmitEndOfFile();
      } else {
        NewComment();
        Reconsume(S::BogusComment);
      }
      break;
    case S::TagName:
      if (IsSpace(c)) {
        FState = S::BeforeAttributeName;
      } else if (c == '/') {
        FState = S::SelfClosingStartTag;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        // A tag cut off by the end of the file is dropped, with its attributes.
        EmitEndOfFile();
      } else {
        FToken.Name += c == 0 ? L'\uFFFD' : Lower(c);
      }
      break;
    case S::RcdataLessThan:
    case S::RawTextLessThan: {
      S text = FState == S::RcdataLessThan ? S::Rcdata : S::RawText;
      if (c == '/') {
        FTemporary.clear();
        FState = text == S::Rcdata ? S::RcdataEndTagOpen : S::RawTextEndTagOpen;
      } else {
        EmitCharacter('<');
        Reconsume(text);
      }
      break;
    }
    // The four kinds of raw text differ in the state that gathers the name and the one they fall
    // back to, so they share two helpers.
    case S::RcdataEndTagOpen: EndTagOpen(c, S::RcdataEndTagName, S::Rcdata); break;
    case S::RawTextEndTagOpen: EndTagOpen(c, S::RawTextEndTagName, S::RawText); break;
    case S::ScriptDataEndTagOpen: EndTagOpen(c, S::ScriptDataEndTagName, S::ScriptData); break;
    case S::ScriptDataEscapedEndTagOpen:
      EndTagOpen(c, S::ScriptDataEscapedEndTagName, S::ScriptDataEscaped);
      break;
    case S::RcdataEndTagName: EndTagName(c, S::Rcdata); break;
    case S::RawTextEndTagName: EndTagName(c, S::RawText); break;
    case S::ScriptDataEndTagName: EndTagName(c, S::ScriptData); break;
    case S::ScriptDataEscapedEndTagName: EndTagName(c, S::ScriptDataEscaped); break;
    case S::ScriptDataLessThan:
      if (c == '/') {
        FTemporary.clear();
        FState = S::ScriptDataEndTagOpen;
      } else if (c == '!') {
        // "<!--" in a script leads to the escaped states. There "</script>" still ends the
        // element, unless a "<script" came first, which leads to the double escaped states. All
        // the characters stay part of the script's text.
        FState = S::ScriptDataEscapeStart;
        EmitText(L"<!");
      } else {
        EmitCharacter('<');
        Reconsume(S::ScriptData);
      }
      break;
    case S::ScriptDataEscapeStart:
    case S::ScriptDataEscapeStartDash:
      if (c == '-') {
        // The second dash leads straight to the dash-dash state, so "<!-->" opens and closes the
        // escape at once.
        FState = FState == S::ScriptDataEscapeStart ? S::ScriptDataEscapeStartDash : S::ScriptDataEscapedDashDash;
        EmitCharacter('-');
      } else {
        Reconsume(S::ScriptData);
      }
      break;
    case S::ScriptDataEscaped:
    case S::ScriptDataEscapedDash:
    case S::ScriptDataEscapedDashDash:
      if (c == '-') {
        FState = FState == S::ScriptDataEscaped ? S::ScriptDataEscapedDash : S::ScriptDataEscapedDashDash;
        EmitCharacter('-');
      } else if (c == '<') {
        FState = S::ScriptDataEscapedLessThan;
      } else if (c == '>' && FState == S::ScriptDataEscapedDashDash) {
        FState = S::ScriptData;
        EmitCharacter('>');
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        FState = S::ScriptDataEscaped;
        EmitCharacter(c == 0 ? 0xFFFD : c);
      }
      break;
    case S::ScriptDataEscapedLessThan:
      if (c == '/') {
        FTemporary.clear();
        FState = S::ScriptDataEscapedEndTagOpen;
      } else if (IsAlpha(c)) {
        FTemporary.clear();
        // The letters may spell "script"; they are sent as text while FTemporary gathers them for
        // the comparison.
        EmitCharacter('<');
        Reconsume(S::ScriptDataDoubleEscapeStart);
      } else {
        EmitCharacter('<');
        Reconsume(S::ScriptDataEscaped);
      }
      break;
    case S::ScriptDataDoubleEscapeStart:
    case S::ScriptDataDoubleEscapeEnd: {
      bool start = FState == S::ScriptDataDoubleEscapeStart;
      if (IsSpace(c) || c == '/' || c == '>') {
        bool script = FTemporary == L"script";
        // Start and end share this test. "<script>" enters double escaping and "</script>" leaves
        // it; with another name both stay where they were. So in <!--<script></script>--></script>
        // the first end tag is text and the second closes the element.
        FState = start == script ? S::ScriptDataDoubleEscaped : S::ScriptDataEscaped;
        EmitCharacter(c);
      } else if (IsAlpha(c)) {
        FTemporary += Lower(c);
        EmitCharacter(c);
      } else {
        Reconsume(start ? S::ScriptDataEscaped : S::ScriptDataDoubleEscaped);
      }
      break;
    }
    case S::ScriptDataDoubleEscaped:
    case S::ScriptDataDoubleEscapedDash:
    case S::ScriptDataDoubleEscapedDashDash:
      if (c == '-') {
        FState = FState == S::ScriptDataDoubleEscaped ? S::ScriptDataDoubleEscapedDash
                                                      : S::ScriptDataDoubleEscapedDashDash;
        EmitCharacter('-');
      } else if (c == '<') {
        FState = S::ScriptDataDoubleEscapedLessThan;
        EmitCharacter('<');
      } else if (c == '>' && FState == S::ScriptDataDoubleEscapedDashDash) {
        FState = S::ScriptData;
        EmitCharacter('>');
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        FState = S::ScriptDataDoubleEscaped;
        EmitCharacter(c == 0 ? 0xFFFD : c);
      }
      break;
    case S::ScriptDataDoubleEscapedLessThan:
      if (c == '/') {
        FTemporary.clear();
        // The slash has been sent, and the name after it decides whether double escaping ends.
        FState = S::ScriptDataDoubleEscapeEnd;
        EmitCharacter('/');
      } else {
        Reconsume(S::ScriptDataDoubleEscaped);
      }
      break;
    case S::BeforeAttributeName:
      if (IsSpace(c)) break;
      if (c == '/' || c == '>' || c == kEof) {
        Reconsume(S::AfterAttributeName);
      } else if (c == '=') {
        NewAttribute();
        // An '=' where a name should begin is part of the name: <a =b> has an attribute called
        // "=b".
        FAttribute.Name += wchar_t(c);
        FState = S::AttributeName;
      } else {
        NewAttribute();
        Reconsume(S::AttributeName);
      }
      break;
    case S::AttributeName:
      if (IsSpace(c) || c == '/' || c == '>' || c == kEof) {
        // The attribute stays open, since spaces may stand between the name and its '='.
        Reconsume(S::AfterAttributeName);
      } else if (c == '=') {
        FState = S::BeforeAttributeValue;
      } else {
        FAttribute.Name += c == 0 ? L'\uFFFD' : Lower(c);
      }
      break;
    case S::AfterAttributeName:
      if (IsSpace(c)) break;
      if (c == '/') {
        FState = S::SelfClosingStartTag;
      } else if (c == '=') {
        FState = S::BeforeAttributeValue;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        NewAttribute();
        Reconsume(S::AttributeName);
      }
      break;
    case S::BeforeAttributeValue:
      if (IsSpace(c)) break;
      if (c == '"') {
        FState = S::AttributeValueDoubleQuoted;
      } else if (c == '\'') {
        FState = S::AttributeValueSingleQuoted;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else {
        Reconsume(S::AttributeValueUnquoted);
      }
      break;
    case S::AttributeValueDoubleQuoted:
    case S::AttributeValueSingleQuoted:
      if (c == (FState == S::AttributeValueDoubleQuoted ? '"' : '\'')) {
        FState = S::AfterAttributeValueQuoted;
      } else if (c == '&') {
        // Remembers which quote ends the value, for when the reference is done.
        FReturnState = FState;
        FState = S::CharacterReference;
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        AppendCode(FAttribute.Value, c == 0 ? 0xFFFD : c);
      }
      break;
    case S::AttributeValueUnquoted:
      if (IsSpace(c)) {
        FState = S::BeforeAttributeName;
      } else if (c == '&') {
        FReturnState = S::AttributeValueUnquoted;
        FState = S::CharacterReference;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        AppendCode(FAttribute.Value, c == 0 ? 0xFFFD : c);
      }
      break;
    case S::AfterAttributeValueQuoted:
      if (IsSpace(c)) {
        FState = S::BeforeAttributeName;
      } else if (c == '/') {
        FState = S::SelfClosingStartTag;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        // Allows attributes without a space between them, as in a="1"b="2".
        Reconsume(S::BeforeAttributeName);
      }
      break;
    case S::SelfClosingStartTag:
      if (c == '>') {
        FToken.SelfClosing = true;
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        EmitEndOfFile();
      } else {
        // A slash that is not followed by '>' acts as a space: <a/b> has an attribute b.
        Reconsume(S::BeforeAttributeName);
      }
      break;
    case S::BogusComment:
      if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        // Unlike a tag, an unfinished comment is kept and sent before the end of file.
        EmitCurrent();
        EmitEndOfFile();
      } else {
        AppendCode(FToken.Data, c == 0 ? 0xFFFD : c);
      }
      break;
    default:
      StepComment(c);
      break;
  }
  return !FWait;
}

void TTokenizer::StepComment(char32_t c) {
  switch (FState) {
    case S::CommentStart:
      if (c == '-') {
        FState = S::CommentStartDash;
      } else if (c == '>') {
        // "<!-->" is a complete, empty comment, and so is "<!--->" in the next state.
        FState = S::Data;
        EmitCurrent();
      } else {
        Reconsume(S::Comment);
      }
      break;
    case S::CommentStartDash:
      if (c == '-') {
        FState = S::CommentEnd;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        EmitCurrent();
        EmitEndOfFile();
      } else {
        FToken.Data += L'-';
        Reconsume(S::Comment);
      }
      break;
    case S::Comment:
      if (c == '<') {
        FToken.Data += L'<';
        FState = S::CommentLessThan;
      } else if (c == '-') {
        FState = S::CommentEndDash;
      } else if (c == kEof) {
        EmitCurrent();
        EmitEndOfFile();
      } else {
        AppendCode(FToken.Data, c == 0 ? 0xFFFD : c);
      }
      break;
    // These states follow a "<!--" inside a comment. They hold back its dashes, which may already
    // belong to the closing "-->": "<!--a<!-->" gives the data "a<!".
    case S::CommentLessThan:
      if (c == '!') {
        FToken.Data += L'!';
        FState = S::CommentLessThanBang;
      } else if (c == '<') {
        FToken.Data += L'<';
      } else {
        Reconsume(S::Comment);
      }
      break;
    case S::CommentLessThanBang:
      if (c == '-')
        FState = S::CommentLessThanBangDash;
      else
        Reconsume(S::Comment);
      break;
    case S::CommentLessThanBangDash:
      if (c == '-')
        FState = S::CommentLessThanBangDashDash;
      else
        Reconsume(S::CommentEndDash);
      break;
    case S::CommentLessThanBangDashDash:
      Reconsume(S::CommentEnd);
      break;
    case S::CommentEndDash:
      if (c == '-') {
        FState = S::CommentEnd;
      } else if (c == kEof) {
        EmitCurrent();
        EmitEndOfFile();
      } else {
        FToken.Data += L'-';
        Reconsume(S::Comment);
      }
      break;
    case S::CommentEnd:
      if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == '!') {
        FState = S::CommentEndBang;
      } else if (c == '-') {
        // With more than two dashes the last two count as the end, so "--->" leaves one dash in
        // the data.
        FToken.Data += L'-';
      } else if (c == kEof) {
        EmitCurrent();
        EmitEndOfFile();
      } else {
        // The two dashes turned out not to close the comment and go back into the data.
        FToken.Data += L"--";
        Reconsume(S::Comment);
      }
      break;
    case S::CommentEndBang:
      if (c == '-') {
        FToken.Data += L"--!";
        FState = S::CommentEndDash;
      } else if (c == '>') {
        // "--!>" closes a comment just as "-->" does.
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        EmitCurrent();
        EmitEndOfFile();
      } else {
        FToken.Data += L"--!";
        Reconsume(S::Comment);
      }
      break;
    default:
      StepDoctype(c);
      break;
  }
}

void TTokenizer::StepDoctype(char32_t c) {
  // An unfinished doctype at the end of the file forces quirks.
  auto endOfFile = [this] {
    FToken.ForceQuirks = true;
    EmitCurrent();
    EmitEndOfFile();
  };
  // For a '>' that comes before a required part: the doctype is sent as it stands, with quirks
  // forced.
  auto missing = [this] {
    FToken.ForceQuirks = true;
    FState = S::Data;
    EmitCurrent();
  };
  switch (FState) {
    case S::Doctype:
      if (IsSpace(c)) {
        FState = S::BeforeDoctypeName;
      } else if (c == kEof) {
        NewToken(TToken::TKind::Doctype);
        endOfFile();
      } else {
        Reconsume(S::BeforeDoctypeName);
      }
      break;
    case S::BeforeDoctypeName:
      if (IsSpace(c)) break;
      // The token starts at the first character that is not a space, so that even "<!doctype>"
      // sends a doctype, one without a name.
      NewToken(TToken::TKind::Doctype);
      if (c == '>') {
        missing();
      } else if (c == kEof) {
        endOfFile();
      } else {
        FToken.Name += c == 0 ? L'\uFFFD' : Lower(c);
        FState = S::DoctypeName;
      }
      break;
    case S::DoctypeName:
      if (IsSpace(c)) {
        FState = S::AfterDoctypeName;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        endOfFile();
      } else {
        FToken.Name += c == 0 ? L'\uFFFD' : Lower(c);
      }
      break;
    case S::AfterDoctypeName: {
      if (IsSpace(c)) break;
      if (c == '>') {
        FState = S::Data;
        EmitCurrent();
        break;
      }
      if (c == kEof) {
        endOfFile();
        break;
      }
      // Steps back onto c, the first letter of a possible keyword, so that Lookahead sees the
      // whole word.
      --FPos;
      bool wait = false;
      if (Lookahead(L"public", true, wait)) {
        FPos += 6;
        FState = S::AfterDoctypePublicKeyword;
      } else if (!wait && Lookahead(L"system", true, wait)) {
        FPos += 6;
        FState = S::AfterDoctypeSystemKeyword;
      } else if (!wait) {
        // Takes c again; it cannot be the '>' that ends the doctype, as that was handled above.
        ++FPos;
        FToken.ForceQuirks = true;
        FState = S::BogusDoctype;
      }
      // Waiting leaves the position on c: the step is taken again with more text.
      FWait = wait;
      break;
    }
    case S::AfterDoctypePublicKeyword:
    case S::BeforeDoctypePublicId:
    case S::AfterDoctypeSystemKeyword:
    case S::BeforeDoctypeSystemId: {
      // Public and system identifiers take the same path, before and after the first space, and a
      // quote directly after the keyword is accepted too.
      bool isPublic = FState == S::AfterDoctypePublicKeyword || FState == S::BeforeDoctypePublicId;
      bool keyword = FState == S::AfterDoctypePublicKeyword || FState == S::AfterDoctypeSystemKeyword;
      if (IsSpace(c)) {
        if (keyword) FState = isPublic ? S::BeforeDoctypePublicId : S::BeforeDoctypeSystemId;
      } else if (c == '"' || c == '\'') {
        if (isPublic) {
          FState = c == '"' ? S::DoctypePublicIdDoubleQuoted : S::DoctypePublicIdSingleQuoted;
        } else {
          // Set at the opening quote, so that an empty identifier can be told from a missing one.
          FToken.HasSystemId = true;
          FState = c == '"' ? S::DoctypeSystemIdDoubleQuoted : S::DoctypeSystemIdSingleQuoted;
        }
      } else if (c == '>') {
        missing();
      } else if (c == kEof) {
        endOfFile();
      } else {
        FToken.ForceQuirks = true;
        Reconsume(S::BogusDoctype);
      }
      break;
    }
    case S::DoctypePublicIdDoubleQuoted:
    case S::DoctypePublicIdSingleQuoted:
    case S::DoctypeSystemIdDoubleQuoted:
    case S::DoctypeSystemIdSingleQuoted: {
      bool isPublic = FState == S::DoctypePublicIdDoubleQuoted || FState == S::DoctypePublicIdSingleQuoted;
      bool doubled = FState == S::DoctypePublicIdDoubleQuoted || FState == S::DoctypeSystemIdDoubleQuoted;
      if (c == (doubled ? '"' : '\'')) {
        FState = isPublic ? S::AfterDoctypePublicId : S::AfterDoctypeSystemId;
      } else if (c == '>') {
        // Unlike in an attribute value, a '>' inside the quotes ends the whole doctype.
        missing();
      } else if (c == kEof) {
        endOfFile();
      } else {
        AppendCode(isPublic ? FToken.PublicId : FToken.SystemId, c == 0 ? 0xFFFD : c);
      }
      break;
    }
    case S::AfterDoctypePublicId:
    case S::BetweenDoctypePublicAndSystemIds:
      if (IsSpace(c)) {
        FState = S::BetweenDoctypePublicAndSystemIds;
      } else if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == '"' || c == '\'') {
        FToken.HasSystemId = true;
        FState = c == '"' ? S::DoctypeSystemIdDoubleQuoted : S::DoctypeSystemIdSingleQuoted;
      } else if (c == kEof) {
        endOfFile();
      } else {
        FToken.ForceQuirks = true;
        Reconsume(S::BogusDoctype);
      }
      break;
    case S::AfterDoctypeSystemId:
      if (IsSpace(c)) break;
      if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        endOfFile();
      } else {
        // Extra text after the system identifier is skipped without forcing quirks, unlike
        // elsewhere in a doctype.
        Reconsume(S::BogusDoctype);
      }
      break;
    // Skips everything up to the '>'; what was gathered before stays in the token.
    case S::BogusDoctype:
      if (c == '>') {
        FState = S::Data;
        EmitCurrent();
      } else if (c == kEof) {
        EmitCurrent();
        EmitEndOfFile();
      }
      break;
    default:
      StepText(c);
      break;
  }
}

// CDATA sections and character references.
void TTokenizer::StepText(char32_t c) {
  switch (FState) {
    case S::CdataSection:
      if (c == ']')
        FState = S::CdataSectionBracket;
      else if (c == kEof)
        EmitEndOfFile();
      else
        EmitCharacter(c);
      break;
    case S::CdataSectionBracket:
      if (c == ']') {
        FState = S::CdataSectionEnd;
      } else {
        EmitCharacter(']');
        Reconsume(S::CdataSection);
      }
      break;
    case S::CdataSectionEnd:
      if (c == ']') {
        // Of three or more brackets only the last two can belong to "]]>", so one is text and the
        // state stays: "]]]>" leaves one bracket.
        EmitCharacter(']');
      } else if (c == '>') {
        FState = S::Data;
      } else {
        EmitText(L"]]");
        Reconsume(S::CdataSection);
      }
      break;
    case S::CharacterReference:
      // Gathers the reference as written, so that it can be given back if it turns out not to be
      // one.
      FTemporary = L"&";
      if (IsAlnum(c)) {
        Reconsume(S::NamedCharacterReference);
      } else if (c == '#') {
        FTemporary += L'#';
        FState = S::NumericCharacterReference;
      } else {
        // A lone '&', as in "a & b", is text.
        FlushReference();
        Reconsume(FReturnState);
      }
      break;
    case S::AmbiguousAmpersand:
      if (IsAlnum(c)) {
        if (ReturnsToAttribute())
          FAttribute.Value += wchar_t(c);
        else
          EmitCharacter(c);
      } else {
        Reconsume(FReturnState);
      }
      break;
    case S::NumericCharacterReference:
      FReferenceCode = 0;
      if (c == 'x' || c == 'X') {
        // Keeps the case of the x, since "&#Xg" has to come out as written.
        FTemporary += wchar_t(c);
        FState = S::HexadecimalCharacterReferenceStart;
      } else {
        Reconsume(S::DecimalCharacterReferenceStart);
      }
      break;
    case S::HexadecimalCharacterReferenceStart:
    case S::DecimalCharacterReferenceStart: {
      bool hex = FState == S::HexadecimalCharacterReferenceStart;
      // At least one digit is required; without it the characters so far are text and c is read
      // again by the state that met the '&'.
      if (hex ? HexValue(c) >= 0 : IsDigit(c)) {
        Reconsume(hex ? S::HexadecimalCharacterReference : S::DecimalCharacterReference);
      } else {
        FlushReference();
        Reconsume(FReturnState);
      }
      break;
    }
    case S::HexadecimalCharacterReference:
    case S::DecimalCharacterReference: {
      bool hex = FState == S::HexadecimalCharacterReference;
      // The code is capped at 0x110000, so the next product cannot overflow 32 bits: 0x110000 * 16
      // + 15 is 0x110000F.
      int digit = hex ? HexValue(c) : (IsDigit(c) ? int(c - '0') : -1);
      if (digit >= 0) {
        // Past the last code point the value only has to stay too large.
        FReferenceCode = std::min<char32_t>(FReferenceCode * (hex ? 16 : 10) + char32_t(digit), 0x110000);
      } else {
        // A semicolon is part of the reference, and any other character is left for the next
        // state. "&#65;" and "&#65" before a space both give 'A', and the space remains.
        if (c != ';') --FPos;
        FinishNumericReference();
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace dom
