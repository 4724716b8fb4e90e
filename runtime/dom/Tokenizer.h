// The HTML standard's tokenizer: its state machine turns text into doctype, tag, comment,
// character and end-of-file tokens, decoding character references on the way. Text is fed in
// pieces and the machine stops wherever a piece ends, so a caller may also insert text at the
// point where it stopped (document.write) and hand the tree builder one token at a time.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dom/Node.h"

namespace dom {

struct TToken {
  enum class TKind { Doctype, StartTag, EndTag, Comment, Characters, EndOfFile };
  TKind Kind = TKind::Characters;
  std::wstring Name;  // tags: lower-case name; doctypes: the name
  std::vector<TAttribute> Attributes;
  bool SelfClosing = false;
  std::wstring Data;  // comments and characters
  // Doctypes only.
  std::wstring PublicId, SystemId;
  bool HasSystemId = false, ForceQuirks = false;  // a missing system id differs from an empty one

  const std::wstring* Attribute(std::wstring_view name) const;
};

// Takes the tokens as they are made; may switch the tokenizer's state before the next one.
class TTokenSink {
public:
  virtual ~TTokenSink() = default;
  virtual void ProcessToken(TToken& token) = 0;
  // True while the tokenizer must not go on (a parser-blocking script is pending).
  virtual bool Blocked() const = 0;
  // The tree builder's "adjusted current node" is not in the HTML namespace: CDATA sections
  // are allowed there and only there.
  virtual bool InForeignContent() const = 0;
};

class TTokenizer {
public:
  enum class TState : unsigned char {
    Data, Rcdata, RawText, ScriptData, PlainText, TagOpen, EndTagOpen, TagName,
    RcdataLessThan, RcdataEndTagOpen, RcdataEndTagName,
    RawTextLessThan, RawTextEndTagOpen, RawTextEndTagName,
    ScriptDataLessThan, ScriptDataEndTagOpen, ScriptDataEndTagName, ScriptDataEscapeStart,
    ScriptDataEscapeStartDash, ScriptDataEscaped, ScriptDataEscapedDash, ScriptDataEscapedDashDash,
    ScriptDataEscapedLessThan, ScriptDataEscapedEndTagOpen, ScriptDataEscapedEndTagName,
    ScriptDataDoubleEscapeStart, ScriptDataDoubleEscaped, ScriptDataDoubleEscapedDash,
    ScriptDataDoubleEscapedDashDash, ScriptDataDoubleEscapedLessThan, ScriptDataDoubleEscapeEnd,
    BeforeAttributeName, AttributeName, AfterAttributeName, BeforeAttributeValue,
    AttributeValueDoubleQuoted, AttributeValueSingleQuoted, AttributeValueUnquoted,
    AfterAttributeValueQuoted, SelfClosingStartTag, BogusComment, MarkupDeclarationOpen,
    CommentStart, CommentStartDash, Comment, CommentLessThan, CommentLessThanBang,
    CommentLessThanBangDash, CommentLessThanBangDashDash, CommentEndDash, CommentEnd, CommentEndBang,
    Doctype, BeforeDoctypeName, DoctypeName, AfterDoctypeName, AfterDoctypePublicKeyword,
    BeforeDoctypePublicId, DoctypePublicIdDoubleQuoted, DoctypePublicIdSingleQuoted,
    AfterDoctypePublicId, BetweenDoctypePublicAndSystemIds, AfterDoctypeSystemKeyword,
    BeforeDoctypeSystemId, DoctypeSystemIdDoubleQuoted, DoctypeSystemIdSingleQuoted,
    AfterDoctypeSystemId, BogusDoctype, CdataSection, CdataSectionBracket, CdataSectionEnd,
    CharacterReference, NamedCharacterReference, AmbiguousAmpersand, NumericCharacterReference,
    HexadecimalCharacterReferenceStart, DecimalCharacterReferenceStart,
    HexadecimalCharacterReference, DecimalCharacterReference,
  };

  explicit TTokenizer(TTokenSink& sink);

  // Appends text to the end of the input; carriage returns become line feeds.
  void Append(std::wstring_view text);
  // Inserts text at position at of the input (document.write), returns its length there.
  size_t Insert(size_t at, std::wstring_view text);
  // No more text will be appended: the end of the input is the end of the file.
  void End() { FEnded = true; }
  // Makes tokens until the sink is blocked or the input runs out: at limit (moved by text
  // inserted meanwhile) or, without one, at its end, where the end of the file is emitted
  // once End was called.
  void Run(size_t limit = std::wstring::npos);
  // Where the next character will be read from.
  size_t Position() const { return FPos; }
  bool Done() const { return FDone; }

  // The tree builder switches to the raw text states after some start tags.
  void SetState(TState state) { FState = state; }
  // The fragment parser's context: what an end tag must name to close raw text.
  void SetLastStartTag(std::wstring name) { FLastStartTag = std::move(name); }

private:
  char32_t Consume();
  void Reconsume(TState state);
  bool Lookahead(std::wstring_view word, bool ignoreCase, bool& wait);
  // One step of the machine; false when it waits for more text.
  bool Step();
  void StepComment(char32_t c);
  void StepDoctype(char32_t c);
  void StepText(char32_t c);
  void EndTagOpen(char32_t c, TState name, TState back);
  void EndTagName(char32_t c, TState back);
  bool NamedReference();
  void FinishNumericReference();

  void EmitCharacter(char32_t c);
  void EmitText(std::wstring_view text);
  void FlushCharacters();
  void EmitCurrent();
  void EmitEndOfFile();
  void NewToken(TToken::TKind kind);
  void NewAttribute();
  void FinishAttribute();
  void NewComment(std::wstring_view data = {});
  bool AppropriateEndTag() const;
  bool ReturnsToAttribute() const;
  // The temporary buffer goes to where the return state collects characters.
  void FlushReference();

  TTokenSink& FSink;
  std::wstring FInput;
  size_t FPos = 0;
  size_t FLimit = 0;     // where the current run stops
  size_t FInserted = 0;  // characters inserted so far
  bool FEmitted = false;  // a token went to the sink since the last look at Blocked
  bool FEnded = false;
  bool FDone = false;
  bool FWait = false;  // a step needs text that has not arrived
  bool FCarriageReturn = false;  // the last text appended ended with CR
  TState FState = TState::Data;
  TState FReturnState = TState::Data;
  TToken FToken;       // the tag, comment or doctype being made
  TToken FCharacters;  // pending characters, emitted as one token
  TAttribute FAttribute;
  bool FAttributeOpen = false;
  std::wstring FTemporary;
  std::wstring FLastStartTag;
  char32_t FReferenceCode = 0;
};

}  // namespace dom
