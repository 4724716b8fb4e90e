/*
 * Runs a page's scripts in step with its parser, which gets the decoded text slice by slice. Start
 * feeds the first slice, and ParserWaits then asks for another, leaves a held parser alone, or
 * goes on to FinishWhenReady once all is fed. ScriptEnded sorts each classic script into blocking,
 * async or deferred. Arrived takes fetched resources and retries whatever was waiting, so a held
 * parser moves on only from there. The script context is shared by all of these and made on first
 * need.
 */
#include "runtime/page/PageScripts.h"

#include <algorithm>
#include <utility>

#include "base/Text.h"

#include "runtime/page/Images.h"
#include "runtime/page/TextDecoding.h"
#include "runtime/style/Properties.h"

namespace page {

namespace {
// The document's elements, each node's type asked directly: a cast for every node of a long
// page costs more than the walk.
template <class TVisit>
void ForEachElement(dom::TDocument& document, TVisit visit) {
  // The next node is looked up after the visit, so a visitor must leave the current node in the
  // tree; returning false ends the walk.
  for (dom::TNode* node = document.FirstChild(); node; node = node->NextInTree(&document))
    if (node->IsElement() && !visit(*static_cast<dom::TElement*>(node))) return;
}

// Whether a parsed document may run script without a script element: a handler attribute
// (onclick, onload, ...) or an attribute that holds a javascript: address.
bool RunsScriptWithout(dom::TDocument& document) {
  bool runs = false;
  ForEachElement(document, [&](const dom::TElement& element) {
    for (const auto& attribute : element.Attributes()) {
      const std::wstring_view value = TrimSpace(attribute.Value);
      // Trimming and lower-casing come first, so " JavaScript:f()" counts; an attribute named just
      // "on" does not.
      runs = (attribute.Name.size() > 2 && attribute.Name.compare(0, 2, L"on") == 0) ||
             (value.size() >= 11 && LowerCase(value.substr(0, 11)) == L"javascript:");
      if (runs) return false;
    }
    return true;
  });
  return runs;
}
}  // namespace

TPageScripts::TPageScripts(dom::TDocument& document, TResources& resources, std::wstring url,
                           script::TScriptHost& host, script::TWebStorage& storage,
                           std::function<script::TScriptSettings()> settings)
    : FDocument(document), FResources(resources), FUrl(std::move(url)), FHost(host), FStorage(storage),
      FSettings(std::move(settings)), FParser(document, this, true) {}

script::TScriptContext& TPageScripts::Context() {
  if (!FContext) {
    FContext = std::make_unique<script::TScriptContext>(FDocument, FHost, FStorage, FSettings());
    // A context made after parsing ended missed the call in FinishWhenReady, so it is told here.
    if (FParsed) FContext->DocumentParsed();
  }
  return *FContext;
}

void TPageScripts::Start(std::wstring text, std::function<void()> whole, std::function<void()> parsed,
                         std::function<bool()> sheetsLoading, std::function<void()> more, bool contextFirst) {
  FContextFirst = contextFirst;
  FOnWhole = std::move(whole);
  FOnParsed = std::move(parsed);
  FSheetsLoading = std::move(sheetsLoading);
  FOnMore = std::move(more);
  FText = std::move(text);
  FLength = FText.size();
  ParseSlice();
}

void TPageScripts::ParseSlice() {
  if (FParser.Blocked() || FAllFed) return;
  // The last slice is whatever is left; an empty text gives a slice of length 0 and finishes
  // within Start.
  const size_t length = std::min(ParseSliceLength, FLength - FFed);
  FParser.Feed(std::wstring_view(FText).substr(FFed, length));
  FFed += length;
  if (FFed == FLength) {
    FAllFed = true;
    FText = {};
    FParser.Finish();
  }
  ParserWaits();
}

void TPageScripts::ParserWaits() {
  // A parser held by a script waits for the network (or the sheets): its realm is made
  // meanwhile rather than once the script has come.
  if (FContextFirst || FParser.Blocked()) Context();
  if (FParser.Blocked()) return;
  if (!FAllFed) FOnMore();
  else FinishWhenReady();
}

std::wstring TPageScripts::BaseUrl() const {
  const std::wstring* base = FDocument.BaseHref();
  return base ? style::ResolveUrl(FUrl, TrimSpace(*base)) : FUrl;
}

std::wstring TPageScripts::SourceUrl(const dom::TElement& script) const {
  return style::ResolveUrl(BaseUrl(), TrimSpace(*script.Attribute(L"src")));
}

// Returns true when the parser must hold at this script, false when it may go on. With both async
// and defer present, async wins, being tested first.
bool TPageScripts::ScriptEnded(dom::TParser& parser, dom::TElement& script) {
  if (!script::TScriptContext::IsClassicScript(script)) return false;
  if (!script.HasAttribute(L"src")) {
    // The empty address marks an inline script for RunBlockingWhenReady; it has nothing to fetch
    // but still waits for the sheets.
    FBlocking = TExternal{L"", &script};
    return !RunBlockingWhenReady();
  }
  TExternal external{SourceUrl(script), &script};
  if (external.Url.empty()) return false;
  FResources.Want(external.Url);
  const bool pending = FResources.Pending(external.Url);
  if (script.HasAttribute(L"async")) {
    if (pending) FAsync.push_back(std::move(external));
    else RunExternal(external, FResources.Body(external.Url), nullptr);
    return false;
  }
  if (script.HasAttribute(L"defer")) {
    // Queued even if already fetched, since deferred scripts run in document order after the
    // parse.
    FDeferred.push_back(std::move(external));
    return false;
  }
  FBlocking = std::move(external);  // or fetched before, or read in place (data:)
  // The sheets before it load while it does, rather than after it has come.
  if (pending) SheetsLoading();
  return !RunBlockingWhenReady();
}

bool TPageScripts::SheetsLoading() {
  if (!FSheetsLoading) return false;
  // While the flag is up, RunBlockingWhenReady and FinishWhenReady return at once, so an arrival
  // during the question cannot start a script in the middle of it.
  FAskingSheets = true;
  const bool loading = FSheetsLoading();
  FAskingSheets = false;
  return loading;
}

bool TPageScripts::RunBlockingWhenReady() {
  if (!FBlocking || FAskingSheets) return false;
  if (!FBlocking->Url.empty() && FResources.Pending(FBlocking->Url)) return false;
  if (SheetsLoading()) return false;
  // Copied and cleared before it runs, so a nested call finds nothing blocking and cannot run the
  // same script twice.
  const TExternal blocking = *FBlocking;
  FBlocking.reset();
  if (blocking.Url.empty()) Context().Run(blocking.Element->TextContent(), FUrl, &FParser, blocking.Element);
  else RunExternal(blocking, FResources.Body(blocking.Url), &FParser);
  return true;
}

void TPageScripts::RunExternal(const TExternal& script, const std::string* body, dom::TParser* parser) {
  if (!body) return;  // a script that cannot be had is skipped, as browsers do
  Context().Run(Decode(*body, TCharset::Unknown), script.Url, parser, script.Element);
}

bool TPageScripts::Arrived(const std::wstring& url, const std::string* body) {
  // Noted before the script runs, because running it clears FBlocking. Any arrival may release the
  // parser, for instance the last sheet an inline script waited for; the result only says whether
  // the address was a script's.
  bool ours = FBlocking && FBlocking->Url == url;
  if (RunBlockingWhenReady()) {
    FParser.Resume();
    ParserWaits();
  }
  for (auto it = FAsync.begin(); it != FAsync.end();) {
    if (it->Url != url) {
      ++it;
      continue;
    }
    ours = true;
    const TExternal script = *it;
    it = FAsync.erase(it);
    RunExternal(script, body, nullptr);
  }
  ours = ours || std::any_of(FDeferred.begin(), FDeferred.end(), [&](const TExternal& s) { return s.Url == url; });
  FinishWhenReady();  // also after a sheet that held the deferred ones
  return ours;
}

void TPageScripts::ImageArrived(const std::wstring& url, bool decoded, float viewportWidth) {
  if (!FContext) return;  // nothing listens
  const std::wstring baseUrl = BaseUrl();
  std::vector<dom::TElement*> images;  // first all, as listeners may change the tree
  ForEachElement(FDocument, [&](dom::TElement& element) {
    if (element.IsHtml(L"img") && TImages::SourceOf(element, baseUrl, viewportWidth).Url == url) images.push_back(&element);
    return true;
  });
  for (auto it = FLooseImages.begin(); it != FLooseImages.end();) {
    if (it->Url != url) {
      ++it;
      continue;
    }
    images.push_back(it->Element);
    it = FLooseImages.erase(it);
  }
  for (dom::TElement* image : images) FContext->DispatchEvent(image, decoded ? L"load" : L"error", false, false);
}

void TPageScripts::WantImage(dom::TElement& image, float viewportWidth) {
  const std::wstring url = TImages::SourceOf(image, BaseUrl(), viewportWidth).Url;
  if (url.empty()) return;
  FResources.Want(url);
  // An image already settled gets its event within this call: load when there is a body, else
  // error.
  if (FResources.Pending(url)) FLooseImages.push_back({url, &image});
  else Context().DispatchEvent(&image, FResources.Body(url) ? L"load" : L"error", false, false);
}

void TPageScripts::FinishWhenReady() {
  if (FParsed || FAskingSheets || !FParser.Done() || FParser.Blocked()) return;
  // Exchanged for null so that it is called once, though this method is entered again on later
  // arrivals.
  if (FOnWhole) std::exchange(FOnWhole, nullptr)();
  while (!FDeferred.empty()) {
    // Only the front is tested, to keep the order: with A and B deferred and B in first, B's
    // arrival runs nothing, and A's then runs A and B.
    if (FResources.Pending(FDeferred.front().Url) || SheetsLoading()) return;
    const TExternal script = FDeferred.front();
    FDeferred.erase(FDeferred.begin());
    RunExternal(script, FResources.Body(script.Url), nullptr);
  }
  // Made before FParsed is set, so that Context does not report the parsed document itself and the
  // call below does so just once.
  if (!FContext && RunsScriptWithout(FDocument)) Context();
  FParsed = true;
  if (FContext) FContext->DocumentParsed();
  if (FOnParsed) FOnParsed();
}

}  // namespace page
