// Parses HTML text into a document tree the way browsers do: whole pages at once, or fed in
// pieces with pauses for parser-blocking scripts and text written by them (document.write),
// and fragments in the context of an element (innerHTML). Any text is valid input.
#pragma once
#include <memory>
#include <string_view>

#include "runtime/dom/Node.h"

namespace dom {

// No element the parser makes sits deeper than this (the document is at depth 0).
constexpr size_t kMaxDepth = 200;
// Text past this many characters (fed and written together) is not parsed.
constexpr size_t kMaxInputLength = size_t(64) << 20;

class TParser;

// Runs the scripts of the page being parsed.
class TParserClient {
public:
  virtual ~TParserClient() = default;
  // A script element is in the tree with its text and its end tag was seen. The client may run
  // it now (it may Write) and returns false, or returns true to block the parser, for example
  // while the script's source is fetched; it then calls Resume.
  virtual bool ScriptEnded(TParser& parser, TElement& script) = 0;
};

class TParser {
public:
  // scripting: whether the page's scripts run, which makes <noscript> raw text.
  explicit TParser(TDocument& document, TParserClient* client = nullptr, bool scripting = true);
  ~TParser();
  TParser(const TParser&) = delete;
  TParser& operator=(const TParser&) = delete;

  // Appends text to the end of the input and parses what it can (nothing while blocked).
  void Feed(std::wstring_view text);
  // The input is complete: parses the rest unless blocked, then ends the document.
  void Finish();
  // document.write: inserts text at the insertion point, before the rest of the input, and
  // parses it at once unless blocked. False when there is no insertion point: only while the
  // client handles a script end, or while it blocks the parser.
  bool Write(std::wstring_view text);
  // Goes on after the client blocked the parser.
  void Resume();
  bool Blocked() const;
  // Finish was called and everything has been parsed.
  bool Done() const;

private:
  class TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// A whole page, scripts not run (so <noscript> is raw text as it is where they run).
std::unique_ptr<TDocument> ParseDocument(std::wstring_view text);

// The fragment parsing algorithm: the nodes that text makes as children of context, created in
// context's document and handed back in a fragment of it, outside its tree.
TDocumentFragment& ParseFragment(TElement& context, std::wstring_view text, bool scripting = true);

}  // namespace dom
