// The author style sheets of a document in document order: the texts of <style> elements and
// the sheets that <link rel=stylesheet> names, each with its media attribute. Linked and
// @import'ed sheets come through the page's resources; until one has arrived it is left out,
// and the page makes its style engine again when it comes.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "runtime/css/MediaQuery.h"
#include "runtime/dom/Node.h"
#include "runtime/page/Resources.h"
#include "runtime/style/StyleEngine.h"

namespace page {

class TSheetList {
public:
  // A sheet's text past this many characters is not read.
  static constexpr size_t MaxSheetLength = size_t(8) << 20;

  // base resolves the addresses of linked sheets and is the base of <style> texts.
  TSheetList(const dom::TDocument& document, const std::wstring& base);

  // Asks resources for every linked sheet.
  void Request(TResources& resources) const;
  // Whether a sheet that applies in the viewport, or one it imports, is still on its way.
  bool Pending(const TResources& resources, const style::TViewport& viewport) const;
  // Asks for every linked sheet and for the imports of those that arrived; whether a linked
  // one (in any media) or an import is still on its way. What the parser's scripts wait for.
  bool Loading(const std::wstring& documentUrl, TResources& resources);
  // Whether the two name the same sheets, in the same order.
  bool SameSheets(const TSheetList& other) const;
  // Whether url is a sheet (linked or imported) this list has asked for.
  bool Wants(const std::wstring& url) const;
  // A style engine for the viewport with every sheet that has arrived, in order; imports
  // not yet had are asked for now.
  std::unique_ptr<style::TStyleEngine> MakeEngine(const style::TViewport& viewport, const std::wstring& documentUrl,
                                                  TResources& resources);
  // Whether some media attribute answers differently in this viewport than in the last one
  // an engine was made for.
  bool MediaChanged(const style::TViewport& viewport) const;

private:
  struct TSheet {
    std::wstring Text;  // of a <style>
    std::wstring Url;   // of a linked sheet, "" for a <style>
    css::TMediaQueryList Media;
    bool HasMedia = false;
  };
  bool Applies(const TSheet& sheet, const style::TViewport& viewport) const;

  std::vector<TSheet> FSheets;
  std::vector<std::wstring> FImports;  // asked for by @import
  style::TViewport FViewport;
};

// The text of a fetched sheet: UTF-8 unless its @charset or a byte order mark says otherwise,
// bytes that are not UTF-8 read as windows-1252.
std::wstring SheetText(const std::string& bytes);

}  // namespace page
