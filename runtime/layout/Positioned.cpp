// Positioning (CSS 2.1 sections 9.3, 10.3.7 and 10.6.4): absolutely and fixed positioned boxes
// laid out once the flow has sized their containing blocks, from their static position where
// their offsets are auto; relative (and sticky, treated as relative) offsets applied last.
#include <algorithm>

#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

// The padding box an out-of-flow box is positioned in.
TRect ContainingBlockOf(const TBox& box, float viewportWidth, float viewportHeight) {
  if (box.Style->Position == style::TPosition::Absolute)
    for (const TBox* a = box.Parent; a; a = a->Parent) {
      if (!a->IsPositioned()) continue;
      if (a->Kind != TBoxKind::Inline) return a->PaddingBox();
      if (a->Fragments.empty()) break;
      TRect r = a->Fragments.front().BorderBox;
      return {r.X + a->Border.Left, r.Y + a->Border.Top, std::max(0.f, r.Width - a->Border.Horizontal()),
              std::max(0.f, r.Height - a->Border.Vertical())};
    }
  return {0, 0, viewportWidth, viewportHeight};
}

std::optional<float> Offset(const style::TLength& length, float reference) {
  if (!length.IsFixed()) return {};
  return Clamp(length.Resolve(reference));
}

}  // namespace

void TFormatter::QueuePositioned(TBox& box, float staticX, float staticY) {
  // The static position waits in the frame, so that it moves with whatever holds the box.
  box.Frame = {staticX, staticY, 0, 0};
  if (FQueued.insert(&box).second) FPositioned.push_back(&box);
}

void TFormatter::LayoutPositioned() {
  // Laying one out may queue those inside it: they come later in the list.
  for (size_t i = 0; i < FPositioned.size(); ++i) {
    TBox& box = *FPositioned[i];
    const style::TComputedStyle& s = *box.Style;
    TRect cb = ContainingBlockOf(box, FViewportWidth, FViewportHeight);
    float staticX = box.Frame.X, staticY = box.Frame.Y;
    ResolveEdges(box, cb.Width);
    float edgesX = box.Border.Horizontal() + box.Padding.Horizontal();
    float edgesY = box.Border.Vertical() + box.Padding.Vertical();

    // Horizontal: section 10.3.7, left to right.
    std::optional<float> left = Offset(s.Left, cb.Width), right = Offset(s.Right, cb.Width);
    if (!left && !right) left = staticX - cb.X;
    float marginsX = box.Margin.Left + box.Margin.Right;
    float borderWidth;
    if (box.Kind == TBoxKind::Replaced) {
      box.Frame = {};
      SizeReplaced(box, {cb.X, cb.Width, cb.Height});
      borderWidth = box.Frame.Width;
    } else if (s.Width.IsFixed()) {
      float w = Clamp(s.Width.Resolve(cb.Width));
      borderWidth = s.BoxSizing == style::TBoxSizing::BorderBox ? std::max(w, edgesX) : std::max(w, 0.f) + edgesX;
    } else if (left && right) {
      borderWidth = std::max(edgesX, cb.Width - *left - *right - marginsX);
    } else {
      float available = cb.Width - left.value_or(0) - right.value_or(0) - marginsX;
      borderWidth = ShrinkToFit(box, std::max(0.f, available));
    }
    if (left && right && (s.Width.IsFixed() || box.Kind == TBoxKind::Replaced)) {
      float rest = cb.Width - *left - *right - borderWidth - marginsX;
      if (s.MarginLeft.IsAuto() && s.MarginRight.IsAuto() && rest >= 0)
        box.Margin.Left += rest / 2;
      else if (s.MarginLeft.IsAuto())
        box.Margin.Left += rest;
    }
    if (!left) left = cb.Width - *right - box.Margin.Right - borderWidth - box.Margin.Left;
    float x = cb.X + *left + box.Margin.Left;

    // Vertical: section 10.6.4.
    std::optional<float> top = Offset(s.Top, cb.Height), bottom = Offset(s.Bottom, cb.Height);
    if (!top && !bottom) top = staticY - cb.Y;
    std::optional<float> stretched;
    if (top && bottom && !s.Height.IsFixed() && box.Kind != TBoxKind::Replaced)
      stretched = ClampHeight(box, cb.Height - *top - *bottom - box.Margin.Top - box.Margin.Bottom - edgesY, cb.Height);
    LayoutRootOfContext(box, x, cb.Y + top.value_or(0) + box.Margin.Top, borderWidth, cb.Height, stretched);
    if (top && bottom && s.Height.IsFixed()) {
      float rest = cb.Height - *top - *bottom - box.Frame.Height - box.Margin.Top - box.Margin.Bottom;
      if (s.MarginTop.IsAuto() && s.MarginBottom.IsAuto())
        MoveBox(box, 0, rest / 2);
      else if (s.MarginTop.IsAuto())
        MoveBox(box, 0, rest);
    }
    if (!top) MoveBox(box, 0, cb.Bottom() - *bottom - box.Margin.Bottom - box.Frame.Bottom());
  }
}

void TFormatter::ApplyRelativeOffsets(TBox& box) {
  if (box.Kind == TBoxKind::Text) return;  // moved with what holds it, and holds nothing
  // Sticky boxes are positioned but stay in their place until scrolling moves them, which is
  // paint's concern; only relative boxes are offset here.
  const style::TComputedStyle& s = *box.Style;
  if (s.Position == style::TPosition::Relative && box.Element) {
    TBox* container = box.Parent;
    while (container && container->Kind == TBoxKind::Inline) container = container->Parent;
    TRect cb = container ? container->ContentBox() : TRect{0, 0, FViewportWidth, FViewportHeight};
    std::optional<float> left = Offset(s.Left, cb.Width), right = Offset(s.Right, cb.Width);
    std::optional<float> top = Offset(s.Top, cb.Height), bottom = Offset(s.Bottom, cb.Height);
    float dx = left ? *left : right ? -*right : 0;
    float dy = top ? *top : bottom ? -*bottom : 0;
    MoveBox(box, dx, dy, true);
    if (box.Kind == TBoxKind::Inline && container && (dx != 0 || dy != 0)) {
      // The inline box's text lies on its container's lines.
      for (TLineBox& line : container->Lines)
        for (TTextFragment& text : line.Texts)
          for (const TBox* b = text.Box; b && b != container; b = b->Parent)
            if (b == &box) {
              text.X += dx;
              text.Baseline += dy;
              break;
            }
    }
  }
  for (auto& child : box.Children) ApplyRelativeOffsets(*child);
}

}  // namespace layout
