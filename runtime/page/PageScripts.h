// The scripts of one page: the page parsed with scripting on, a slice of its text at a time,
// inline scripts run as the parser meets their end tags, external ones fetched as the page's sub-resources while the
// parser waits for them (defer ones after the parse in order, async ones as they come), then
// DOMContentLoaded. A parser's script and a deferred one also wait, as in browsers, for the
// style sheets before them, so that what they measure is styled. The script context (and its
// share of the script heap) is made only for a page that needs one: before its first script
// runs, at the end of the parse when a handler attribute or a javascript: address may run one,
// or when asked. UI thread only.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/dom/Parser.h"
#include "runtime/page/Resources.h"
#include "runtime/script/Context.h"

namespace page {

// The parser is fed this many characters of a page at a time, each slice from a task of its
// own, so that paints, input and calls from outside come between them: a few milliseconds of
// parsing. By amount, not by time, so that where a page is cut does not vary from run to run.
constexpr size_t ParseSliceLength = 64 * 1024;

class TPageScripts : public dom::TParserClient {
public:
  // host and storage must outlive the scripts; resources is the page's own; url is the
  // document's address, settings what its context is made with, asked when it is made.
  TPageScripts(dom::TDocument& document, TResources& resources, std::wstring url, script::TScriptHost& host,
               script::TWebStorage& storage, std::function<script::TScriptSettings()> settings);
  TPageScripts(const TPageScripts&) = delete;
  TPageScripts& operator=(const TPageScripts&) = delete;

  // Parses the first slice of text; more runs whenever the parser has taken its slice and
  // waits for ParseSlice (never inside that call: the owner calls it later). Once the
  // document is whole (maybe inside this call) whole runs, so that the deferred scripts and
  // then DOMContentLoaded's listeners find the page styled and laid out, then parsed.
  // sheetsLoading says whether a style sheet of the document as it is now is still on its
  // way (asking for those not asked for yet); Arrived goes on when none is. contextFirst:
  // the context is made by the end of the first slice (other documents' scripts may reach
  // into this one as soon as this call is done), after the fetches that slice asked for.
  void Start(std::wstring text, std::function<void()> whole, std::function<void()> parsed,
             std::function<bool()> sheetsLoading, std::function<void()> more, bool contextFirst);
  // Feeds the parser the next slice of the text, unless a script holds it.
  void ParseSlice();
  // Characters of the text fed to the parser so far, and in all.
  size_t Fed() const { return FFed; }
  size_t Length() const { return FLength; }
  bool Parsed() const { return FParsed; }
  // A sub-resource arrived (body null: it failed); false when it was none of the scripts.
  // Scripts held back for the style sheets go on here too.
  bool Arrived(const std::wstring& url, const std::string* body);
  // The context, made now if it was not; Made: null until then.
  script::TScriptContext& Context();
  script::TScriptContext* Made() { return FContext.get(); }
  // An image's bytes arrived (decoded: they made an image) or failed: load or error on each
  // image that shows url, in the document or made outside it (WantImage).
  void ImageArrived(const std::wstring& url, bool decoded, float viewportWidth);
  // An image made outside the document is fetched as a sub-resource; one fetched before gets
  // its event at once.
  void WantImage(dom::TElement& image, float viewportWidth);

  bool ScriptEnded(dom::TParser& parser, dom::TElement& script) override;

private:
  struct TExternal {
    std::wstring Url;  // "" for an inline script held back
    dom::TElement* Element;
  };

  // The document's base address as it is now (a <base> may come while parsing).
  std::wstring BaseUrl() const;
  std::wstring SourceUrl(const dom::TElement& script) const;
  // Runs an external script whose body came (null: it failed, and nothing runs).
  void RunExternal(const TExternal& script, const std::string* body, dom::TParser* parser);
  bool SheetsLoading();
  // The script that holds the parser, once its source and the sheets before it are here: run,
  // and the parser goes on. False when it still waits.
  bool RunBlockingWhenReady();
  // After the parser took what it was fed: more asked for, or the deferred scripts whose
  // turn came and then the end.
  void ParserWaits();
  // After the parse and after each arrival: the deferred scripts whose turn came, then the end.
  void FinishWhenReady();

  dom::TDocument& FDocument;
  TResources& FResources;
  const std::wstring FUrl;
  script::TScriptHost& FHost;
  script::TWebStorage& FStorage;
  std::function<script::TScriptSettings()> FSettings;
  std::unique_ptr<script::TScriptContext> FContext;
  dom::TParser FParser;
  std::wstring FText;  // until it has all been fed
  size_t FFed = 0, FLength = 0;
  bool FAllFed = false;  // and the end of the input told
  std::optional<TExternal> FBlocking;  // holds the parser until it and the sheets before it arrive
  std::vector<TExternal> FDeferred, FAsync;
  std::vector<TExternal> FLooseImages;  // images outside the document, by the address fetched
  std::function<void()> FOnWhole, FOnParsed, FOnMore;
  std::function<bool()> FSheetsLoading;
  bool FAskingSheets = false;  // a data: sheet arrives inside the asking
  bool FContextFirst = false;
  bool FParsed = false;
};

}  // namespace page
