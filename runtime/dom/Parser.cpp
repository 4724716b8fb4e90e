#include "runtime/dom/Parser.h"

#include "runtime/dom/Tokenizer.h"
#include "runtime/dom/TreeBuilder.h"

namespace dom {

namespace {
// Written text that writes more nests the parser in itself; beyond this depth writes are
// refused so that the stack stays bounded.
constexpr int kMaxWriteNesting = 20;
}  // namespace

class TParser::TImpl : public TScriptHost {
public:
  TImpl(TParser& owner, TDocument& document, TParserClient* client, bool scripting)
      : FOwner(owner), FClient(client), FBuilder(document, this, scripting), FTokenizer(FBuilder) {
    FBuilder.SetTokenizer(FTokenizer);
  }

  bool ScriptEnded(TElement& script) override {
    if (!FClient) return false;
    // The insertion point is just after the end tag, for as long as the script runs; a
    // script in written text has its own, and the outer one comes back after it.
    // Text that the inner script writes lies before the outer point, which moves with it.
    size_t saved = FInsertionPoint, written = FWritten;
    bool had = FHasInsertionPoint;
    FInsertionPoint = FTokenizer.Position();
    FHasInsertionPoint = true;
    bool block = FClient->ScriptEnded(FOwner, script);
    if (!block) {
      FInsertionPoint = saved + (FWritten - written);
      FHasInsertionPoint = had;
    }
    return block;
  }

  void Take(std::wstring_view& text) {
    size_t room = kMaxInputLength - FLength;
    if (text.size() > room) text = text.substr(0, room);
    FLength += text.size();
  }

  TParser& FOwner;
  TParserClient* FClient;
  TTreeBuilder FBuilder;
  TTokenizer FTokenizer;
  size_t FLength = 0;
  size_t FInsertionPoint = 0;
  size_t FWritten = 0;  // characters written so far
  bool FHasInsertionPoint = false;
  int FWriteNesting = 0;
};

TParser::TParser(TDocument& document, TParserClient* client, bool scripting)
    : FImpl(std::make_unique<TImpl>(*this, document, client, scripting)) {}

TParser::~TParser() = default;

void TParser::Feed(std::wstring_view text) {
  FImpl->Take(text);
  FImpl->FTokenizer.Append(text);
  if (!Blocked()) FImpl->FTokenizer.Run();
}

void TParser::Finish() {
  FImpl->FTokenizer.End();
  if (!Blocked()) FImpl->FTokenizer.Run();
}

bool TParser::Write(std::wstring_view text) {
  TImpl& p = *FImpl;
  if (!p.FHasInsertionPoint || p.FWriteNesting >= kMaxWriteNesting || p.FTokenizer.Done()) return false;
  p.Take(text);
  size_t length = p.FTokenizer.Insert(p.FInsertionPoint, text);
  p.FInsertionPoint += length;
  p.FWritten += length;
  if (!Blocked()) {
    ++p.FWriteNesting;
    p.FTokenizer.Run(p.FInsertionPoint);
    --p.FWriteNesting;
  }
  return true;
}

void TParser::Resume() {
  if (!Blocked()) return;
  FImpl->FBuilder.Unblock();
  FImpl->FHasInsertionPoint = false;
  FImpl->FTokenizer.Run();
}

bool TParser::Blocked() const { return FImpl->FBuilder.Blocked(); }
bool TParser::Done() const { return FImpl->FTokenizer.Done(); }

std::unique_ptr<TDocument> ParseDocument(std::wstring_view text) {
  auto document = std::make_unique<TDocument>();
  TParser parser(*document);
  parser.Feed(text);
  parser.Finish();
  return document;
}

TDocumentFragment& ParseFragment(TElement& context, std::wstring_view text, bool scripting) {
  TDocument& document = context.Document();
  TElement& root = document.CreateElement(L"html");
  TTreeBuilder builder(document, nullptr, scripting);
  TTokenizer tokenizer(builder);
  builder.SetTokenizer(tokenizer);
  if (context.Namespace() == TNamespace::Html) {
    const std::wstring& name = context.LocalName();
    using S = TTokenizer::TState;
    if (name == L"title" || name == L"textarea")
      tokenizer.SetState(S::Rcdata);
    else if (name == L"style" || name == L"xmp" || name == L"iframe" || name == L"noembed" || name == L"noframes" ||
             (name == L"noscript" && scripting))
      tokenizer.SetState(S::RawText);
    else if (name == L"script")
      tokenizer.SetState(S::ScriptData);
    else if (name == L"plaintext")
      tokenizer.SetState(S::PlainText);
    tokenizer.SetLastStartTag(name);
  }
  builder.StartFragment(root, context);
  tokenizer.Append(text.substr(0, kMaxInputLength));
  tokenizer.End();
  tokenizer.Run();
  TDocumentFragment& fragment = document.CreateFragment();
  while (TNode* child = root.FirstChild()) fragment.AppendChild(*child);
  return fragment;
}

}  // namespace dom
