/*
 * Answers layout's questions about a box from its kind, element, computed style and ancestors, and
 * derives its inner rectangles from the frame that layout has stored. The tests build on one
 * another: the float and formatting context tests both rely on the out-of-flow test. Nothing is
 * cached, so a changed style or parent shows in the next call. InheritedStyle supplies the style
 * for boxes that have no computed style of their own.
 */
#include "runtime/layout/Box.h"

#include <algorithm>

#include "runtime/dom/Node.h"

namespace layout {

size_t SourceOffset(std::span<const TSourceRun> runs, size_t index) {
  // The runs must be sorted by Index. With runs {0, 0} and {5, 9}, index 7 steps back to the
  // second run and gives 9 + (7 - 5) = 11.
  auto after = std::upper_bound(runs.begin(), runs.end(), index, [](size_t i, const TSourceRun& run) { return i < run.Index; });
  if (after == runs.begin()) return index;
  --after;
  return after->Offset + (index - after->Index);
}

// Absolute and fixed positioning win over float, so such a box is no float whatever its style's
// Float says.
bool TBox::IsFloat() const {
  return Style->Float != style::TFloat::None && !IsOutOfFlow() && Kind != TBoxKind::Text && Element;
}

bool TBox::IsOutOfFlow() const {
  return (Style->Position == style::TPosition::Absolute || Style->Position == style::TPosition::Fixed) &&
         Kind != TBoxKind::Text && Kind != TBoxKind::Marker && Element;
}

bool TBox::IsFixed() const { return IsOutOfFlow() && Style->Position == style::TPosition::Fixed; }

bool TBox::IsPositioned() const { return Style->Position != style::TPosition::Static && Element; }

const TBox* TBox::ClipContainer() const {
  if (IsFixed()) return nullptr;
  const TBox* containing = Parent;
  // The walk ends at null when no ancestor is positioned.
  if (IsOutOfFlow())
    while (containing && !containing->IsPositioned()) containing = containing->Parent;
  return containing;
}

bool TBox::InStackingTree() const { return Element && Kind != TBoxKind::Text && (IsPositioned() || Style->Opacity < 1); }

bool TBox::IsScrollContainer() const {
  using style::TOverflow;
  auto scrolls = [](TOverflow o) { return o == TOverflow::Auto || o == TOverflow::Scroll || o == TOverflow::Hidden; };
  if (Kind != TBoxKind::Container || !(scrolls(Style->OverflowX) || scrolls(Style->OverflowY))) return false;
  // The root's overflow, or body's where the root's is visible, belongs to the viewport.
  if (!Parent) return false;
  // Holds only for a child of the root, which alone has no parent. If the root's overflow is not
  // visible on either axis, body keeps its own scrolling.
  bool rootVisible = !Parent->Parent && Parent->Style->OverflowX == TOverflow::Visible &&
                     Parent->Style->OverflowY == TOverflow::Visible;
  return !(rootVisible && Element && Element->IsHtml(L"body"));
}

bool TBox::EstablishesBlockFormattingContext() const {
  using style::TDisplay;
  if (Kind != TBoxKind::Container) return false;
  if (!Parent || InlineLevel || IsFloat() || IsOutOfFlow() || IsScrollContainer()) return true;
  if (Style->OverflowX == style::TOverflow::Clip) return false;
  switch (Style->Display) {
    case TDisplay::FlowRoot: case TDisplay::Table: case TDisplay::InlineTable: case TDisplay::TableCell:
    case TDisplay::TableCaption: case TDisplay::Flex: case TDisplay::InlineFlex:
      return true;
    default:
      return Parent->Element && (Parent->Style->Display == TDisplay::Flex || Parent->Style->Display == TDisplay::InlineFlex);
  }
}

TRect TBox::PaddingBox() const {
  // A frame at X 10 and 100 wide with borders of 2 gives X 12 and width 96.
  return {Frame.X + Border.Left, Frame.Y + Border.Top, Frame.Width - Border.Horizontal(), Frame.Height - Border.Vertical()};
}

TRect TBox::ContentBox() const {
  TRect p = PaddingBox();
  return {p.X + Padding.Left, p.Y + Padding.Top, p.Width - Padding.Horizontal(), p.Height - Padding.Vertical()};
}

TBox& TBox::Append(std::unique_ptr<TBox> child) {
  // Only the link is made here; any anonymous wrapping is up to the caller. The returned reference
  // survives later growth of Children, which moves the pointers and not the boxes.
  child->Parent = this;
  Children.push_back(std::move(child));
  return *Children.back();
}

style::TComputedStyle InheritedStyle(const style::TComputedStyle& parent) {
  // What is not copied, such as Display, Float and Position, keeps its default. A newly supported
  // inherited property has to be copied here too, or anonymous boxes lose it.
  style::TComputedStyle s;
  s.Visibility = parent.Visibility;
  s.Cursor = parent.Cursor;
  s.Color = parent.Color;
  s.FontFamily = parent.FontFamily;
  s.FontSize = parent.FontSize;
  s.FontWeight = parent.FontWeight;
  s.FontStyle = parent.FontStyle;
  s.SmallCaps = parent.SmallCaps;
  s.LineHeight = parent.LineHeight;
  s.TextAlign = parent.TextAlign;
  s.TextIndent = parent.TextIndent;
  s.TextTransform = parent.TextTransform;
  s.LetterSpacing = parent.LetterSpacing;
  s.WordSpacing = parent.WordSpacing;
  s.WhiteSpace = parent.WhiteSpace;
  s.WordBreak = parent.WordBreak;
  s.OverflowWrap = parent.OverflowWrap;
  s.Direction = parent.Direction;
  s.ListStyleType = parent.ListStyleType;
  s.ListStylePosition = parent.ListStylePosition;
  s.ListStyleImage = parent.ListStyleImage;
  s.BorderCollapse = parent.BorderCollapse;
  s.BorderSpacingX = parent.BorderSpacingX;
  s.BorderSpacingY = parent.BorderSpacingY;
  s.CaptionSide = parent.CaptionSide;
  s.EmptyCellsHidden = parent.EmptyCellsHidden;
  s.Zoom = parent.Zoom;
  return s;
}

TFontRequest FontOf(const style::TComputedStyle& style) {
  return {style.FontFamily, style.FontSize, style.FontWeight, style.FontStyle != style::TFontStyle::Normal};
}

}  // namespace layout
