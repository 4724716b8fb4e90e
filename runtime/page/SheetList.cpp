/*
 * Walks the document once to list its style sheets, then builds style engines from the texts that
 * have arrived. The constructor only collects; Request and Loading ask for linked sheets, and
 * MakeEngine is where imports are found, because an import is known only once the sheet naming it
 * has been read. FImports therefore grows as engines are made, and Pending, Wants and Loading know
 * of imports only through it.
 */
#include "runtime/page/SheetList.h"

#include <algorithm>

#include "base/Text.h"
#include "runtime/css/Parser.h"
#include "runtime/dom/Node.h"
#include "runtime/page/TextDecoding.h"
#include "runtime/style/Properties.h"

namespace page {

namespace {

// Matches whole words in any case: "Alternate StyleSheet" has the token "stylesheet" but not
// "style". Only list is lowered, so token must be given in lower case.
bool HasToken(std::wstring_view list, std::wstring_view token) {
  const std::wstring lower = LowerCase(list);
  std::wstring_view rest = lower;
  while (!rest.empty()) {
    while (!rest.empty() && dom::IsAsciiWhitespace(rest.front())) rest.remove_prefix(1);
    size_t end = 0;
    while (end < rest.size() && !dom::IsAsciiWhitespace(rest[end])) ++end;
    if (rest.substr(0, end) == token) return true;
    rest.remove_prefix(end);
  }
  return false;
}

// A type attribute that leaves a sheet CSS: none, empty or text/css.
bool IsCss(const dom::TElement& element) {
  const std::wstring* type = element.Attribute(L"type");
  return !type || TrimSpace(*type).empty() || LowerCase(TrimSpace(*type)) == L"text/css";
}

}  // namespace

// The label counts only when @charset stands at byte 0 and its closing quote comes before 64
// characters of label; otherwise the charset stays Unknown.
std::wstring SheetText(const std::string& bytes) {
  TCharset charset = TCharset::Unknown;
  constexpr std::string_view kCharset = "@charset \"";
  if (bytes.compare(0, kCharset.size(), kCharset) == 0) {
    const size_t end = bytes.find('"', kCharset.size());
    if (end != std::string::npos && end - kCharset.size() < 64) {
      const std::string label = bytes.substr(kCharset.size(), end - kCharset.size());
      charset = DeclaredLabel(std::wstring(label.begin(), label.end()));
    }
  }
  // With a mark, bytes that are not valid become U+FFFD; under Unknown they would be read as
  // windows-1252.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) charset = TCharset::Utf8;
  return Decode(std::string_view(bytes).substr(0, TSheetList::MaxSheetLength), charset);
}

TSheetList::TSheetList(const dom::TDocument& document, const std::wstring& base) {
  for (const dom::TNode* node = document.FirstChild(); node; node = node->NextInTree(&document)) {
    if (!node->IsElement()) continue;  // asked directly: a cast for every node of a long page costs more than the walk
    const auto* element = static_cast<const dom::TElement*>(node);
    if (element->Namespace() != dom::TNamespace::Html) continue;
    TSheet sheet;
    if (element->IsHtml(L"style") && IsCss(*element)) {
      sheet.Text = element->TextContent().substr(0, MaxSheetLength);
    } else if (element->IsHtml(L"link") && IsCss(*element)) {
      const std::wstring* rel = element->Attribute(L"rel");
      const std::wstring* href = element->Attribute(L"href");
      // An alternate sheet is not listed at all, so it is neither fetched nor waited for.
      if (!rel || !href || !HasToken(*rel, L"stylesheet") || HasToken(*rel, L"alternate")) continue;
      sheet.Url = style::ResolveUrl(base, *href);
      // An address that does not resolve must be dropped here, because an empty Url marks a
      // <style> and would add an empty sheet.
      if (sheet.Url.empty()) continue;
    } else {
      continue;
    }
    if (const std::wstring* media = element->Attribute(L"media"); media && !TrimSpace(*media).empty()) {
      sheet.Media = css::ParseMediaQueryList(css::ParseComponentValues(*media));
      sheet.HasMedia = true;
    }
    FSheets.push_back(std::move(sheet));
  }
}

void TSheetList::Request(TResources& resources) const {
  for (const TSheet& sheet : FSheets)
    if (!sheet.Url.empty()) resources.Want(sheet.Url);
}

// No engine is built while a linked sheet is on its way. The one made after that is thrown away;
// it is wanted only for the imports its loader notes in FImports. Passing FViewport back in keeps
// the viewport that MediaChanged compares with, and sheets that do not apply in it add no imports.
bool TSheetList::Loading(const std::wstring& documentUrl, TResources& resources) {
  Request(resources);
  auto pending = [&](const std::wstring& url) { return !url.empty() && resources.Pending(url); };
  if (std::any_of(FSheets.begin(), FSheets.end(), [&](const TSheet& s) { return pending(s.Url); })) return true;
  MakeEngine(FViewport, documentUrl, resources);  // reading the sheets that came asks for their imports
  return std::any_of(FImports.begin(), FImports.end(), pending);
}

// Both ends are passed, so lists of different lengths are unequal. The texts are compared because
// <style> sheets all have the same empty Url.
bool TSheetList::SameSheets(const TSheetList& other) const {
  return std::equal(FSheets.begin(), FSheets.end(), other.FSheets.begin(), other.FSheets.end(),
                    [](const TSheet& a, const TSheet& b) { return a.Url == b.Url && a.Text == b.Text; });
}

bool TSheetList::Wants(const std::wstring& url) const {
  return std::any_of(FSheets.begin(), FSheets.end(), [&](const TSheet& s) { return s.Url == url; }) ||
         std::find(FImports.begin(), FImports.end(), url) != FImports.end();
}

// Unlike Loading, this leaves out linked sheets whose media does not match, since the engine would
// skip them anyway.
bool TSheetList::Pending(const TResources& resources, const style::TViewport& viewport) const {
  return std::any_of(FSheets.begin(), FSheets.end(),
                     [&](const TSheet& s) { return !s.Url.empty() && Applies(s, viewport) && resources.Pending(s.Url); }) ||
         std::any_of(FImports.begin(), FImports.end(), [&](const std::wstring& url) { return resources.Pending(url); });
}

bool TSheetList::Applies(const TSheet& sheet, const style::TViewport& viewport) const {
  const css::TMediaEnvironment environment{viewport.Width, viewport.Height, viewport.Width, viewport.Height,
                                            viewport.Zoom};
  return !sheet.HasMedia || css::Evaluate(sheet.Media, environment);
}

// MakeEngine leaves out sheets that do not apply, so a changed answer means the last engine holds
// the wrong set. At zoom 1, going from a width of 800 to 500 does this for "(max-width: 600px)".
bool TSheetList::MediaChanged(const style::TViewport& viewport) const {
  return std::any_of(FSheets.begin(), FSheets.end(),
                     [&](const TSheet& s) { return s.HasMedia && Applies(s, viewport) != Applies(s, FViewport); });
}

// The engine's import loader holds this list and resources by reference, so both must stay in
// place for as long as the engine may load an import.
std::unique_ptr<style::TStyleEngine> TSheetList::MakeEngine(const style::TViewport& viewport,
                                                            const std::wstring& documentUrl, TResources& resources) {
  FViewport = viewport;
  auto engine = std::make_unique<style::TStyleEngine>(viewport, documentUrl);
  // Imports are read from what has arrived; one not had yet is asked for, and the page
  // makes the engine again when it comes. Each address is fetched once, so a sheet that
  // imports itself costs one fetch; the cascade stops the cycle.
  engine->SetImportLoader([this, &resources](const std::wstring& address) -> std::optional<std::wstring> {
    if (const std::string* body = resources.Body(address)) return SheetText(*body);
    // Noted before Want is called: a data: address is reported inside that call, and Wants must
    // know it by then.
    if (std::find(FImports.begin(), FImports.end(), address) == FImports.end()) FImports.push_back(address);
    resources.Want(address);
    return std::nullopt;
  });
  // The user-agent sheet hides <noscript> as if scripts ran; without a script engine its
  // content is what the page shows. First of the author's sheets, so the page's own win.
  engine->AddSheet(L"noscript { display: inline }", documentUrl);
  for (const TSheet& sheet : FSheets) {
    if (!Applies(sheet, viewport)) continue;
    if (sheet.Url.empty()) {
      engine->AddSheet(sheet.Text, documentUrl);
    } else if (const std::string* body = resources.Body(sheet.Url)) {
      engine->AddSheet(SheetText(*body), sheet.Url);
    }
  }
  return engine;
}

}  // namespace page
