#include "runtime/style/StyleEngine.h"

#include <algorithm>
#include <climits>

#include "runtime/css/Parser.h"
#include "runtime/style/PresentationalHints.h"
#include "runtime/style/UserAgentSheet.h"

namespace style {

namespace {

const TStyleSheets& UserAgentSheets() {
  static const std::unique_ptr<TStyleSheets> sheets = [] {
    auto parsed = std::make_unique<TStyleSheets>(TOrigin::UserAgent);
    parsed->Add(UserAgentSheetText(), L"", nullptr);
    return parsed;
  }();
  return *sheets;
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

}  // namespace

TStyleEngine::TStyleEngine(TViewport viewport, std::wstring documentUrl)
    : FViewport(viewport), FDocumentUrl(std::move(documentUrl)) {}

void TStyleEngine::AddSheet(std::wstring_view text, std::wstring baseUrl) {
  FAuthor.Add(text, std::move(baseUrl), FImportLoader);
  FIndexBuilt = false;
  MarkAllDirty();
}

void TStyleEngine::SetViewport(TViewport viewport) {
  FViewport = viewport;
  FIndexBuilt = false;
  MarkAllDirty();
}

TStyleEngine::TElementStyle& TStyleEngine::Entry(const dom::TElement& element) { return FStyles[&element]; }

void TStyleEngine::MarkAllDirty() {
  for (auto& [element, entry] : FStyles) entry.Dirty = true;
}

void TStyleEngine::MarkChanged(dom::TElement& element) {
  TElementStyle& entry = Entry(element);
  entry.Dirty = entry.DirtyDescendants = true;
  if (FIndexBuilt && !FIndex.UsesSiblingCombinators()) return;
  for (dom::TElement* sibling = element.NextElementSibling(); sibling; sibling = sibling->NextElementSibling()) {
    TElementStyle& later = Entry(*sibling);
    later.Dirty = later.DirtyDescendants = true;
  }
}

void TStyleEngine::ChildrenChanged(dom::TNode& parent) {
  auto* element = dom::As<dom::TElement>(&parent);
  if (!element) return MarkAllDirty();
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
  if (dom::TElement* parent = node.ParentElement()) Entry(*parent).Dirty = true;  // :empty
}

void TStyleEngine::StateChanged(dom::TElement& element) { MarkChanged(element); }

bool TStyleEngine::Restyle(const dom::TElement& element, TElementStyle& entry, const TComputedStyle& parent,
                           const TCustomPropertiesPtr& parentCustom) {
  FMatched.clear();
  FIndex.Collect(element, FMatched);
  std::unique_ptr<TDeclarationBlock> hints;
  std::wstring hintText = PresentationalHints(element);
  if (!hintText.empty())
    hints = std::make_unique<TDeclarationBlock>(css::ParseDeclarationList(hintText), &FDocumentUrl);
  if (!entry.InlineRead) {
    entry.InlineRead = true;
    if (const std::wstring* text = element.Attribute(L"style"))
      entry.Inline = std::make_unique<TDeclarationBlock>(css::ParseDeclarationList(*text), &FDocumentUrl);
  }
  bool isRoot = element.Parent() && element.Parent()->Type() == dom::TNodeType::Document;
  TUnits units{0, FRootFontSize, FViewport.Width, FViewport.Height};
  TComputed computed = ComputeStyle({parent, parentCustom, units, isRoot},
                                    Cascade(FMatched, TPseudo::None, hints.get(), entry.Inline.get()));
  if (isRoot) FRootFontSize = computed.Style.FontSize;
  bool changed = !(computed.Style == entry.Style) || computed.Custom != entry.Custom;
  entry.Style = std::move(computed.Style);
  entry.Custom = std::move(computed.Custom);

  // ::before and ::after exist when a rule gives them content; ::marker on list items.
  auto pseudo = [&](TPseudo which) -> std::unique_ptr<TComputedStyle> {
    bool marker = which == TPseudo::Marker;
    if (entry.Style.Display == TDisplay::None || (marker && entry.Style.Display != TDisplay::ListItem)) return nullptr;
    std::vector<TCascadedDeclaration> declarations = Cascade(FMatched, which, nullptr, nullptr);
    if (!marker && declarations.empty()) return nullptr;
    TComputedStyle style = ComputeStyle({entry.Style, entry.Custom, units, false}, declarations).Style;
    if (!marker && (style.Content.empty() || style.Display == TDisplay::None)) return nullptr;
    return std::make_unique<TComputedStyle>(std::move(style));
  };
  entry.Before = pseudo(TPseudo::Before);
  entry.After = pseudo(TPseudo::After);
  entry.Marker = pseudo(TPseudo::Marker);
  return changed;
}

size_t TStyleEngine::Update(const dom::TDocument& document) {
  if (!FIndexBuilt) {
    FIndex.Build({&UserAgentSheets(), &FAuthor}, FViewport);
    FIndexBuilt = true;
  }
  ++FGeneration;
  size_t restyled = 0;
  static const TComputedStyle kInitial;
  static const TCustomPropertiesPtr kNoCustom;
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
    while (!path.empty() && path.back().Element != element.Parent()) path.pop_back();
    const TFrame* parent = path.empty() ? nullptr : &path.back();
    TElementStyle& entry = Entry(element);
    bool force = parent && parent->Force;
    bool changed = false;
    if (entry.Dirty || force || (parent && parent->Changed)) {
      changed = Restyle(element, entry, parent ? parent->Entry->Style : kInitial,
                        parent ? parent->Entry->Custom : kNoCustom);
      ++restyled;
    }
    path.push_back({&element, &entry, changed, force || entry.DirtyDescendants});
    entry.Dirty = entry.DirtyDescendants = false;
    entry.Generation = FGeneration;
  }
  // Elements no longer in the tree.
  std::erase_if(FStyles, [&](const auto& item) { return item.second.Generation != FGeneration; });
  return restyled;
}

const TComputedStyle* TStyleEngine::StyleOf(const dom::TElement& element, TPseudo pseudo) const {
  auto found = FStyles.find(&element);
  if (found == FStyles.end()) return nullptr;
  const TElementStyle& entry = found->second;
  switch (pseudo) {
    case TPseudo::Before: return entry.Before.get();
    case TPseudo::After: return entry.After.get();
    case TPseudo::Marker: return entry.Marker.get();
    default: return &entry.Style;
  }
}

}  // namespace style
