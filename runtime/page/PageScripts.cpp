#include "runtime/page/PageScripts.h"

#include <algorithm>

#include "runtime/page/TextDecoding.h"
#include "runtime/style/Properties.h"

namespace page {

TPageScripts::TPageScripts(dom::TDocument& document, TResources& resources, script::TScriptHost& host,
                           script::TWebStorage& storage, script::TScriptSettings settings)
    : FDocument(document), FResources(resources), FContext(document, host, storage, std::move(settings)),
      FParser(document, this, true) {}

void TPageScripts::Start(std::wstring_view text, std::function<void()> parsed) {
  FOnParsed = std::move(parsed);
  FParser.Feed(text);
  FParser.Finish();
  FinishWhenReady();
}

std::wstring TPageScripts::SourceUrl(const dom::TElement& script) const {
  const std::wstring& url = FContext.Settings().Url;
  const std::wstring* base = FDocument.BaseHref();
  const std::wstring baseUrl = base ? style::ResolveUrl(url, TrimSpace(*base)) : url;
  return style::ResolveUrl(baseUrl, TrimSpace(*script.Attribute(L"src")));
}

bool TPageScripts::ScriptEnded(dom::TParser& parser, dom::TElement& script) {
  if (!script::TScriptContext::IsClassicScript(script)) return false;
  if (!script.HasAttribute(L"src")) {
    FContext.Run(script.TextContent(), FContext.Settings().Url, &parser, &script);
    return false;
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
    FDeferred.push_back(std::move(external));
    return false;
  }
  if (!pending) {  // fetched before, or read in place (data:)
    RunExternal(external, FResources.Body(external.Url), &parser);
    return false;
  }
  FBlocking = std::move(external);
  return true;
}

void TPageScripts::RunExternal(const TExternal& script, const std::string* body, dom::TParser* parser) {
  if (!body) return;  // a script that cannot be had is skipped, as browsers do
  FContext.Run(Decode(*body, TCharset::Unknown), script.Url, parser, script.Element);
}

bool TPageScripts::Arrived(const std::wstring& url, const std::string* body) {
  bool ours = false;
  if (FBlocking && FBlocking->Url == url) {
    ours = true;
    const TExternal blocking = *FBlocking;
    FBlocking.reset();
    RunExternal(blocking, body, &FParser);
    FParser.Resume();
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
  if (ours) FinishWhenReady();
  return ours;
}

void TPageScripts::FinishWhenReady() {
  if (FParsed || !FParser.Done() || FParser.Blocked()) return;
  while (!FDeferred.empty()) {
    if (FResources.Pending(FDeferred.front().Url)) return;
    const TExternal script = FDeferred.front();
    FDeferred.erase(FDeferred.begin());
    RunExternal(script, FResources.Body(script.Url), nullptr);
  }
  FParsed = true;
  FContext.DocumentParsed();
  if (FOnParsed) FOnParsed();
}

}  // namespace page
