// The HTML standard's tree construction: the insertion modes, the stack of open elements and
// the list of active formatting elements turn the tokenizer's tokens into a document tree the
// way browsers build it. Used by the parser (Parser.h), which feeds it and runs its scripts.
#pragma once
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/dom/Node.h"
#include "runtime/dom/Tokenizer.h"

namespace dom {

// A name in a list of names: its length is counted when the program is compiled, not on
// every look-up.
struct TName {
  std::wstring_view Text;
  consteval TName(const wchar_t* text) : Text(text) {}
};
using TNames = std::initializer_list<TName>;

// Told when a script element has been inserted and its end tag seen.
class TScriptHost {
public:
  virtual ~TScriptHost() = default;
  // True blocks the tree builder until it is unblocked.
  virtual bool ScriptEnded(TElement& script) = 0;
};

class TTreeBuilder : public TTokenSink {
public:
  // scripting: whether scripts run, which makes <noscript> raw text.
  TTreeBuilder(TDocument& document, TScriptHost* host, bool scripting);
  void SetTokenizer(TTokenizer& tokenizer) { FTokenizer = &tokenizer; }
  // The fragment case: root (an html element not in the document) stands for the document
  // element and context gives the insertion mode and the tokenizer's state.
  void StartFragment(TElement& root, TElement& context);

  void ProcessToken(TToken& token) override;
  bool Blocked() const override { return FBlocked; }
  bool InForeignContent() const override;
  void Unblock() { FBlocked = false; }

private:
  enum class TMode : unsigned char {
    Initial, BeforeHtml, BeforeHead, InHead, InHeadNoscript, AfterHead, InBody, Text, InTable,
    InTableText, InCaption, InColumnGroup, InTableBody, InRow, InCell, InSelect, InSelectInTable,
    InTemplate, AfterBody, InFrameset, AfterFrameset, AfterAfterBody, AfterAfterFrameset,
  };
  enum class TScope : unsigned char { Default, ListItem, Button, Table, Select };
  struct TFormatting {
    TElement* Element;  // null for a marker
    std::wstring Name;
    std::vector<TAttribute> Attributes;  // the token's, to make the element again
  };
  struct TPlace {
    TNode* Parent;
    TNode* Before;
  };

  void Dispatch(TToken& token);
  void Process(TMode mode, TToken& token);
  void ForeignContent(TToken& token);
  void Initial(TToken& token);
  void BeforeHtml(TToken& token);
  void BeforeHead(TToken& token);
  void InHead(TToken& token);
  void InHeadNoscript(TToken& token);
  void AfterHead(TToken& token);
  void InBody(TToken& token);
  void InBodyStartTag(TToken& token);
  void InBodyEndTag(TToken& token);
  void Text(TToken& token);
  void InTable(TToken& token);
  void InTableText(TToken& token);
  void InCaption(TToken& token);
  void InColumnGroup(TToken& token);
  void InTableBody(TToken& token);
  void InRow(TToken& token);
  void InCell(TToken& token);
  void InSelect(TToken& token);
  void InSelectInTable(TToken& token);
  void InTemplate(TToken& token);
  void AfterBody(TToken& token);
  void InFrameset(TToken& token);
  void AfterFrameset(TToken& token);
  void AfterAfterBody(TToken& token);
  void AfterAfterFrameset(TToken& token);

  // Building.
  TPlace AppropriatePlace(TElement* target = nullptr) const;
  void InsertAt(TPlace place, TNode& node);
  TElement& Create(const std::wstring& name, const std::vector<TAttribute>& attributes, TNamespace ns);
  // open: pushed on the stack of open elements (not for void elements).
  TElement& Insert(const TToken& token, TNamespace ns = TNamespace::Html, bool open = true);
  bool InsertOpen(const TToken& token);
  void InsertCharacters(std::wstring_view text);
  void InsertComment(const TToken& token, TNode* parent = nullptr);
  void Push(TElement& element);
  void Pop();
  void PopUntil(std::wstring_view name);
  template <typename TMatch>
  void PopUntilMatch(TMatch match);
  void PopUntilOneOf(TNames names);
  void RemoveFromStack(TElement& element);
  void RawText(const TToken& token, TTokenizer::TState state);
  void InsertForeign(TToken& token, TNamespace ns);

  // The stack and its scopes.
  TElement* Current() const { return FOpen.empty() ? nullptr : FOpen.back(); }
  TElement* AdjustedCurrent() const;
  bool IsCurrent(std::wstring_view name) const;
  bool OnStack(const TElement& element) const;
  bool InScope(std::wstring_view name, TScope scope = TScope::Default) const;
  bool InScope(const TElement& element) const;
  bool HeadingInScope() const;
  bool TemplateOnStack() const;
  void GenerateImpliedEndTags(std::wstring_view except = {});
  void GenerateAllImpliedEndTags();
  void ClearStackBackTo(TNames names);
  void ResetInsertionMode();
  void ClosePElement();
  void CloseCell();

  // The list of active formatting elements.
  void PushFormatting(TElement& element, const TToken& token);
  void PushMarker();
  void ClearFormattingToMarker();
  void ReconstructFormatting();
  int FormattingIndex(const TElement& element) const;
  TElement* FormattingAfterMarker(std::wstring_view name) const;
  void RemoveFormatting(const TElement& element);
  bool AdoptionAgency(const TToken& token);
  void KeepWithinDepth(TNode& moved);
  void AnyOtherEndTag(const TToken& token);

  void SetModeFromDoctype(const TToken& token);
  void StopParsing();

  TDocument& FDocument;
  TScriptHost* FHost;
  TTokenizer* FTokenizer = nullptr;
  TMode FMode = TMode::Initial;
  TMode FOriginalMode = TMode::Initial;
  std::vector<TMode> FTemplateModes;
  std::vector<TElement*> FOpen;
  std::vector<TFormatting> FFormatting;
  TElement* FHeadElement = nullptr;
  TElement* FFormElement = nullptr;
  TElement* FContext = nullptr;  // the fragment case
  size_t FReopened = 0;          // elements made by reopening formatting elements
  bool FFramesetOk = true;
  bool FFosterParenting = false;
  bool FSkipLineFeed = false;  // after <pre>, <listing> and <textarea>
  bool FBlocked = false;
  bool FScripting;
  std::wstring FTableText;
  bool FTableTextHasNonSpace = false;
  TToken FPiece;  // a run of characters of one kind
};

}  // namespace dom
