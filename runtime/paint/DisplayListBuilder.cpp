// Paint order, after CSS 2.1 Appendix E. The layout's stacking tree gives the stacking contexts
// (and the positioned boxes with z-index auto, painted as if they made one) in order; within
// each, the flow is walked three times: the backgrounds and borders of in-flow blocks, then the
// floats, then the inline content of every block (text, inline boxes, atomic inlines, replaced
// content, markers). Floats and inline-blocks are painted whole at their place, as if they made
// a stacking context of their own; outlines come last in their stacking context.
//
// Overflow clips follow the containing-block chain, not the tree: an absolutely positioned box
// is clipped only by the clipping boxes at or above its containing block, a fixed one by none.
// Each item is added with the chain of clipping boxes it is under, and the emitter opens and
// closes clip items as the chain changes from one item to the next. Layout has already moved
// the content of scroll containers by their scroll position.
#include "runtime/paint/DisplayListBuilder.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ranges>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "runtime/dom/Node.h"
#include "runtime/paint/ScrollBars.h"
#include "runtime/paint/Shapes.h"
#include "runtime/paint/TextAdvances.h"

namespace paint {

namespace {

using layout::TBox;
using layout::TBoxKind;
using layout::TStackingContext;
using layout::TTextFragment;
using TChain = std::vector<const TBox*>;  // the boxes whose overflow clips an item, outermost first

constexpr style::TColor kCanvasColor{255, 255, 255};
constexpr style::TColor kAltBorderColor{192, 192, 192};
constexpr style::TColor kScrollTrackColor{241, 241, 241}, kScrollThumbColor{193, 193, 193};
constexpr float kAltInset = 2;  // between the alt box's border and its text
constexpr float kFar = 1e7f;    // an unclipped axis of a clip

TRect ToPaint(const layout::TRect& r) { return {r.X, r.Y, r.Width, r.Height}; }
TEdges ToPaint(const layout::TEdges& e) { return {e.Top, e.Right, e.Bottom, e.Left}; }

bool Shows(const TBox& box) { return box.Style->Visibility == style::TVisibility::Visible; }

bool IsAtomicInline(const TBox& box) {
  return box.InlineLevel && (box.Kind == TBoxKind::Container || box.Kind == TBoxKind::Replaced);
}

bool IsBody(const TBox& box) {
  return box.Element && box.Pseudo == style::TPseudo::None && box.Element->IsHtml(L"body") && box.Parent &&
         !box.Parent->Parent;
}

// The viewport clips what the root holds.
bool Clips(const TBox& box) { return box.Parent && box.ClipsContent(); }

bool HasBackground(const style::TComputedStyle& s) {
  if (!s.BackgroundColor.IsTransparent()) return true;
  return std::any_of(s.Background.begin(), s.Background.end(), [](const auto& layer) { return !layer.Image.empty(); });
}

bool ShowsImage(const TBox& box) {
  if (!box.Element) return true;  // content: url()
  if (box.Element->IsHtml(L"img")) return true;
  const std::wstring* type = box.Element->Attribute(L"type");
  return box.Element->IsHtml(L"input") && type && _wcsicmp(type->c_str(), L"image") == 0;
}

TRadii RadiiOf(const style::TComputedStyle& s, const TRect& box) {
  auto corner = [&](const style::TLength& radius) {
    return TCorner{std::max(0.f, radius.Resolve(box.Width)), std::max(0.f, radius.Resolve(box.Height))};
  };
  return Constrained(box, {corner(s.RadiusTopLeft), corner(s.RadiusTopRight), corner(s.RadiusBottomRight),
                           corner(s.RadiusBottomLeft)});
}

// The boxes that clip box, by its containing blocks up to the viewport.
TChain ClipChainOf(const TBox& box) {
  TChain chain;
  for (const TBox* containing = box.ClipContainer(); containing; containing = containing->ClipContainer())
    if (Clips(*containing)) chain.push_back(containing);
  std::reverse(chain.begin(), chain.end());
  return chain;
}

TPushClipItem ClipOf(const TBox& box) {
  const TRect frame = ToPaint(box.Frame);
  const TEdges border = ToPaint(box.Border);
  TPushClipItem item{Inset(frame, border), Inner(RadiiOf(*box.Style, frame), border)};
  if (box.Style->OverflowX == style::TOverflow::Visible) {
    item.Rect.X = -kFar, item.Rect.Width = 2 * kFar;
    item.Radii = {};
  }
  if (box.Style->OverflowY == style::TOverflow::Visible) {
    item.Rect.Y = -kFar, item.Rect.Height = 2 * kFar;
    item.Radii = {};
  }
  return item;
}

// The rectangle around rectangles added to it; empty ones add nothing.
class TExtent {
public:
  void Add(const TRect& r) {
    if (r.Width <= 0 && r.Height <= 0) return;
    if (!FAny) {
      FRect = r, FAny = true;
      return;
    }
    const float x = std::min(FRect.X, r.X), y = std::min(FRect.Y, r.Y);
    FRect = {x, y, std::max(FRect.Right(), r.Right()) - x, std::max(FRect.Bottom(), r.Bottom()) - y};
  }
  TRect Rect() const { return FRect; }

private:
  TRect FRect;
  bool FAny = false;
};

// Adds items to the list under their clip chains, and opens and closes the groups (opacity, or
// fixed to the viewport) that items are painted in. A group's items are clipped by what clipped
// the group's root; within it, clips follow the part of their chain below the root's.
class TEmitter {
public:
  explicit TEmitter(TDisplayList& list) : FList(list) {}

  template <typename TItem>
  void Add(TItem&& item, const TChain& chain) {
    Clip(chain);
    FList.Items.emplace_back(std::forward<TItem>(item));
  }
  template <typename TPush>
  void Open(TPush&& push, const TChain& chain) {
    constexpr bool fixed = std::is_same_v<std::decay_t<TPush>, TPushFixedItem>;
    Clip(chain);
    FList.Items.emplace_back(std::forward<TPush>(push));
    FStack.push_back({nullptr, fixed, fixed ? 0 : chain.size()});
  }
  void Close() {
    while (!FStack.empty() && FStack.back().Clip) PopClip();
    if (FStack.empty()) return;
    if (FStack.back().Fixed)
      FList.Items.emplace_back(std::in_place_type<TPopFixedItem>);
    else
      FList.Items.emplace_back(std::in_place_type<TPopOpacityItem>);
    FStack.pop_back();
  }
  void Finish() {
    while (!FStack.empty()) Close();
  }
  void Reserve(size_t items) { FList.Items.reserve(items); }

private:
  struct TEntry {
    const TBox* Clip = nullptr;  // null: a group
    bool Fixed = false;
    size_t Base = 0;  // a group: how much of its items' chains is its root's
  };

  void PopClip() {
    FStack.pop_back();
    FList.Items.emplace_back(std::in_place_type<TPopClipItem>);
  }

  void Clip(const TChain& chain) {
    size_t group = FStack.size();
    while (group > 0 && FStack[group - 1].Clip) --group;
    const size_t base = group > 0 ? std::min(FStack[group - 1].Base, chain.size()) : 0;
    size_t open = FStack.size() - group, matched = 0;
    while (matched < open && base + matched < chain.size() && FStack[group + matched].Clip == chain[base + matched])
      ++matched;
    for (; open > matched; --open) PopClip();
    for (size_t i = base + open; i < chain.size(); ++i) {
      FList.Items.emplace_back(std::in_place_type<TPushClipItem>, ClipOf(*chain[i]));
      FStack.push_back({chain[i]});
    }
  }

  TDisplayList& FList;
  std::vector<TEntry> FStack;
};

class TBuilder {
public:
  TBuilder(const layout::TLayoutTree& tree, layout::TTextMeasure& measure, const TImageSource& images,
           const TSelectionPaint* selection, const TControlSource* controls, TDisplayList& list)
      : FTree(tree), FMeasure(measure), FImages(images), FSelection(selection), FControls(controls), FEmitter(list) {
    if (selection)
      for (const TTextHighlight& run : selection->Runs) FHighlights[run.Fragment] = run.Rect;
  }

  void Build() {
    const TRect canvas{0, 0, FTree.DocumentWidth(), FTree.DocumentHeight()};
    FEmitter.Add(TFillItem{canvas, {}, kCanvasColor}, {});
    if (const TBox* root = FTree.Root()) {
      IndexTexts(*root);
      std::stable_sort(FTexts.begin(), FTexts.end(), ByBox);
      // Most of a page's items are its text runs: room for them at once spares moving the
      // list as it grows.
      FEmitter.Reserve(FTexts.size() + 1);
      CanvasBackground(*root, canvas);
    }
    if (const TStackingContext* stacking = FTree.Stacking()) Context(*stacking);
    if (FControls) {
      std::vector<TDisplayItem> overlay;
      FControls->AddOverlay(overlay);
      for (TDisplayItem& item : overlay) FEmitter.Add(std::move(item), {});
    }
    FEmitter.Finish();
  }

private:
  struct TOutline {
    TBorderItem Item;
    TChain Chain;
  };

  // Every text fragment by the box it comes from, each box's in line order.
  void IndexTexts(const TBox& box) {
    for (const layout::TLineBox& line : box.Lines)
      for (const TTextFragment& text : line.Texts) FTexts.push_back(&text);
    for (const auto& child : box.Children) IndexTexts(*child);
  }
  static bool ByBox(const TTextFragment* a, const TTextFragment* b) { return std::less<>()(a->Box, b->Box); }

  std::ranges::subrange<std::vector<const TTextFragment*>::const_iterator> FragmentsOf(const TBox& box) const {
    TTextFragment key;
    key.Box = &box;
    auto [first, last] = std::equal_range(FTexts.begin(), FTexts.end(), &key, ByBox);
    return {first, last};
  }

  // Adds what box and everything inside it paint, for the bounds of an opacity group: boxes
  // with their outlines, text with room for glyphs that reach past the font's ascent and descent.
  void Extend(TExtent& extent, const TBox& box) const {
    const style::TBorderSide& outline = box.Style->Outline;
    const float out = outline.Width > 0 ? outline.Width + std::max(0.f, box.Style->OutlineOffset) : 0;
    auto outlined = [&](const layout::TRect& r) { extent.Add({r.X - out, r.Y - out, r.Width + 2 * out, r.Height + 2 * out}); };
    outlined(box.Frame);
    for (const layout::TInlineFragment& f : box.Fragments) outlined(f.BorderBox);
    for (const TTextFragment* t : FragmentsOf(box))
      extent.Add({t->X - t->Ascent, t->Baseline - 2 * t->Ascent, t->Width + 2 * t->Ascent, 2 * t->Ascent + 2 * t->Descent});
    if (Clips(box)) return;  // what is inside stays inside its padding box
    for (const auto& child : box.Children)
      if (!child->IsFixed()) Extend(extent, *child);
  }

  // empty-cells: hide, with borders separate: a cell with nothing in it shows no background or border.
  bool HiddenEmptyCell(const TBox& box) const {
    const style::TComputedStyle& s = *box.Style;
    if (s.Display != style::TDisplay::TableCell || !s.EmptyCellsHidden || s.BorderCollapse) return false;
    return std::all_of(box.Children.begin(), box.Children.end(), [&](const auto& child) {
      return child->Kind == TBoxKind::Text && FragmentsOf(*child).empty();
    });
  }

  // The root's background, or else the body's, covers the canvas; its image is placed as on the
  // root's box.
  void CanvasBackground(const TBox& root, const TRect& canvas) {
    FCanvasBox = &root;
    if (!HasBackground(*root.Style))
      for (const auto& child : root.Children)
        if (IsBody(*child)) FCanvasBox = child.get();
    Background(*FCanvasBox->Style, ToPaint(root.Frame), ToPaint(root.Border), ToPaint(root.Padding), {}, {}, canvas);
  }

  // A stacking context, or a positioned box with z-index auto (with no children of its own).
  void Context(const TStackingContext& context) {
    const TBox& root = *context.Root;
    TChain chain = ClipChainOf(root);
    const bool fixed = root.IsFixed();
    const bool group = root.Style->Opacity < 1;
    if (fixed) FEmitter.Open(TPushFixedItem{}, chain);
    if (group) {
      TExtent extent;
      Extend(extent, root);
      FEmitter.Open(TPushOpacityItem{std::max(0.f, root.Style->Opacity), extent.Rect()}, chain);
    }
    if (context.Atomic) FOutlines.emplace_back();
    BoxDecorations(root, chain);
    auto child = context.Children.begin();
    for (; child != context.Children.end() && (*child)->Z < 0; ++child) Context(**child);
    Inside(root, chain, [&] { Content(root, chain); });
    for (; child != context.Children.end(); ++child) Context(**child);
    ScrollBars(root, chain);
    if (context.Atomic) {
      for (const TOutline& outline : FOutlines.back()) FEmitter.Add(outline.Item, outline.Chain);
      FOutlines.pop_back();
    }
    if (group) FEmitter.Close();
    if (fixed) FEmitter.Close();
  }

  // A float or an inline-block, painted whole as if it made a stacking context, but for the
  // positioned boxes inside it, which belong to the stacking context around it.
  void Atomic(const TBox& box, TChain chain) {
    BoxDecorations(box, chain);
    Inside(box, chain, [&] { Content(box, chain); });
    ScrollBars(box, chain);
  }

  // What is inside a painting root (chain already holds the root's clip): the blocks'
  // backgrounds and borders, the floats, then the inline content.
  void Content(const TBox& box, TChain& chain) {
    std::vector<std::pair<const TBox*, TChain>> floats;
    BlockBackgrounds(box, chain, floats);
    for (const auto& [floated, floatChain] : floats) Atomic(*floated, floatChain);
    if (box.Kind == TBoxKind::Replaced) ReplacedContent(box, chain);
    InlineContent(box, chain);
  }

  template <typename TWalk>
  void Inside(const TBox& box, TChain& chain, TWalk walk) {
    const bool clips = Clips(box);
    if (clips) chain.push_back(&box);
    walk();
    if (clips) chain.pop_back();
  }

  void BlockBackgrounds(const TBox& box, TChain& chain, std::vector<std::pair<const TBox*, TChain>>& floats) {
    for (const auto& c : box.Children) {
      const TBox& child = *c;
      if (child.InStackingTree()) continue;
      if (child.IsFloat()) {
        floats.emplace_back(&child, chain);
      } else if (child.Kind == TBoxKind::Inline) {
        BlockBackgrounds(child, chain, floats);  // for the floats inside
      } else if (!child.InlineLevel && (child.Kind == TBoxKind::Container || child.Kind == TBoxKind::Replaced)) {
        BoxDecorations(child, chain);
        Inside(child, chain, [&] { BlockBackgrounds(child, chain, floats); });
      }
    }
  }

  void InlineContent(const TBox& box, TChain& chain) {
    for (const auto& c : box.Children) {
      const TBox& child = *c;
      if (child.InStackingTree() || child.IsFloat()) continue;
      switch (child.Kind) {
        case TBoxKind::Text:
        case TBoxKind::Marker:
          Texts(child, chain);
          break;
        case TBoxKind::LineBreak:
          break;
        case TBoxKind::Inline:
          BoxDecorations(child, chain);
          InlineContent(child, chain);
          break;
        case TBoxKind::Replaced:
          if (child.InlineLevel) BoxDecorations(child, chain);
          ReplacedContent(child, chain);
          break;
        case TBoxKind::Container:
          if (child.InlineLevel) {
            Atomic(child, chain);
            break;
          }
          Inside(child, chain, [&] { InlineContent(child, chain); });
          ScrollBars(child, chain);
          break;
      }
    }
  }

  // Over what the scroll container holds, outside its own clip.
  void ScrollBars(const TBox& box, const TChain& chain) {
    if (!Shows(box)) return;
    const std::vector<TScrollBar> bars = ScrollBarsOf(box);
    for (const TScrollBar& bar : bars) {
      FEmitter.Add(TFillItem{bar.Track, {}, kScrollTrackColor}, chain);
      if (bar.Thumb.Width > 0) FEmitter.Add(TFillItem{bar.Thumb, {}, kScrollThumbColor}, chain);
    }
    if (bars.size() == 2)  // the corner between them
      FEmitter.Add(TFillItem{{bars[0].Track.X, bars[1].Track.Y, bars[0].Track.Width, bars[1].Track.Height}, {}, kScrollTrackColor}, chain);
  }

  // Outer shadows go under the background, inset ones over it; the first shadow is on top.
  void Shadows(const style::TComputedStyle& s, const TRect& frame, const TRadii& radii, const TEdges& border, bool inset,
               const TChain& chain) {
    for (auto shadow = s.BoxShadows.rbegin(); shadow != s.BoxShadows.rend(); ++shadow)
      if (shadow->Inset == inset) FEmitter.Add(TShadowItem{frame, radii, border, *shadow}, chain);
  }

  // Background, border and (kept for the end of the stacking context) outline of one box.
  void BoxDecorations(const TBox& box, const TChain& chain) {
    if (!Shows(box) || box.Kind == TBoxKind::Text || box.Kind == TBoxKind::Marker || HiddenEmptyCell(box)) return;
    const style::TComputedStyle& s = *box.Style;
    const bool canvas = &box == FCanvasBox || !box.Parent;
    const bool control = box.Element && FControls && box.Kind != TBoxKind::Inline;
    if (std::optional<TControlLook> look = control ? FControls->LookOf(box) : std::nullopt) {
      const TRect frame = ToPaint(box.Frame);
      const TRadii radii = RadiiOf(s, frame);
      if (!look->Native) {
        Background(s, frame, ToPaint(box.Border), ToPaint(box.Padding), radii, chain, {});
        Border(s, frame, radii, s.BorderLeft, s.BorderRight, chain);
      }
      for (TDisplayItem& item : look->Items) FEmitter.Add(std::move(item), chain);
      Outline(s, frame, chain);
      return;
    }
    if (box.Kind != TBoxKind::Inline) {
      const bool table = s.Display == style::TDisplay::Table || s.Display == style::TDisplay::InlineTable;
      const TRect frame = ToPaint(table ? layout::TableBox(box) : box.Frame);
      const bool collapsed = s.BorderCollapse && s.Display == style::TDisplay::TableCell;
      const TRadii radii = collapsed ? TRadii{} : RadiiOf(s, frame);
      if (!canvas) {
        Shadows(s, frame, radii, ToPaint(box.Border), false, chain);
        Background(s, frame, ToPaint(box.Border), ToPaint(box.Padding), radii, chain, {});
        Shadows(s, frame, radii, ToPaint(box.Border), true, chain);
      }
      if (collapsed)
        FEmitter.Add(CollapsedBorder(box), chain);
      else
        Border(s, frame, radii, s.BorderLeft, s.BorderRight, chain);
      Outline(s, frame, chain);
      return;
    }
    for (const layout::TInlineFragment& fragment : box.Fragments) {
      // A box broken over lines has its start edge on the first piece and its end edge on the last.
      const TRect frame = ToPaint(fragment.BorderBox);
      TRadii radii = RadiiOf(s, frame);
      TEdges border = ToPaint(box.Border), padding = ToPaint(box.Padding);
      style::TBorderSide left = s.BorderLeft, right = s.BorderRight;
      if (!fragment.Start) radii.TopLeft = radii.BottomLeft = {}, border.Left = padding.Left = 0, left = {};
      if (!fragment.End) radii.TopRight = radii.BottomRight = {}, border.Right = padding.Right = 0, right = {};
      Background(s, frame, border, padding, radii, chain, {});
      Border(s, frame, radii, left, right, chain);
      Outline(s, frame, chain);
    }
  }

  // With borders collapsed, layout gives a cell half of each grid line's winning border: the
  // cell draws that border whole, centred on its edge, where its neighbour draws the same.
  static TBorderItem CollapsedBorder(const TBox& cell) {
    const style::TComputedStyle& s = *cell.Style;
    const TEdges half = ToPaint(cell.Border);
    auto side = [](style::TBorderSide given, float width) {
      const bool drawn = given.Style != style::TBorderStyle::None && given.Style != style::TBorderStyle::Hidden;
      given.Width = drawn ? 2 * width : 0;
      return given;
    };
    const TRect frame = ToPaint(cell.Frame);
    return {{frame.X - half.Left, frame.Y - half.Top, frame.Width + half.Left + half.Right, frame.Height + half.Top + half.Bottom},
            {},
            side(s.BorderTop, half.Top),
            side(s.BorderRight, half.Right),
            side(s.BorderBottom, half.Bottom),
            side(s.BorderLeft, half.Left)};
  }

  void Background(const style::TComputedStyle& s, const TRect& borderBox, const TEdges& border, const TEdges& padding,
                  const TRadii& radii, const TChain& chain, const std::optional<TRect>& canvas) {
    if (!s.BackgroundColor.IsTransparent()) {
      // The colour is clipped as the bottom layer is.
      const style::TBackgroundBox clip = s.Background.empty() ? style::TBackgroundBox::BorderBox : s.Background.back().Clip;
      TRect rect = borderBox;
      TRadii r = radii;
      if (clip != style::TBackgroundBox::BorderBox) rect = Inset(rect, border), r = Inner(r, border);
      if (clip == style::TBackgroundBox::ContentBox) rect = Inset(rect, padding), r = Inner(r, padding);
      FEmitter.Add(TFillItem{canvas.value_or(rect), canvas ? TRadii{} : r, s.BackgroundColor}, chain);
    }
    for (auto layer = s.Background.rbegin(); layer != s.Background.rend(); ++layer) {
      if (layer->Image.empty()) continue;
      TFetchedImage fetched = FImages.ImageOf(layer->Image);
      if (!fetched.Image) continue;
      FEmitter.Add(TBackgroundImageItem{borderBox, border, padding, radii, *layer, std::move(fetched.Image), canvas}, chain);
    }
  }

  void Border(const style::TComputedStyle& s, const TRect& frame, const TRadii& radii, const style::TBorderSide& left,
              const style::TBorderSide& right, const TChain& chain) {
    if (s.BorderTop.Width <= 0 && right.Width <= 0 && s.BorderBottom.Width <= 0 && left.Width <= 0) return;
    FEmitter.Add(TBorderItem{frame, radii, s.BorderTop, right, s.BorderBottom, left}, chain);
  }

  void Outline(const style::TComputedStyle& s, const TRect& frame, const TChain& chain) {
    if (s.Outline.Width <= 0 || s.Outline.Style == style::TBorderStyle::None || FOutlines.empty()) return;
    FOutlines.back().push_back({OutlineItem(frame, s.Outline, s.OutlineOffset), chain});
  }

  void Texts(const TBox& box, const TChain& chain) {
    if (!Shows(box)) return;
    if (box.Kind == TBoxKind::Marker && !box.Image.empty()) {
      if (TFetchedImage marker = FImages.ImageOf(box.Image); marker.Image) {
        FEmitter.Add(TImageItem{ToPaint(box.Frame), std::move(marker.Image)}, chain);
        return;
      }
    }
    const auto fragments = FragmentsOf(box);
    if (fragments.empty()) return;
    const std::vector<TTextDecoration> decorations = box.Kind == TBoxKind::Marker ? std::vector<TTextDecoration>{} : DecorationsOf(box);
    for (const TTextFragment* fragment : fragments) {
      if (fragment->Text.empty()) continue;
      TTextItem item;
      item.X = fragment->X;
      item.Baseline = fragment->Baseline;
      item.Font = fragment->Font;
      item.Text = fragment->Text;
      item.Color = box.Style->Color;
      // Spaced text carries its advances; plain text gets them where it is painted, for the
      // rows shown only (see TextAdvances).
      if (fragment->LetterSpacing != 0 || fragment->SpaceExtra != 0)
        item.Advances = TextAdvances(FMeasure, fragment->Font, fragment->Text, fragment->LetterSpacing, fragment->SpaceExtra);
      item.Decorations = decorations;
      auto highlight = FHighlights.find(fragment);
      if (highlight == FHighlights.end())
        FEmitter.Add(std::move(item), chain);
      else
        Highlighted(std::move(item), *fragment, highlight->second, chain);
    }
  }

  // A run with selected characters: the highlight behind them and those characters in the
  // highlight's text colour, the rest of the run as it is, each part clipped to its side.
  void Highlighted(TTextItem item, const TTextFragment& fragment, const layout::TRect& area, const TChain& chain) {
    FEmitter.Add(TFillItem{ToPaint(area), {}, FSelection->Background}, chain);
    const float top = std::min(area.Y, fragment.Baseline - 2 * fragment.Ascent);
    const float bottom = std::max(area.Bottom(), fragment.Baseline + 2 * fragment.Descent);
    auto part = [&](float left, float right, const style::TColor& color) {
      if (right <= left) return;
      TTextItem copy = item;
      copy.Color = color;
      FEmitter.Add(TPushClipItem{{left, top, right - left, bottom - top}, {}}, chain);
      FEmitter.Add(std::move(copy), chain);
      FEmitter.Add(TPopClipItem{}, chain);
    };
    const bool before = area.X > fragment.X, after = area.Right() < fragment.X + fragment.Width;
    if (!before && !after) {
      item.Color = FSelection->Text;
      FEmitter.Add(std::move(item), chain);
      return;
    }
    if (before) part(-kFar, area.X, item.Color);
    part(area.X, area.Right(), FSelection->Text);
    if (after) part(area.Right(), kFar, item.Color);
  }

  // Decorations reach text from every decorating box it is in flow inside: up the tree to the
  // first atomic inline, float or out-of-flow box, whose own decorations are the last that apply.
  static std::vector<TTextDecoration> DecorationsOf(const TBox& text) {
    std::vector<TTextDecoration> decorations;
    for (const TBox* b = text.Parent; b; b = b->Parent) {
      if (b->Style->TextDecoration != style::DecorationNone)
        decorations.insert(decorations.begin(), {b->Style->TextDecoration, b->Style->TextDecorationColor});
      if (IsAtomicInline(*b) || b->IsFloat() || b->IsOutOfFlow()) break;
    }
    return decorations;
  }

  // An image, or, for an image that failed, its alt text in a thin box as browsers show it.
  void ReplacedContent(const TBox& box, const TChain& chain) {
    if (!Shows(box) || !ShowsImage(box)) return;  // frames are windows; form controls are drawn elsewhere
    const TRect content = ToPaint(box.ContentBox());
    TFetchedImage fetched = box.Image.empty() ? TFetchedImage{nullptr, true} : FImages.ImageOf(box.Image);
    if (fetched.Image) {
      FEmitter.Add(TImageItem{content, std::move(fetched.Image)}, chain);
      return;
    }
    if (!fetched.Failed || !box.Element || content.Width <= 0 || content.Height <= 0) return;
    const std::wstring* alt = box.Element->Attribute(L"alt");
    if (alt && alt->empty()) return;  // alt="": the image is only decoration
    const style::TBorderSide side{1, style::TBorderStyle::Solid, kAltBorderColor};
    FEmitter.Add(TBorderItem{content, {}, side, side, side, side}, chain);
    if (!alt) return;
    const layout::TFontId font = FMeasure.Font(layout::FontOf(*box.Style));
    TTextItem text;
    text.X = content.X + 1 + kAltInset;
    text.Baseline = content.Y + 1 + kAltInset + FMeasure.Metrics(font).Ascent;
    text.Font = font;
    text.Text = *alt;
    text.Color = box.Style->Color;
    FEmitter.Add(TPushClipItem{content, {}}, chain);
    FEmitter.Add(std::move(text), chain);
    FEmitter.Add(TPopClipItem{}, chain);
  }

  const layout::TLayoutTree& FTree;
  layout::TTextMeasure& FMeasure;
  const TImageSource& FImages;
  const TSelectionPaint* FSelection;
  std::unordered_map<const TTextFragment*, layout::TRect> FHighlights;
  const TControlSource* FControls;
  TEmitter FEmitter;
  const TBox* FCanvasBox = nullptr;  // whose background is the canvas's
  std::vector<const TTextFragment*> FTexts;  // sorted by box
  std::vector<std::vector<TOutline>> FOutlines;  // of the stacking contexts open, innermost last
};

}  // namespace

TDisplayList BuildDisplayList(const layout::TLayoutTree& tree, layout::TTextMeasure& measure, const TImageSource& images,
                              const TSelectionPaint* selection, const TControlSource* controls) {
  TDisplayList list;
  TBuilder(tree, measure, images, selection, controls, list).Build();
  return list;
}

}  // namespace paint
