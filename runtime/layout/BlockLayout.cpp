// Block formatting (CSS 2.1 sections 10.3, 10.6 and 8.3.1): widths from the containing block,
// heights from content, and margins that collapse through boxes with no border or padding
// between them. A box whose top margin collapses with its first child waits in the flow
// cursor until something inside fixes where its border edge is.
#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cwctype>
#include <limits>

#include "runtime/dom/Node.h"
#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

// One step of the 1/64 px grid that Px cuts to. Content taller than its box by no more than this
// does not count as overflowing, so a rounding remainder brings up no scroll bar.
constexpr float kEpsilon = 1.f / 64;

// The three keywords whose widths SpecifiedWidth takes from Intrinsic, directly or through
// ShrinkToFit.
bool HasMinContentKeyword(const style::TLength& l) {
  using TKind = style::TLength::TKind;
  return l.Kind == TKind::MinContent || l.Kind == TKind::MaxContent || l.Kind == TKind::FitContent;
}

}  // namespace

// Lengths as browsers hold them: in 1/64 px, the fraction cut off.
float Px(const style::TLength& length, float reference) {
  // Auto, none and the keywords count as 0 here. LayoutFlowBlock relies on this: it adds the spare
  // room to auto margins that start from 0.
  if (!length.IsFixed()) return 0;
  // Most margins and paddings are a plain 0, which is 0 against any reference: they are spared
  // the truncation, slow where floating point runs on the x87 unit.
  if (length.Px == 0 && !std::signbit(length.Px) && length.Percent == 0) return 0;
  // The cut is towards zero on both sides: 10.01 becomes 640/64 = 10, and -10.01 becomes -10.
  return std::trunc(Clamp(length.Resolve(reference)) * 64) / 64;
}

// Collapsing keeps only the largest positive and the most negative margin: 10, 20 and -5 leave 20
// and -5. Positive quirky margins are kept apart so that a quirky container can sum them
// differently. A zero margin falls into the last branch and changes nothing there.
void TMargins::Add(float margin, bool quirky) {
  // At the start of a quirky container these margins are dropped altogether. The flag goes when
  // Resolve resets Pending, so this holds only until something fixes a position.
  if (quirky && AtQuirkyStart) return;
  if (quirky && margin > 0)
    QuirkyPositive = std::max(QuirkyPositive, margin);
  else if (margin > 0)
    Positive = std::max(Positive, margin);
  else
    Negative = std::min(Negative, margin);
}

// Turns the pending margins into a position. Every waiting box gets the same y, since no border or
// padding lies between their top edges. Pending is emptied as its sum moves into Y, or the margins
// would count twice, and floats that were held back can then be placed at the settled y.
float TFlowCursor::Resolve() {
  float y = Peek();
  Y = y;
  Pending = {};
  for (TBox* box : Waiting) box->Frame.Y = y;
  Waiting.clear();
  PlaceFloats(y);
  return y;
}

// While boxes wait, a later margin may still move this point, so the float is queued. It is queued
// behind earlier queued floats too, because floats must be placed in document order.
void TFlowCursor::AddFloat(TBox& box, const TContaining& containing, TFloats& floats) {
  if (Waiting.empty() && Floats.empty())
    PlaceFloat(box, containing, floats, Peek());
  else
    Floats.push_back({&box, containing, &floats});
}

// Places the queued floats in order, all from the same top, without settling the margins or the
// waiting boxes. The queue holds pointers to the TFloats, so it must be emptied before that object
// goes out of scope.
void TFlowCursor::PlaceFloats(float y) {
  for (const TDeferredFloat& f : Floats) PlaceFloat(*f.Box, f.Containing, *f.Floats, y);
  Floats.clear();
}

// Frames, lines, texts and fragments all hold absolute coordinates, so a move must reach the whole
// subtree. That is what lets a box be laid out at 0, 0 and moved once its place is known. A new
// field with a position in it has to be shifted here as well.
void MoveBox(TBox& box, float dx, float dy, bool skipFixed) {
  if (dx == 0 && dy == 0) return;
  box.Frame.X += dx;
  box.Frame.Y += dy;
  box.Baseline += dy;
  for (TLineBox& line : box.Lines) {
    line.Rect.X += dx;
    line.Rect.Y += dy;
    line.Baseline += dy;
    for (TTextFragment& text : line.Texts) {
      text.X += dx;
      text.Baseline += dy;
    }
  }
  for (TInlineFragment& fragment : box.Fragments) {
    fragment.BorderBox.X += dx;
    fragment.BorderBox.Y += dy;
  }
  // With skipFixed, an out-of-flow fixed child stays where it is along with everything inside it,
  // as the recursion does not enter it.
  for (auto& child : box.Children)
    if (!(skipFixed && child->Style->Position == style::TPosition::Fixed && child->IsOutOfFlow()))
      MoveBox(*child, dx, dy, skipFixed);
}

// Searches from the last child backwards and goes down into each container, so a trailing block
// without lines passes the question to the sibling before it. A baseline set on the box itself
// wins over any search; a scroll container without one gives none.
std::optional<float> LastBaseline(const TBox& box) {
  if (box.HasBaseline) return box.Baseline;
  if (box.Kind != TBoxKind::Container || box.IsScrollContainer()) return {};
  if (box.ChildrenInline) {
    if (!box.Lines.empty()) return box.Lines.back().Baseline;
    return {};
  }
  for (auto child = box.Children.rbegin(); child != box.Children.rend(); ++child) {
    const TBox& c = **child;
    if (c.IsFloat() || c.IsOutOfFlow() || c.Kind == TBoxKind::Marker || c.Kind != TBoxKind::Container) continue;
    if (auto baseline = LastBaseline(c)) return baseline;
  }
  return {};
}

// Fonts are cached by the address of the style, so a style must stay alive and unchanged as long
// as its entry is used. LayoutRoot does not clear this cache.
TFontId TFormatter::FontFor(const style::TComputedStyle& style) {
  auto found = FFonts.find(&style);
  if (found != FFonts.end()) return found->second;
  return FFonts[&style] = FMeasure.Font(FontOf(style));
}

TFontMetrics TFormatter::MetricsOf(const style::TComputedStyle& style, TFontId* font) {
  TFontId id = FontFor(style);
  if (font) *font = id;
  return FMeasure.Metrics(id);
}

// A number multiplies the box's own font size: 1.5 at 16px gives 24. A length is taken as it is,
// and anything else falls back to the line spacing of the font.
float TFormatter::LineHeightOf(const style::TComputedStyle& style) {
  switch (style.LineHeight.Kind) {
    case style::TLineHeight::TKind::Number: return Clamp(style.LineHeight.Value * style.FontSize);
    case style::TLineHeight::TKind::Length: return Clamp(style.LineHeight.Value);
    default: return MetricsOf(style).LineSpacing();
  }
}

// Must run before anything that reads the box's edges, such as SpecifiedHeight, ClampHeight or
// ClampWidth. Percentages on all four sides, top and bottom too, are of the containing width: 10%
// of 400 is 40. Margins may be negative, while padding and borders are held at 0 or more.
void TFormatter::ResolveEdges(TBox& box, float containingWidth) {
  const style::TComputedStyle& s = *box.Style;
  box.Margin = {Px(s.MarginTop, containingWidth), Px(s.MarginRight, containingWidth),
                Px(s.MarginBottom, containingWidth), Px(s.MarginLeft, containingWidth)};
  auto padding = [&](const style::TLength& l) { return std::max(0.f, Px(l, containingWidth)); };
  box.Padding = {padding(s.PaddingTop), padding(s.PaddingRight), padding(s.PaddingBottom), padding(s.PaddingLeft)};
  auto border = [](const style::TBorderSide& side) { return std::clamp(side.Width, 0.f, kLargest); };
  box.Border = {border(s.BorderTop), border(s.BorderRight), border(s.BorderBottom), border(s.BorderLeft)};
  if (IsTable(box) && s.BorderCollapse) CollapseBorders(box);
  if (FCollapsed.empty()) return;  // most pages collapse no borders: spare every box the look-up
  // Looked up after CollapseBorders has run, so that a border entered for this very box replaces
  // the one from its style.
  if (auto collapsed = FCollapsed.find(&box); collapsed != FCollapsed.end()) box.Border = collapsed->second;
}

// Gives the content height, or nothing when the content has to decide it. With border-box sizing
// the edges come off: 100 with 10 of padding and 1 of border on each side leaves 78, never less
// than 0. A percentage without a containing height counts as auto, save in quirks mode.
std::optional<float> TFormatter::SpecifiedHeight(const TBox& box, std::optional<float> containingHeight) const {
  const style::TLength& h = box.Style->Height;
  // A cell's height is a minimum, which the table gives its row.
  if (box.Style->Display == style::TDisplay::TableCell) return {};
  if (h.IsFixed() && h.Percent != 0 && !containingHeight && FMode == dom::TQuirksMode::Quirks) containingHeight = QuirkyPercentBase(box);
  if (!h.IsFixed() || (h.Percent != 0 && !containingHeight)) return {};
  float height = Px(h, containingHeight.value_or(0));
  if (box.Style->BoxSizing == style::TBoxSizing::BorderBox) height -= box.Border.Vertical() + box.Padding.Vertical();
  return std::max(0.f, height);
}

// Quirks mode: a percentage height whose containing block's height is auto is of the nearest
// ancestor's with a height; the body and the root, without one, have the viewport's room.
std::optional<float> TFormatter::QuirkyPercentBase(const TBox& box) const {
  for (const TBox* a = box.Parent; a; a = a->Parent) {
    // Anonymous boxes have no element and are passed over, as are ancestors with an auto height. A
    // table cell ends the search with nothing.
    if (!a->Element) continue;
    if (a->Style->Display == style::TDisplay::TableCell) return {};
    // The ancestor's own height may be a percentage too, so its base is looked for further up in
    // the same way.
    if (!a->Style->Height.IsAuto()) return SpecifiedHeight(*a, QuirkyPercentBase(*a));
    bool body = a->Element->IsHtml(L"body");
    if (!body && a->Parent) continue;
    float room = FViewportHeight;
    // The edges of the body or root and of all its ancestors come off the viewport: a height of
    // 600 and body margins of 8 above and below leave 584. These edges must already be resolved,
    // which holds when parents are laid out before their children.
    for (const TBox* edge = a; edge; edge = edge->Parent)
      room -= edge->Margin.Vertical() + edge->Border.Vertical() + edge->Padding.Vertical();
    return std::max(0.f, room);
  }
  return {};
}

// Takes and returns a content height. The minimum is applied after the maximum and so wins: 300
// with a maximum of 200 and a minimum of 250 gives 250. Percentage limits are ignored when the
// containing height is not known.
float TFormatter::ClampHeight(const TBox& box, float height, std::optional<float> containingHeight) const {
  const style::TComputedStyle& s = *box.Style;
  float edges = s.BoxSizing == style::TBoxSizing::BorderBox ? box.Border.Vertical() + box.Padding.Vertical() : 0;
  auto usable = [&](const style::TLength& l) { return l.IsFixed() && (l.Percent == 0 || containingHeight); };
  if (usable(s.MaxHeight)) height = std::min(height, Px(s.MaxHeight, containingHeight.value_or(0)) - edges);
  if (usable(s.MinHeight)) height = std::max(height, Px(s.MinHeight, containingHeight.value_or(0)) - edges);
  return std::max(0.f, height);
}

// The border-box width of a block-level box from its width and min/max-width, or nothing for auto.
static std::optional<float> SpecifiedWidth(TFormatter& formatter, TBox& box, const style::TLength& width,
                                           float containingWidth, float available) {
  float edges = box.Border.Horizontal() + box.Padding.Horizontal();
  using TKind = style::TLength::TKind;
  switch (width.Kind) {
    case TKind::Fixed: {
      float w = Px(width, containingWidth);
      // For a width of 100 with 10 of padding and 1 of border on each side, content-box gives 122
      // and border-box 100. A border box is never narrower than its edges. The keyword cases below
      // add no edges, since Intrinsic has them in its sizes already.
      return box.Style->BoxSizing == style::TBoxSizing::BorderBox ? std::max(w, edges) : std::max(w, 0.f) + edges;
    }
    case TKind::MinContent: return formatter.Intrinsic(box).Min;
    case TKind::MaxContent: return formatter.Intrinsic(box).Max;
    case TKind::FitContent: return formatter.ShrinkToFit(box, available);
    default: return {};
  }
}

// Works on border-box widths. As with heights, the minimum comes last and beats the maximum, and
// the result never falls below the box's own borders and padding.
float ClampWidth(TFormatter& formatter, TBox& box, float borderWidth, float containingWidth, float available) {
  const style::TComputedStyle& s = *box.Style;
  if (!s.MaxWidth.IsNone() && !s.MaxWidth.IsAuto())
    if (auto max = SpecifiedWidth(formatter, box, s.MaxWidth, containingWidth, available)) borderWidth = std::min(borderWidth, *max);
  if (!s.MinWidth.IsAuto())
    if (auto min = SpecifiedWidth(formatter, box, s.MinWidth, containingWidth, available)) borderWidth = std::max(borderWidth, *min);
  return std::max(borderWidth, box.Border.Horizontal() + box.Padding.Horizontal());
}

// Takes the room on offer, but no less than Min and no more than Max. With Min 80 and Max 300,
// room of 200 gives 200, 50 gives 80 and 500 gives 300.
float TFormatter::ShrinkToFit(TBox& box, float available) {
  TIntrinsic widths = Intrinsic(box);
  return std::min(std::max(widths.Min, available), widths.Max);
}

// The narrowest and widest border-box widths the content asks for, cached by box until the next
// LayoutRoot. Nothing that affects them may change in between. The containing width is not known
// here, so percentages in margins and padding resolve against 0.
TIntrinsic TFormatter::Intrinsic(TBox& box) {
  if (auto cached = FIntrinsic.find(&box); cached != FIntrinsic.end()) return cached->second;
  TIntrinsic result;
  // Kept aside because the next call overwrites the edges with ones resolved against 0, and the
  // caller may already have resolved the real ones. They are put back before returning.
  TEdges margin = box.Margin, border = box.Border, padding = box.Padding;
  ResolveEdges(box, 0);
  float edges = box.Border.Horizontal() + box.Padding.Horizontal();
  const style::TLength& width = box.Style->Width;
  if (box.Kind == TBoxKind::Replaced) {
    SizeReplaced(box, {});
    result = {box.Frame.Width, box.Frame.Width};
  } else if (IsTable(box)) {
    result = TableIntrinsic(box);
  } else if (IsFlexContainer(box) && !box.ChildrenInline) {
    result = FlexIntrinsic(box);
  } else if (box.ChildrenInline) {
    result = InlineIntrinsic(box);
    result.Min += edges;
    result.Max += edges;
  } else {
    float floatsMax = 0;
    for (auto& child : box.Children) {
      if (child->IsOutOfFlow() || child->Kind == TBoxKind::Marker) continue;
      TIntrinsic c = Intrinsic(*child);
      float margins = Px(child->Style->MarginLeft, 0) + Px(child->Style->MarginRight, 0);
      // At its narrowest each child can have a row to itself, so Min is that of the widest child.
      // Max lets neighbouring floats share a row: floats of 100 and 150 give 250, and a block
      // after them starts again from 0.
      result.Min = std::max(result.Min, c.Min + margins);
      // Floats side by side add up; anything else starts a new row.
      floatsMax = child->IsFloat() ? floatsMax + c.Max + margins : 0;
      result.Max = std::max(result.Max, child->IsFloat() ? floatsMax : c.Max + margins);
    }
    result.Min += edges;
    result.Max += edges;
  }
  result.ContentMin = result.Min;
  // A width in plain pixels replaces both sizes, though a table still keeps the room its content
  // needs. A percentage is left out, having nothing to be measured against yet.
  if (box.Kind != TBoxKind::Replaced && width.IsFixed() && width.Percent == 0) {
    float w = *SpecifiedWidth(*this, box, width, 0, 0);
    result.Min = result.Max = IsTable(box) ? std::max(w, result.Min) : w;
  }
  // min-width: min-content (the fieldset's default) clamps by the box's own content sizes:
  // kept before clamping, so that asking for them here finds them instead of recursing.
  FIntrinsic[&box] = result;
  if (!HasMinContentKeyword(width)) {
    result.Min = ClampWidth(*this, box, result.Min, 0, 0);
    result.Max = ClampWidth(*this, box, result.Max, 0, 0);
  }
  // ShrinkToFit applies Max last, so a Max below Min would make boxes narrower than their minimum.
  result.Max = std::max(result.Max, result.Min);
  box.Margin = margin, box.Border = border, box.Padding = padding;
  FIntrinsic[&box] = result;
  return result;
}

// Table cells and the body directly under the root. Quirky margins are dropped at the start of
// these boxes and summed separately at the end.
bool TFormatter::IsQuirkyContainer(const TBox& box) const {
  return FMode == dom::TQuirksMode::Quirks && box.Element &&
         (box.Style->Display == style::TDisplay::TableCell || (box.Element->IsHtml(L"body") && box.Parent && !box.Parent->Parent));
}

// The right edge of what a box holds in its flow, through the boxes that do not clip it.
static float ContentRight(const TBox& box) {
  // Starts at minus infinity, so a box with nothing in it never seems to reach past its edge. The
  // frame of a nested scroll container counts, but what it holds does not.
  float right = -std::numeric_limits<float>::infinity();
  for (const TLineBox& line : box.Lines)
    for (const TTextFragment& text : line.Texts) right = std::max(right, text.X + text.Width);
  for (const auto& child : box.Children) {
    if (child->Kind == TBoxKind::Text || child->Kind == TBoxKind::Marker || child->IsOutOfFlow()) continue;
    if (child->Kind != TBoxKind::Inline) right = std::max(right, child->Frame.Right() + std::max(0.f, child->Margin.Right));
    if (!child->IsScrollContainer()) right = std::max(right, ContentRight(*child));
  }
  return right;
}

// In quirks mode the root element fills the viewport when its height is auto: the least
// content height that asks of it.
float TFormatter::QuirkyRootHeight(const TBox& root) const {
  // Zero means no demand, which is why callers can take the larger of this and the content height
  // without asking about the mode.
  if (FMode != dom::TQuirksMode::Quirks || root.Parent || !root.Style->Height.IsAuto()) return 0;
  return std::max(0.f, FViewportHeight - root.Margin.Vertical() - root.Border.Vertical() - root.Padding.Vertical());
}

// ... and the body fills the root: its border box reaches down to the root's content bottom,
// less the margins collapsed at its top and those below it.
void TFormatter::StretchQuirkyBody(TBox& body, float marginsBelow) const {
  const TBox* root = body.Parent;
  if (!root || !body.Element || !body.Element->IsHtml(L"body") || !body.Style->Height.IsAuto()) return;
  float least = QuirkyRootHeight(*root);
  if (least == 0) return;
  float rootTop = root->Frame.Y + root->Border.Top + root->Padding.Top;
  // Only ever makes the body taller. With a viewport of 600, a root without edges at 0, the body
  // at 8 and 8 of margin below, the body gets 0 + 600 - 8 - 8 = 584.
  body.Frame.Height = std::max(body.Frame.Height, rootTop + least - body.Frame.Y - marginsBelow);
}

// Lays out a box whose border-box width is already decided and whose edges are resolved. It has a
// cursor and floats of its own, so neither margins nor floats pass through its edges. A given
// contentHeight overrides the style's height and is not clamped by min-height or max-height.
void TFormatter::LayoutRootOfContext(TBox& box, float x, float y, float width, std::optional<float> containingHeight,
                                     std::optional<float> contentHeight) {
  box.Frame = {x, y, width, 0};
  box.Lines.clear();
  if (box.Kind == TBoxKind::Replaced) {
    SizeReplaced(box, {x, width, containingHeight});
    box.Frame.Width = width;
    if (contentHeight) box.Frame.Height = *contentHeight + box.Border.Vertical() + box.Padding.Vertical();
    return;
  }
  std::optional<float> specified = contentHeight ? contentHeight : SpecifiedHeight(box, containingHeight);
  auto layContent = [&](float scrollbar) {
    box.ScrollbarWidth = scrollbar;
    TContaining content{x + box.Border.Left + box.Padding.Left,
                        std::max(0.f, width - box.Border.Horizontal() - box.Padding.Horizontal() - scrollbar), specified,
                        y + box.Border.Top + box.Padding.Top};
    TFlowCursor cursor;
    cursor.Y = content.Y;
    cursor.Pending.AtQuirkyStart = IsQuirkyContainer(box);
    TFloats floats;
    if (IsTable(box))
      LayoutTableContent(box, content, cursor);
    else if (IsFlexContainer(box) && !box.ChildrenInline)
      LayoutFlexContent(box, content, cursor);
    else if (box.ChildrenInline)
      LayoutInlineContent(box, content, cursor, floats);
    else
      LayoutBlockChildren(box, content, cursor, floats);
    // Floats still queued must be placed before their bottom is asked for, or the box would not
    // grow to hold them.
    cursor.PlaceFloats(cursor.Peek());
    // The last margins stay inside a formatting root, so they are part of its content height.
    // Floats count as well: with text ending 50 below the content top and a float ending at 120,
    // the height is 120.
    float end = cursor.Y + (IsQuirkyContainer(box) ? cursor.Pending.QuirkyContainerSum() : cursor.Pending.Sum());
    float bottom = std::max(end, floats.Bottom());
    float height = specified ? *specified : std::max({0.f, bottom - content.Y, QuirkyRootHeight(box)});
    if (IsTable(box)) height = std::max(height, bottom - content.Y);  // rows and captions are never cut short
    if (!contentHeight) height = ClampHeight(box, height, containingHeight);
    return std::pair{height, bottom - content.Y > height + kEpsilon};
  };
  // A scroll container gives its vertical scroll bar room: always for scroll, for auto only
  // when its content turns out taller than the box.
  style::TOverflow overflow = box.IsScrollContainer() ? box.Style->OverflowY : style::TOverflow::Visible;
  auto [height, overflows] = layContent(overflow == style::TOverflow::Scroll ? kScrollbarWidth : 0);
  // The content is laid out again with a fresh cursor and floats, because the narrower room can
  // break lines elsewhere and change the height. The bar then stays, whatever the second pass says
  // about overflow.
  if (overflow == style::TOverflow::Auto && overflows) height = layContent(kScrollbarWidth).first;
  // ... and its horizontal one below the content, when its height is its content's.
  if (box.IsScrollContainer() && !specified) {
    style::TOverflow across = box.Style->OverflowX;
    float contentRight = x + width - box.Border.Right - box.Padding.Right - box.ScrollbarWidth;
    if (across == style::TOverflow::Scroll || (across == style::TOverflow::Auto && ContentRight(box) > contentRight + 0.5f))
      height += kScrollbarWidth;
  }
  box.Frame.Height = height + box.Border.Vertical() + box.Padding.Vertical();
  PlaceMarker(box);
}

// Children out of the flow are queued with the place they would have had and take up no room.
// Floats are sized at once, but the cursor decides when they can be placed. Only the remaining
// children move the cursor on.
void TFormatter::LayoutBlockChildren(TBox& box, const TContaining& content, TFlowCursor& cursor, TFloats& floats) {
  for (auto& child : box.Children) {
    if (child->Kind == TBoxKind::Marker) continue;
    if (child->IsOutOfFlow()) {
      QueuePositioned(*child, content.X, cursor.Peek());
    } else if (child->IsFloat()) {
      SizeFloat(*child, content);
      cursor.AddFloat(*child, content, floats);
    } else {
      LayoutFlowBlock(*child, content, cursor, floats);
    }
  }
}

// On return the cursor's Y is the bottom border edge of this box, or unchanged if the box
// collapsed away, and Pending holds the margins that may still collapse with what follows.
// Siblings depend on both.
void TFormatter::LayoutFlowBlock(TBox& box, const TContaining& containing, TFlowCursor& cursor, TFloats& floats) {
  if (IsFrameset(box)) {
    // A frameset takes the whole viewport, or the rest of it below what came before.
    float y = cursor.Resolve();
    LayoutFrameset(box, {containing.X, y, containing.Width, std::max(0.f, FViewportHeight - y)});
    cursor.Y = box.Frame.Bottom();
    return;
  }
  ResolveEdges(box, containing.Width);
  const style::TComputedStyle& s = *box.Style;
  box.Lines.clear();
  bool formattingRoot = box.EstablishesBlockFormattingContext() || box.Kind == TBoxKind::Replaced;

  // What clears floats or goes beside them needs the floats before it in their places.
  if (formattingRoot || s.Clear != style::TClear::None) cursor.PlaceFloats(cursor.Peek());
  // Clearance puts the border edge below the floats it clears; the margins above stay above.
  cursor.Pending.Add(box.Margin.Top, s.MarginTopQuirky);
  std::optional<float> cleared;
  if (s.Clear != style::TClear::None) {
    // Peek already includes this box's top margin, so clearance comes in only where that margin
    // falls short. With the last box ending at 100 and a margin of 20, a float ending at 110
    // changes nothing, while one ending at 150 puts the border edge at 150.
    float below = floats.ClearanceBelow(s.Clear);
    if (below > cursor.Peek()) cleared = std::max(cursor.Resolve(), below);
  }

  // Horizontal: section 10.3.3; a formatting root goes beside the floats, in the room they leave.
  float left = containing.X, room = containing.Width;
  if (formattingRoot && !floats.Empty()) {
    // Only formatting roots are narrowed by floats; an ordinary block keeps its full width.
    // Percentages are still of the containing width, not of this band.
    TBand band = floats.Room(cleared.value_or(cursor.Peek()), 1, containing.X, containing.X + containing.Width);
    left = band.Left, room = band.Width();
  }
  float available = room - box.Margin.Left - box.Margin.Right;
  std::optional<float> width;
  if (box.Kind == TBoxKind::Replaced) {
    box.Frame = {};
    SizeReplaced(box, containing);
    width = box.Frame.Width;
  } else {
    width = SpecifiedWidth(*this, box, s.Width, containing.Width, available);
    if (IsTable(box))
      width = std::max(width ? *width : ShrinkToFit(box, available), Intrinsic(box).Min);
  }
  float borderWidth = box.Kind == TBoxKind::Replaced ? *width
                                                     : ClampWidth(*this, box, width.value_or(available), containing.Width, available);
  // An auto width that fills the room leaves nothing to share out. One cut by max-width does: in a
  // room of 600, a box held to 400 with two auto margins gets 100 on each side. With no auto
  // margin and no centring, the right margin takes the rest.
  if (width || borderWidth != available) {
    float rest = room - borderWidth - box.Margin.Left - box.Margin.Right;
    bool centred = s.MarginLeft.IsAuto() && s.MarginRight.IsAuto();
    // Inside align=center and <center>, blocks with margins of their own are centred too.
    if (!s.MarginLeft.IsAuto() && !s.MarginRight.IsAuto() && box.Parent &&
        box.Parent->Style->TextAlign == style::TTextAlign::CenterBlocks)
      centred = true, rest = std::max(0.f, rest);
    if (centred)
      box.Margin.Left += rest / 2, box.Margin.Right += rest / 2;
    else if (s.MarginLeft.IsAuto())
      box.Margin.Left += rest;
    else
      box.Margin.Right += rest;
  }
  float x = left + box.Margin.Left;

  if (formattingRoot) {
    // When there is clearance, the cursor has been resolved already. Otherwise this settles the
    // margins above and fixes every box still waiting.
    float y = cleared ? *cleared : cursor.Resolve();
    if (box.Kind == TBoxKind::Replaced) {
      box.Frame.X = x, box.Frame.Y = y;
      box.Baseline += y;
    } else {
      LayoutRootOfContext(box, x, y, borderWidth, containing.Height);
      StretchQuirkyBody(box, box.Margin.Bottom);
    }
    cursor.Y = box.Frame.Bottom();
    // Margins inside a formatting root do not come out of it, so only its own bottom margin is
    // left to collapse with the next box.
    cursor.Pending = {};
    cursor.Pending.Add(box.Margin.Bottom, s.MarginBottomQuirky);
    return;
  }

  box.Frame.X = x;
  box.Frame.Width = borderWidth;
  // Border, padding or clearance keeps the top margin apart from those of the children, which then
  // get a cursor of their own. Otherwise they go on with the parent's cursor, so margins of 10 on
  // the box and 30 on its first child become a single 30.
  bool separatesTop = box.Border.Top > 0 || box.Padding.Top > 0 || cleared;
  TFlowCursor inner;
  if (separatesTop) {
    box.Frame.Y = cleared ? *cleared : cursor.Resolve();
    inner.Y = box.Frame.Y + box.Border.Top + box.Padding.Top;
  } else {
    // A provisional place, which Resolve overwrites once something inside fixes the edge.
    box.Frame.Y = cursor.Peek();
    cursor.Waiting.push_back(&box);
  }
  (separatesTop ? inner : cursor).Pending.AtQuirkyStart |= IsQuirkyContainer(box);
  TFlowCursor& flow = separatesTop ? inner : cursor;
  std::optional<float> specified = SpecifiedHeight(box, containing.Height);
  TContaining content{x + box.Border.Left + box.Padding.Left,
                      std::max(0.f, borderWidth - box.Border.Horizontal() - box.Padding.Horizontal()), specified, 0};
  if (box.ChildrenInline)
    LayoutInlineContent(box, content, flow, floats);
  else
    LayoutBlockChildren(box, content, flow, floats);

  if (separatesTop) inner.PlaceFloats(inner.Peek());  // floats still waiting inside stay inside
  // A box still waiting after its children means that nothing in it fixed a position. A box with a
  // separated top never joined this list and so never counts as empty.
  auto waiting = std::find(flow.Waiting.begin(), flow.Waiting.end(), &box);
  bool empty = waiting != flow.Waiting.end();
  bool separatesBottom = box.Border.Bottom > 0 || box.Padding.Bottom > 0 || specified;
  // A min-height above 0 makes the clamped height nonzero and keeps the box from collapsing away.
  if (empty && !separatesBottom && ClampHeight(box, 0, containing.Height) == 0) {
    // Nothing inside: its top and bottom margins collapse together with those around it.
    flow.Waiting.erase(waiting);
    // Taken before the bottom margin is added, so that margin cannot move the box itself.
    box.Frame.Y = cursor.Peek();
    box.Frame.Height = 0;
    cursor.Pending.Add(box.Margin.Bottom, s.MarginBottomQuirky);
    PlaceMarker(box);
    return;
  }
  // An empty box with a height, bottom padding or bottom border does take up room, so its top edge
  // has to be settled now.
  if (empty) flow.Resolve();
  float contentTop = box.Frame.Y + box.Border.Top + box.Padding.Top;
  float height = specified ? *specified : std::max(0.f, flow.Y - contentTop);
  float clamped = ClampHeight(box, height, containing.Height);
  // The last child's bottom margin passes out only if the height is the content's own and
  // min-height or max-height did not alter it.
  bool collapsesBottom = !separatesBottom && clamped == height;
  // The margin that cannot pass out counts as content. If the last child ends at 100 with 20
  // below, bottom padding makes the content 120 high; without it the content is 100 high and the
  // 20 is carried on.
  if (!collapsesBottom && !specified) clamped = ClampHeight(box, std::max(0.f, flow.Peek() - contentTop), containing.Height);
  box.Frame.Height = clamped + box.Border.Vertical() + box.Padding.Vertical();
  TMargins carried = collapsesBottom ? flow.Pending : TMargins{};
  carried.Add(box.Margin.Bottom, s.MarginBottomQuirky);
  // Needs the full sum of margins below, and must come before the cursor takes the box's bottom,
  // or the next box would start too high.
  StretchQuirkyBody(box, carried.Sum());
  cursor.Y = box.Frame.Bottom();
  cursor.Pending = carried;
  PlaceMarker(box);
}

// Lays the float out at 0, 0, since its place depends on its size. PlaceFloat moves it later. An
// auto width shrinks to fit instead of filling the room.
void TFormatter::SizeFloat(TBox& box, const TContaining& containing) {
  ResolveEdges(box, containing.Width);
  float available = containing.Width - box.Margin.Left - box.Margin.Right;
  if (box.Kind == TBoxKind::Replaced) {
    box.Frame = {};
    SizeReplaced(box, containing);
    return;
  }
  std::optional<float> width = SpecifiedWidth(*this, box, box.Style->Width, containing.Width, available);
  float borderWidth = ClampWidth(*this, box, width ? *width : ShrinkToFit(box, available), containing.Width, available);
  LayoutRootOfContext(box, 0, 0, borderWidth, containing.Height);
}

// Expects a box that SizeFloat has sized. Floats are placed and recorded by their margin boxes, so
// the margins are added back when the border box is moved there. Large negative margins leave a
// height of 0, never less.
void PlaceFloat(TBox& box, const TContaining& containing, TFloats& floats, float top) {
  if (box.Style->Clear != style::TClear::None) top = std::max(top, floats.ClearanceBelow(box.Style->Clear));
  float width = box.Frame.Width + box.Margin.Left + box.Margin.Right;
  float height = std::max(0.f, box.Frame.Height + box.Margin.Top + box.Margin.Bottom);
  TRect place = floats.Place(box.Style->Float, width, height, top, containing.X, containing.X + containing.Width);
  MoveBox(box, place.X + box.Margin.Left - box.Frame.X, place.Y + box.Margin.Top - box.Frame.Y);
  floats.Add(box.Style->Float, place);
}

// Sized like a float, with an auto width shrunk to fit. Content is laid out at 0, 0, so it still
// has to be moved to its place on the line.
void TFormatter::SizeAtomicInline(TBox& box, const TContaining& containing) {
  ResolveEdges(box, containing.Width);
  box.Frame = {};
  if (box.Kind == TBoxKind::Replaced) {
    SizeReplaced(box, containing);
    return;
  }
  float available = containing.Width - box.Margin.Left - box.Margin.Right;
  std::optional<float> width = SpecifiedWidth(*this, box, box.Style->Width, containing.Width, available);
  float borderWidth = ClampWidth(*this, box, width ? *width : ShrinkToFit(box, available), containing.Width, available);
  LayoutRootOfContext(box, 0, 0, borderWidth, containing.Height);
}

// The first line box of a block container's flow, where an outside marker stands.
static const TLineBox* FirstLine(const TBox& box) {
  // Goes depth first in document order. A block without lines gives nothing and its next sibling
  // is tried, so a marker lines up with the first text found, however deeply it is nested.
  if (box.Kind != TBoxKind::Container) return nullptr;
  if (box.ChildrenInline) return box.Lines.empty() ? nullptr : &box.Lines.front();
  for (const auto& child : box.Children) {
    if (child->IsFloat() || child->IsOutOfFlow() || child->Kind == TBoxKind::Marker) continue;
    if (const TLineBox* line = FirstLine(*child)) return line;
  }
  return nullptr;
}

// Must run after the item's content is laid out, as it reads the lines and the content box.
// Without any line, the marker stands as if a line of its own font began at the content top.
void TFormatter::PlaceMarker(TBox& item) {
  if (item.Children.empty() || item.Children.front()->Kind != TBoxKind::Marker) return;
  TBox& marker = *item.Children.front();
  TFontId font = 0;
  TFontMetrics metrics = MetricsOf(*marker.Style, &font);
  const TLineBox* line = FirstLine(item);
  TRect content = item.ContentBox();
  float baseline = line ? line->Baseline : content.Y + metrics.Ascent;
  // Cleared first, so that placing the marker again adds no second text and an image marker keeps
  // none.
  marker.Lines.clear();
  std::optional<TImageSize> image = marker.Image.empty() ? std::nullopt : FImages.SizeOf(marker.Image);
  if (image && image->Width && image->Height) {  // a failed image leaves the text marker
    float w = *image->Width, h = *image->Height;
    // The image stands on the baseline, one average character width away from the content: with
    // the content at 40, an image 10 wide and a character width of 6, it starts at 24. Text
    // markers get no added gap.
    marker.Frame = {content.X - w - metrics.AverageCharWidth, baseline - h, w, h};
    return;
  }
  float width = FMeasure.Advance(font, marker.Text);
  marker.Frame = {content.X - width, baseline - metrics.Ascent, width, metrics.Ascent + metrics.Descent};
  TLineBox box{marker.Frame, baseline, {}};
  box.Texts.push_back({&marker, marker.Text, {}, 0, font, marker.Frame.X, baseline, width, metrics.Ascent, metrics.Descent});
  marker.Lines.push_back(std::move(box));
}

// These caches and queues hold results by box from an earlier layout, so they are emptied first.
// Positioned boxes follow the flow, which queues them. Relative offsets come last because they
// shift a box without affecting where others are laid out.
void TFormatter::LayoutRoot(TBox& root) {
  FPositioned.clear();
  FQueued.clear();
  FCollapsed.clear();
  FIntrinsic.clear();
  TFlowCursor cursor;
  TFloats floats;
  LayoutFlowBlock(root, {0, FViewportWidth, FViewportHeight, 0}, cursor, floats);
  LayoutPositioned();
  ApplyRelativeOffsets(root);
}

}  // namespace layout
