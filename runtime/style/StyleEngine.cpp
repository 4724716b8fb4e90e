/*
 * Keeps a computed style for each element of a document and brings it up to date on demand. The
 * tree's callbacks compute nothing: they set flags on single entries, or one flag for the whole
 * tree, and Update does the work. It rebuilds the rule index if a sheet, the viewport or the
 * quirks mode changed, then walks the tree parents first, because Restyle reads the parent's
 * finished entry. Restyle matches, cascades and computes, and reports whether the children must
 * follow. StyleOf and StylesOf only read the entries.
 */
#include "runtime/style/StyleEngine.h"

#include <algorithm>
#include <climits>

#include "runtime/css/Parser.h"
#include "runtime/style/PresentationalHints.h"
#include "runtime/style/UserAgentSheet.h"

namespace style {

namespace {

// Parsed once for every page.
const TStyleSheets& UserAgentSheets(bool quirks) {
  auto parse = [](std::wstring_view text) {
    auto parsed = std::make_unique<TStyleSheets>(TOrigin::UserAgent);
    parsed->Add(text, L"", nullptr);
    return parsed;
  };
  static const std::unique_ptr<TStyleSheets> standard = parse(UserAgentSheetText());
  static const std::unique_ptr<TStyleSheets> quirksOnly = parse(UserAgentQuirksSheetText());
  return quirks ? *quirksOnly : *standard;
}

css::TPseudoElement PseudoElementOf(TPseudo pseudo) {
  switch (pseudo) {
    case TPseudo::Before: return css::TPseudoElement::Before;
    case TPseudo::After: return css::TPseudoElement::After;
    case TPseudo::Marker: return css::TPseudoElement::Marker;
    default: return css::TPseudoElement::None;
  }
}

// One block's place in the cascade: origin and importance, specificity, order of appearance.
struct TCascadeEntry {
  unsigned Level;  // user agent, author, author !important, user agent !important
  unsigned Specificity;
  unsigned Order;
  const TDeclarationBlock* Block;
  bool Important;
};

// A block with important declarations goes in twice, as its two halves stand at different levels.
// An author rule with color: red !important and margin: 0 gets an entry at level 1 for the margin
// and one at level 2 for the colour. The user agent's levels are 0 and 3, so its important
// declarations beat the author's. A null block adds nothing.
void AddBlock(std::vector<TCascadeEntry>& entries, const TDeclarationBlock* block, TOrigin origin,
              unsigned specificity, unsigned order) {
  if (!block) return;
  bool agent = origin == TOrigin::UserAgent;
  entries.push_back({agent ? 0u : 1u, specificity, order, block, false});
  if (block->HasImportant) entries.push_back({agent ? 3u : 2u, specificity, order, block, true});
}

// The declarations that apply to the element (or one of its pseudo-elements), lowest
// priority first. Hints come before every author rule; the style attribute after them all.
std::vector<TCascadedDeclaration> Cascade(const std::vector<const TIndexedRule*>& matched, TPseudo pseudo,
                                          const TDeclarationBlock* hints, const TDeclarationBlock* inlineStyle) {
  std::vector<TCascadeEntry> entries;
  css::TPseudoElement wanted = PseudoElementOf(pseudo);
  for (const TIndexedRule* rule : matched)
    if (rule->Selector->PseudoElement == wanted)
      AddBlock(entries, rule->Block, rule->Origin, rule->Selector->Specificity, rule->Order);
  AddBlock(entries, hints, TOrigin::Author, 0, 0);
  // The highest specificity lifts the style attribute above author rules of the same level only:
  // its plain declarations, at level 1, still lose to a rule's !important at level 2.
  AddBlock(entries, inlineStyle, TOrigin::Author, UINT_MAX, 0);
  std::sort(entries.begin(), entries.end(), [](const TCascadeEntry& a, const TCascadeEntry& b) {
    if (a.Level != b.Level) return a.Level < b.Level;
    if (a.Specificity != b.Specificity) return a.Specificity < b.Specificity;
    return a.Order < b.Order;
  });
  std::vector<TCascadedDeclaration> declarations;
  for (const TCascadeEntry& entry : entries)
    for (const TCascadedDeclaration& declaration : entry.Block->Declarations)
      if (declaration.Declaration->Important == entry.Important) declarations.push_back(declaration);
  return declarations;
}

// Whether after differs from before only in what is painted: the boxes, their sizes, places
// and stacking stay as they are.
bool PaintsOnly(const TComputedStyle& before, TComputedStyle after) {
  // after is a copy, and each field listed is set back to its old value; what still differs at the
  // end concerns the boxes. A field not listed counts as layout, so a new one in TComputedStyle
  // costs a layout until it is added here.
  after.Color = before.Color;
  after.BackgroundColor = before.BackgroundColor;
  after.Background = before.Background;
  after.TextDecoration = before.TextDecoration;
  after.TextDecorationColor = before.TextDecorationColor;
  after.Outline = before.Outline;
  after.OutlineOffset = before.OutlineOffset;
  after.BoxShadows = before.BoxShadows;
  after.Visibility = before.Visibility;
  after.Cursor = before.Cursor;
  after.BorderTop.Color = before.BorderTop.Color;
  after.BorderRight.Color = before.BorderRight.Color;
  after.BorderBottom.Color = before.BorderBottom.Color;
  after.BorderLeft.Color = before.BorderLeft.Color;
  after.RadiusTopLeft = before.RadiusTopLeft, after.RadiusTopRight = before.RadiusTopRight;
  after.RadiusBottomRight = before.RadiusBottomRight, after.RadiusBottomLeft = before.RadiusBottomLeft;
  // Below 1 an opacity makes a stacking context, which layout collects.
  if ((after.Opacity < 1) == (before.Opacity < 1)) after.Opacity = before.Opacity;
  // An opacity going from 0.5 to 0.8 was levelled above and no longer tells the styles apart; from
  // 1 to 0.5 it was not, so the answer is false.
  return after == before;
}

// Equal pointers, two nulls included, settle it without comparing fields. A null on one side only
// means a pseudo-element came or went, and with it a box.
TRestyle ChangeOf(const TComputedStyle* before, const TComputedStyle* after) {
  if (before == after) return TRestyle::None;
  if (!before || !after) return TRestyle::Layout;
  if (*before == *after) return TRestyle::None;
  return PaintsOnly(*before, *after) ? TRestyle::Paint : TRestyle::Layout;
}

}  // namespace

TStyleEngine::TStyleEngine(TViewport viewport, std::wstring documentUrl)
    : FDocumentUrl(std::move(documentUrl)) {
  SetViewport(viewport);
}

void TStyleEngine::AddSheet(std::wstring_view text, std::wstring baseUrl, std::wstring_view media) {
  // Imports are loaded during this call, so the loader has to be set before the first sheet that
  // needs it.
  FAuthor.Add(text, std::move(baseUrl), FImportLoader, media);
  FIndexBuilt = false;
  MarkAllDirty();
}

// Starts from the default font size each time, so zooms do not pile up: after 1.5 and then 2 the
// root inherits twice the default, not three times.
void TStyleEngine::SetViewport(TViewport viewport) {
  FViewport = viewport;
  // What the root inherits: the initial font size is zoomed like every other length.
  FInitial.FontSize = TComputedStyle{}.FontSize * viewport.Zoom;
  FInitial.Zoom = viewport.Zoom;
  FIndexBuilt = false;
  MarkAllDirty();
}

// Entries start out pointing here, so Restyle has a style to compare with even the first time.
const std::shared_ptr<const TComputedStyle>& TStyleEngine::UnstyledStyle() {
  static const std::shared_ptr<const TComputedStyle> unstyled = std::make_shared<const TComputedStyle>();
  return unstyled;
}

// Makes the entry if there is none, and a new entry is dirty, so an element is styled the first
// time Update meets it. References stay good while others are added, which Update and the sharing
// in Restyle rely on.
TStyleEngine::TElementStyle& TStyleEngine::Entry(const dom::TElement& element) { return FStyles[&element]; }

void TStyleEngine::MarkAllDirty() { FRestyleAll = true; }

void TStyleEngine::MarkChanged(dom::TElement& element) {
  // With :has() a change can affect elements above this one, which the marking below would not
  // reach.
  if (FIndexBuilt && FIndex.UsesHas()) return MarkAllDirty();
  TElementStyle& entry = Entry(element);
  entry.Dirty = entry.DirtyDescendants = true;
  // Sibling combinators look backwards, so only later siblings can be affected. Without an index
  // it is not known whether rules use them, and the siblings are marked too.
  if (FIndexBuilt && !FIndex.UsesSiblingCombinators()) return;
  for (dom::TElement* sibling = element.NextElementSibling(); sibling; sibling = sibling->NextElementSibling()) {
    TElementStyle& later = Entry(*sibling);
    later.Dirty = later.DirtyDescendants = true;
  }
}

void TStyleEngine::ChildrenChanged(dom::TNode& parent) {
  auto* element = dom::As<dom::TElement>(&parent);
  if (!element || (FIndexBuilt && FIndex.UsesHas())) return MarkAllDirty();
  Entry(*element).Dirty = true;  // :empty
  // New children are unstyled and so styled anyway; the others when their place matters.
  for (dom::TElement* child = element->FirstElementChild(); child; child = child->NextElementSibling())
    if (!FIndexBuilt || FIndex.MayDependOnPosition(*child)) {
      TElementStyle& entry = Entry(*child);
      entry.Dirty = entry.DirtyDescendants = true;
    }
}

void TStyleEngine::AttributeChanged(dom::TElement& element, std::wstring_view name) {
  if (name == L"style") {
    TElementStyle& entry = Entry(element);
    entry.Inline.reset();
    entry.InlineRead = false;
  }
  MarkChanged(element);
}

void TStyleEngine::DataChanged(dom::TCharacterData& node) {
  if (FIndexBuilt && FIndex.UsesHas()) return MarkAllDirty();
  if (dom::TElement* parent = node.ParentElement()) Entry(*parent).Dirty = true;  // :empty
}

void TStyleEngine::StateChanged(dom::TElement& element) {
  TElementStyle& entry = Entry(element);
  // The bits that flipped since the last note: with 01 stored and 11 now, the result is 10. The
  // new states are stored even if nothing gets marked, or the next comparison would start from old
  // ones.
  const unsigned changed = entry.State ^ element.State();
  entry.State = element.State();
  if (!FIndexBuilt || FIndex.UsesHas() || (changed & FIndex.StatesOfOthers())) return MarkChanged(element);
  // Most pages ask about the pointer's states of a few links at most: a move over the page
  // restyles nothing else.
  if (changed & FIndex.StatesNamed()) entry.Dirty = true;
}

void TStyleEngine::NoteChange(const TElementStyle& entry, const TComputedStyle* style, const TComputedStyle* before,
                              const TComputedStyle* after, const TComputedStyle* marker) {
  if (FChange == TRestyle::Layout) return;  // the boxes change already: no comparison can tell more
  // std::max works because TRestyle rises from None through Paint to Layout: a new colour together
  // with a lost ::after gives Layout. entry holds the new styles, the pointers the old.
  for (TRestyle change : {ChangeOf(style, entry.Style.get()), ChangeOf(before, entry.Before.get()),
                          ChangeOf(after, entry.After.get()), ChangeOf(marker, entry.Marker.get())})
    FChange = std::max(FChange, change);
}

bool TStyleEngine::Restyle(const dom::TElement& element, TElementStyle& entry, const TElementStyle* parentEntry) {
  static const TCustomPropertiesPtr kNoCustom;
  const TComputedStyle& parent = parentEntry ? *parentEntry->Style : FInitial;
  const TCustomPropertiesPtr& parentCustom = parentEntry ? parentEntry->Custom : kNoCustom;
  FMatched.clear();
  FIndex.Collect(element, FAncestors, FMatched);
  std::unique_ptr<TDeclarationBlock> hints;
  std::wstring hintText = PresentationalHints(element);
  if (!hintText.empty())
    hints = std::make_unique<TDeclarationBlock>(css::ParseDeclarationList(hintText), &FDocumentUrl);
  if (!entry.InlineRead) {
    entry.InlineRead = true;
    if (const std::wstring* text = element.Attribute(L"style"))
      entry.Inline = std::make_unique<TDeclarationBlock>(css::ParseDeclarationList(*text), &FDocumentUrl);
  }
  // Elements without hints or style attribute whose rules and parents agree get the same result,
  // so one restyled earlier in this update can lend its own. The hash only finds the slot: rules
  // and parents are compared as well, and two sets that collide merely cost a computation.
  TSharedStyle* shared = nullptr;
  if (!hints && !entry.Inline && parentEntry) {
    size_t hash = FMatched.size();
    for (const TIndexedRule* rule : FMatched) hash = hash * 31 + reinterpret_cast<size_t>(rule);
    shared = &FShared[hash];
    const TElementStyle* other = shared->Entry;
    if (other && shared->Matched == FMatched && parentEntry->Custom == shared->Parent->Custom &&
        (parentEntry->Style == shared->Parent->Style || *parentEntry->Style == *shared->Parent->Style)) {
      bool changed = !(*other->Style == *entry.Style) || other->Custom != entry.Custom;
      NoteChange(*other, entry.Style.get(), entry.Before.get(), entry.After.get(), entry.Marker.get());
      entry.Style = other->Style;
      entry.Custom = other->Custom;
      entry.Before = other->Before, entry.After = other->After, entry.Marker = other->Marker;
      return changed;
    }
  }

  bool isRoot = element.Parent() && element.Parent()->Type() == dom::TNodeType::Document;
  // Viewport units are of the viewport in device pixels: a zoomed page's CSS viewport times its zoom.
  TUnits units{0, FRootFontSize, FViewport.Width * FViewport.Zoom, FViewport.Height * FViewport.Zoom};
  units.Zoom = FViewport.Zoom;
  units.Fonts = FFonts;
  TComputed computed = ComputeStyle({parent, parentCustom, units, isRoot, FQuirks},
                                    Cascade(FMatched, TPseudo::None, hints.get(), entry.Inline.get()));
  if (isRoot) FRootFontSize = computed.Style.FontSize;
  // An equal result keeps the old object, so NoteChange sees the same pointer and need not compare
  // fields.
  const bool same = computed.Style == *entry.Style;
  // A changed custom property counts even when the style is equal, as the children inherit it.
  const bool changed = !same || computed.Custom != entry.Custom;
  // Kept until the new ones are compared with them.
  const std::shared_ptr<const TComputedStyle> was = entry.Style, before = entry.Before, after = entry.After,
                                              marker = entry.Marker;
  if (!same) entry.Style = std::make_shared<const TComputedStyle>(std::move(computed.Style));
  const TComputedStyle& style = *entry.Style;
  entry.Custom = std::move(computed.Custom);

  // ::before and ::after exist when a rule gives them content; ::marker on list items.
  auto pseudo = [&](TPseudo which) -> std::shared_ptr<const TComputedStyle> {
    bool marker = which == TPseudo::Marker;
    if (style.Display == TDisplay::None || (marker && style.Display != TDisplay::ListItem)) return nullptr;
    std::vector<TCascadedDeclaration> declarations = Cascade(FMatched, which, nullptr, nullptr);
    if (!marker && declarations.empty()) return nullptr;
    TComputedStyle generated = ComputeStyle({style, entry.Custom, units, false, FQuirks}, declarations).Style;
    if (!marker && (generated.Content.empty() || generated.Display == TDisplay::None)) return nullptr;
    return std::make_shared<const TComputedStyle>(std::move(generated));
  };
  entry.Before = pseudo(TPseudo::Before);
  entry.After = pseudo(TPseudo::After);
  entry.Marker = pseudo(TPseudo::Marker);
  NoteChange(entry, was.get(), before.get(), after.get(), marker.get());
  // Filled last, when the entry is complete. The pointers stay good for the rest of the walk,
  // since Update removes entries only after it.
  if (shared) {
    shared->Matched = FMatched;
    shared->Parent = parentEntry;
    shared->Entry = &entry;
  }
  return changed;
}

size_t TStyleEngine::Update(const dom::TDocument& document) {
  bool quirks = document.Mode() == dom::TQuirksMode::Quirks;
  if (quirks != FQuirks) {
    FQuirks = quirks;
    FIndexBuilt = false;
    MarkAllDirty();
  }
  if (!FIndexBuilt) {
    std::vector<const TStyleSheets*> sheets{&UserAgentSheets(false)};
    if (FQuirks) sheets.push_back(&UserAgentSheets(true));
    sheets.push_back(&FAuthor);
    FIndex.Build(sheets, FViewport);
    FIndexBuilt = true;
  }
  ++FGeneration;
  FChange = TRestyle::None;
  size_t restyled = 0;
  FShared.clear();
  bool all = FRestyleAll;
  FRestyleAll = false;
  // The path from the root to the element being visited, in tree order without recursion.
  struct TFrame {
    const dom::TElement* Element;
    TElementStyle* Entry;
    bool Changed;  // its style changed: its children inherit anew
    bool Force;    // every descendant is to be restyled
  };
  std::vector<TFrame> path;
  const dom::TElement* root = document.DocumentElement();
  for (const dom::TNode* node = root; node; node = node->NextInTree(root)) {
    if (!node->IsElement()) continue;
    const auto& element = static_cast<const dom::TElement&>(*node);
    // Leaves the parent on top. With html, body, p, em on the path and a div in body next, em and
    // p come off, from the path and the filter alike.
    while (!path.empty() && path.back().Element != element.Parent()) {
      FAncestors.Pop(*path.back().Element);
      path.pop_back();
    }
    // Points into the vector, so it must not be used after the push_back below.
    const TFrame* parent = path.empty() ? nullptr : &path.back();
    TElementStyle& entry = Entry(element);
    bool force = all || (parent && parent->Force);
    bool changed = false;
    // A child restyled because its parent changed passes that on only if its own style changes, so
    // the spread stops where styles come out equal.
    if (entry.Dirty || force || (parent && parent->Changed)) {
      changed = Restyle(element, entry, parent ? parent->Entry : nullptr);
      ++restyled;
    }
    path.push_back({&element, &entry, changed, force || entry.DirtyDescendants});
    // Comes after Restyle, which needs the filter to hold the element's ancestors and not the
    // element itself.
    FAncestors.Push(element);
    entry.Dirty = entry.DirtyDescendants = false;
    entry.State = element.State();
    entry.Generation = FGeneration;
  }
  // The filter outlives the call, so the last path has to come off before the next walk.
  for (const TFrame& frame : path) FAncestors.Pop(*frame.Element);
  // Elements no longer in the tree.
  std::erase_if(FStyles, [&](const auto& item) { return item.second.Generation != FGeneration; });
  return restyled;
}

// Null for an element without an entry and for a pseudo-element that does not exist. The pointer
// belongs to the entry, and the next Update may replace or remove it.
const TComputedStyle* TStyleEngine::StyleOf(const dom::TElement& element, TPseudo pseudo) const {
  auto found = FStyles.find(&element);
  if (found == FStyles.end()) return nullptr;
  const TElementStyle& entry = found->second;
  switch (pseudo) {
    case TPseudo::Before: return entry.Before.get();
    case TPseudo::After: return entry.After.get();
    case TPseudo::Marker: return entry.Marker.get();
    default: return entry.Style.get();
  }
}

TElementStyles TStyleEngine::StylesOf(const dom::TElement& element) const {
  auto found = FStyles.find(&element);
  if (found == FStyles.end()) return {};
  const TElementStyle& entry = found->second;
  return {entry.Style.get(), entry.Before.get(), entry.After.get(), entry.Marker.get()};
}

}  // namespace style
