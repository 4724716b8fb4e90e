// The style stage of a page: the user-agent sheet, the author's sheets in document order,
// presentational hints and style attributes cascaded into a computed style for every element
// and its ::before, ::after and ::marker. Told of tree changes, it marks what they touch and
// restyles only that on the next update. One thread at a time, the one the document is on.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/dom/Node.h"
#include "runtime/style/ComputedStyle.h"
#include "runtime/style/RuleIndex.h"
#include "runtime/style/StyleSheets.h"
#include "runtime/style/Values.h"
#include "runtime/style/Variables.h"

namespace style {

// What an update changed for the stages after style: nothing, only what is painted (colours,
// backgrounds, decorations, outlines, visibility: the boxes and their places stay), or the boxes.
enum class TRestyle : unsigned char { None, Paint, Layout };

class TStyleEngine final : public TStyleSource, public dom::TTreeObserver {
public:
  // documentUrl resolves addresses in style attributes and presentational hints.
  TStyleEngine(TViewport viewport, std::wstring documentUrl);
  TStyleEngine(const TStyleEngine&) = delete;
  TStyleEngine& operator=(const TStyleEngine&) = delete;

  // Where @import'ed sheets come from; without a loader imports are skipped.
  void SetImportLoader(TImportLoader loader) { FImportLoader = std::move(loader); }
  // An author sheet (a <style> element's text or a linked sheet) after those added before it;
  // media is the element's media attribute ("" for all media).
  void AddSheet(std::wstring_view text, std::wstring baseUrl, std::wstring_view media = {});
  // A new viewport: media queries and viewport units are evaluated again.
  void SetViewport(TViewport viewport);
  // What ex and ch are taken from; without it they are half an em. Set before the first update.
  void SetFontRatios(TFontRatios* fonts) { FFonts = fonts; }

  // Computes the styles of the elements that changed since the last update (all of them the
  // first time); returns how many elements were restyled.
  size_t Update(const dom::TDocument& document);
  // What the last update changed.
  TRestyle LastChange() const { return FChange; }

  const TComputedStyle* StyleOf(const dom::TElement& element, TPseudo pseudo = TPseudo::None) const override;
  TElementStyles StylesOf(const dom::TElement& element) const override;

  void ChildrenChanged(dom::TNode& parent) override;
  void AttributeChanged(dom::TElement& element, std::wstring_view name) override;
  void DataChanged(dom::TCharacterData& node) override;
  void StateChanged(dom::TElement& element) override;

private:
  // The style of every element not styled yet: one, so that a new element costs no style of its own.
  static const std::shared_ptr<const TComputedStyle>& UnstyledStyle();

  struct TElementStyle {
    // Shared with the elements that take their style from this one.
    std::shared_ptr<const TComputedStyle> Style = UnstyledStyle();
    TCustomPropertiesPtr Custom;
    std::shared_ptr<const TComputedStyle> Before, After, Marker;
    std::unique_ptr<TDeclarationBlock> Inline;  // the parsed style attribute
    bool InlineRead = false;
    bool Dirty = true;             // to be restyled
    bool DirtyDescendants = false;  // and all its descendants too
    unsigned State = 0;             // the element's states as last told, to see which changed
    unsigned Generation = 0;        // of the last update that found it in the tree
  };

  // An element restyled in this update that another one can take its style from: the same
  // rules pick both, neither has hints or a style attribute, and their parents' styles are
  // equal (siblings, cousins in like rows and lists). Keyed by a hash of the matched rules.
  struct TSharedStyle {
    std::vector<const TIndexedRule*> Matched;
    const TElementStyle* Parent = nullptr;
    const TElementStyle* Entry = nullptr;
  };

  TElementStyle& Entry(const dom::TElement& element);
  void MarkChanged(dom::TElement& element);
  void MarkAllDirty();
  // Restyles one element; true when its style changed (so its children restyle too).
  bool Restyle(const dom::TElement& element, TElementStyle& entry, const TElementStyle* parent);
  // Notes what a restyle of one element did to its style and its pseudo-elements'.
  void NoteChange(const TElementStyle& before, const TComputedStyle* style, const TComputedStyle* beforePseudo,
                  const TComputedStyle* after, const TComputedStyle* marker);

  TViewport FViewport;
  TComputedStyle FInitial;  // the root's parent
  std::wstring FDocumentUrl;
  TImportLoader FImportLoader;
  TStyleSheets FAuthor{TOrigin::Author};
  TRuleIndex FIndex;
  bool FIndexBuilt = false;
  float FRootFontSize = 16;
  TFontRatios* FFonts = nullptr;
  bool FQuirks = false;  // of the document last updated
  bool FRestyleAll = true;  // every element, on the next update
  std::unordered_map<const dom::TElement*, TElementStyle> FStyles;
  unsigned FGeneration = 0;
  TRestyle FChange = TRestyle::None;  // of the update under way or the last one
  std::vector<const TIndexedRule*> FMatched;  // kept between elements to spare allocations
  std::unordered_map<size_t, TSharedStyle> FShared;  // cleared at each update
  TAncestorFilter FAncestors;                 // of the element being restyled
};

}  // namespace style
