// Flex layout (CSS Flexible Box Layout 1, section 9): items in order, broken into lines when
// the container wraps, their main sizes grown or shrunk from their flex basis by the free
// space within their min, max and automatic minimum sizes, placed by justify-content and auto
// margins, and aligned or stretched across each line by align-items / align-self. Gaps
// between items and lines.
#include <algorithm>
#include <numeric>

#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

using style::TAlign;

bool IsRow(const style::TComputedStyle& s) {
  return s.FlexDirection == style::TFlexDirection::Row || s.FlexDirection == style::TFlexDirection::RowReverse;
}

bool IsReversed(const style::TComputedStyle& s) {
  return s.FlexDirection == style::TFlexDirection::RowReverse || s.FlexDirection == style::TFlexDirection::ColumnReverse;
}

float Gap(const style::TLength& gap, float reference) { return gap.IsFixed() ? std::max(0.f, Clamp(gap.Resolve(reference))) : 0; }

TAlign AlignOf(const TBox& item, const style::TComputedStyle& container) {
  TAlign align = item.Style->AlignSelf == TAlign::Auto ? container.AlignItems : item.Style->AlignSelf;
  return align == TAlign::Normal ? TAlign::Stretch : align;
}

std::vector<TBox*> FlexItemsOf(TBox& container) {
  std::vector<TBox*> items;
  for (auto& child : container.Children)
    if (!child->IsOutOfFlow() && child->Kind != TBoxKind::Marker && child->Kind != TBoxKind::Text) items.push_back(child.get());
  std::stable_sort(items.begin(), items.end(), [](TBox* a, TBox* b) { return a->Style->Order < b->Style->Order; });
  return items;
}

struct TFlexItem {
  TBox* Box;
  float Base = 0, Min = 0, Max = 1e30f;  // border-box sizes along the main axis
  float Size = 0;                        // the main size it gets
  float Margins = 0;                     // along the main axis
  float Edges = 0;                       // its border and padding along the main axis
  bool Frozen = false;
  int Pulled = 0;  // +1 when its min size stopped it, -1 when its max size did
};

// Grows or shrinks one line's items from their flex base sizes to fill the room (section 9.7):
// shrinking is weighted by the inner base size, and an item that a min or max size stops is
// frozen there while the others share the space again.
void ResolveFlexibleLengths(std::vector<TFlexItem>::iterator first, std::vector<TFlexItem>::iterator last, float room) {
  float hypothetical = 0;
  for (auto it = first; it != last; ++it) hypothetical += it->Size + it->Margins;
  bool growing = hypothetical < room;
  auto factor = [&](const TFlexItem& item) {
    const style::TComputedStyle& s = *item.Box->Style;
    return growing ? s.FlexGrow : s.FlexShrink * std::max(0.f, item.Base - item.Edges);
  };
  for (auto it = first; it != last; ++it) {
    const style::TComputedStyle& s = *it->Box->Style;
    it->Frozen = (growing ? s.FlexGrow : s.FlexShrink) == 0 || (growing && it->Base > it->Size) ||
                 (!growing && it->Base < it->Size);
  }
  auto freeSpace = [&] {
    float free = room;
    for (auto it = first; it != last; ++it) free -= (it->Frozen ? it->Size : it->Base) + it->Margins;
    return free;
  };
  const float initialFree = freeSpace();
  for (;;) {
    float factors = 0, flexFactors = 0;
    for (auto it = first; it != last; ++it)
      if (!it->Frozen) {
        factors += factor(*it);
        flexFactors += growing ? it->Box->Style->FlexGrow : it->Box->Style->FlexShrink;
      }
    bool open = std::any_of(first, last, [](const TFlexItem& item) { return !item.Frozen; });
    if (!open) break;
    float free = freeSpace();
    // Factors that sum below one hand out only that part of the space.
    if (flexFactors < 1 && std::abs(initialFree * flexFactors) < std::abs(free)) free = initialFree * flexFactors;
    // Each open item's share, then its limits; which way they pulled is kept, so that
    // freezing does not compare differently rounded shares.
    float violation = 0;
    for (auto it = first; it != last; ++it) {
      if (it->Frozen) continue;
      float target = it->Base + (factors > 0 ? free * factor(*it) / factors : 0);
      float max = std::max(it->Min, it->Max);
      it->Pulled = target < it->Min ? 1 : target > max ? -1 : 0;
      it->Size = it->Pulled > 0 ? it->Min : it->Pulled < 0 ? max : target;
      if (it->Pulled) violation += it->Size - target;
    }
    // Freeze the items the limits stopped (all of them when nothing was stopped), and share again.
    int way = violation > 0 ? 1 : violation < 0 ? -1 : 0;
    for (auto it = first; it != last; ++it)
      if (!it->Frozen && (way == 0 || it->Pulled == way)) it->Frozen = true;
  }
}

}  // namespace

bool IsFlexContainer(const TBox& box) {
  return box.Kind == TBoxKind::Container && box.Element &&
         (box.Style->Display == style::TDisplay::Flex || box.Style->Display == style::TDisplay::InlineFlex);
}

TIntrinsic TFormatter::FlexIntrinsic(TBox& container) {
  const style::TComputedStyle& s = *container.Style;
  TIntrinsic result;
  float gap = Gap(s.ColumnGap, 0);
  bool first = true;
  for (TBox* item : FlexItemsOf(container)) {
    TIntrinsic w = Intrinsic(*item);
    float margins = Clamp(item->Style->MarginLeft.Px) + Clamp(item->Style->MarginRight.Px);
    if (IsRow(s)) {
      result.Max += w.Max + margins + (first ? 0 : gap);
      result.Min = s.FlexWrap == style::TFlexWrap::Nowrap ? result.Min + w.Min + margins + (first ? 0 : gap)
                                                          : std::max(result.Min, w.Min + margins);
    } else {
      result.Max = std::max(result.Max, w.Max + margins);
      result.Min = std::max(result.Min, w.Min + margins);
    }
    first = false;
  }
  float edges = container.Border.Horizontal() + container.Padding.Horizontal();
  return {result.Min + edges, std::max(result.Min, result.Max) + edges, result.Min + edges};
}

void TFormatter::LayoutFlexContent(TBox& container, const TContaining& content, TFlowCursor& cursor) {
  const style::TComputedStyle& s = *container.Style;
  bool row = IsRow(s);
  for (auto& child : container.Children)
    if (child->IsOutOfFlow()) QueuePositioned(*child, content.X, content.Y);
  std::vector<TBox*> boxes = FlexItemsOf(container);
  std::optional<float> mainRoom = row ? std::optional<float>(content.Width) : content.Height;
  float mainGap = Gap(row ? s.ColumnGap : s.RowGap, row ? content.Width : content.Height.value_or(0));
  float crossGap = Gap(row ? s.RowGap : s.ColumnGap, row ? content.Height.value_or(0) : content.Width);

  // Flex base sizes and the sizes each item may take.
  std::vector<TFlexItem> items;
  for (TBox* box : boxes) {
    ResolveEdges(*box, content.Width);
    TFlexItem item{box};
    const style::TComputedStyle& is = *box->Style;
    float edges = row ? box->Border.Horizontal() + box->Padding.Horizontal() : box->Border.Vertical() + box->Padding.Vertical();
    bool borderBox = is.BoxSizing == style::TBoxSizing::BorderBox;
    auto size = [&](const style::TLength& l, float reference) -> std::optional<float> {
      if (!l.IsFixed() || (l.Percent != 0 && reference < 0)) return {};
      float v = Clamp(l.Resolve(reference));
      return borderBox ? std::max(v, edges) : std::max(v, 0.f) + edges;
    };
    float reference = mainRoom.value_or(-1);
    const style::TLength& mainSize = row ? is.Width : is.Height;
    std::optional<float> specified = size(mainSize, reference);
    std::optional<float> basis = is.FlexBasis.IsAuto() ? specified : size(is.FlexBasis, reference);
    float contentSize = 0;  // the min-content width of a row's item, the content height of a column's
    float crossWidth = row ? 0 : content.Width - box->Margin.Horizontal();
    if (row) {
      TIntrinsic widths = Intrinsic(*box);
      item.Base = basis.value_or(widths.Max);
      contentSize = widths.ContentMin;
    } else {
      // A column's items are as wide as the line (or their content), and as tall as their content.
      float horizontal = box->Border.Horizontal() + box->Padding.Horizontal();
      if (is.Width.IsFixed()) {
        float w = Clamp(is.Width.Resolve(content.Width));
        crossWidth = borderBox ? std::max(w, horizontal) : std::max(w, 0.f) + horizontal;
      } else if (AlignOf(*box, s) != TAlign::Stretch) {
        crossWidth = ShrinkToFit(*box, crossWidth);
      }
      LayoutRootOfContext(*box, 0, 0, std::max(0.f, crossWidth), content.Height);
      item.Base = basis.value_or(box->Frame.Height);
      contentSize = box->Frame.Height;
    }
    if (auto max = size(row ? is.MaxWidth : is.MaxHeight, reference)) item.Max = *max;
    // min-width/min-height auto: no smaller than its content (within its max), or than its own
    // definite size where that is smaller; a scroll container may shrink to its edges.
    if (auto min = size(row ? is.MinWidth : is.MinHeight, reference))
      item.Min = *min;
    else
      item.Min = box->IsScrollContainer() ? edges : std::min({specified.value_or(item.Max), contentSize, item.Max});
    item.Edges = edges;
    item.Margins = row ? box->Margin.Horizontal() : box->Margin.Vertical();
    item.Size = std::clamp(item.Base, item.Min, std::max(item.Min, item.Max));
    items.push_back(item);
  }

  // Lines: all in one unless the container wraps and a definite main size runs out.
  std::vector<std::pair<size_t, size_t>> lines;
  size_t start = 0;
  float used = 0;
  for (size_t i = 0; i < items.size(); ++i) {
    float outer = items[i].Size + items[i].Margins;
    bool wraps = s.FlexWrap != style::TFlexWrap::Nowrap && mainRoom;
    if (wraps && i > start && used + mainGap + outer > *mainRoom + 0.01f) {
      lines.emplace_back(start, i);
      start = i;
      used = 0;
    }
    used += (i > start ? mainGap : 0) + outer;
  }
  if (start < items.size()) lines.emplace_back(start, items.size());

  float crossPosition = row ? content.Y : content.X;
  float mainStart = row ? content.X : content.Y;
  float mainEnd = 0;
  for (auto [first, last] : lines) {
    if (mainRoom)
      ResolveFlexibleLengths(items.begin() + static_cast<std::ptrdiff_t>(first), items.begin() + static_cast<std::ptrdiff_t>(last),
                             *mainRoom - mainGap * static_cast<float>(last - first - 1));

    // Sizes across: each item laid out at its main size; the line as tall (or wide) as its largest.
    float lineCross = 0;
    for (size_t i = first; i < last; ++i) {
      TBox& box = *items[i].Box;
      if (row) {
        LayoutRootOfContext(box, 0, 0, items[i].Size, content.Height);
        lineCross = std::max(lineCross, box.Frame.Height + box.Margin.Vertical());
      } else {
        if (items[i].Size != box.Frame.Height)
          LayoutRootOfContext(box, 0, 0, box.Frame.Width, content.Height,
                              std::max(0.f, items[i].Size - box.Border.Vertical() - box.Padding.Vertical()));
        lineCross = std::max(lineCross, box.Frame.Width + box.Margin.Horizontal());
      }
    }
    if (lines.size() == 1) {
      if (row && content.Height) lineCross = *content.Height;
      if (!row) lineCross = content.Width;
    }

    // Along the main axis: auto margins take the free space first, then justify-content.
    float sizes = mainGap * static_cast<float>(last - first - 1);
    int autoMargins = 0;
    for (size_t i = first; i < last; ++i) {
      const style::TComputedStyle& is = *items[i].Box->Style;
      sizes += items[i].Size + items[i].Margins;
      autoMargins += row ? is.MarginLeft.IsAuto() + is.MarginRight.IsAuto() : is.MarginTop.IsAuto() + is.MarginBottom.IsAuto();
    }
    float remaining = mainRoom ? *mainRoom - sizes : 0;
    float perMargin = autoMargins > 0 && remaining > 0 ? remaining / static_cast<float>(autoMargins) : 0;
    if (perMargin > 0) remaining = 0;
    float count = static_cast<float>(last - first);
    float offset = 0, between = 0;
    switch (s.JustifyContent) {
      case TAlign::FlexEnd: case TAlign::End: offset = remaining; break;
      case TAlign::Center: offset = remaining / 2; break;
      case TAlign::SpaceBetween: between = count > 1 && remaining > 0 ? remaining / (count - 1) : 0; break;
      case TAlign::SpaceAround: offset = remaining > 0 ? remaining / count / 2 : 0; between = offset * 2; break;
      case TAlign::SpaceEvenly: offset = between = remaining > 0 ? remaining / (count + 1) : 0; break;
      default: break;
    }
    float main = offset;
    float mainSpan = mainRoom.value_or(sizes);
    for (size_t i = first; i < last; ++i) {
      TBox& box = *items[i].Box;
      const style::TComputedStyle& is = *box.Style;
      float before = row ? box.Margin.Left + (is.MarginLeft.IsAuto() ? perMargin : 0)
                         : box.Margin.Top + (is.MarginTop.IsAuto() ? perMargin : 0);
      float after = row ? box.Margin.Right + (is.MarginRight.IsAuto() ? perMargin : 0)
                        : box.Margin.Bottom + (is.MarginBottom.IsAuto() ? perMargin : 0);
      float position = main + before;
      main += before + items[i].Size + after + mainGap + between;
      if (IsReversed(s)) position = mainSpan - position - items[i].Size;

      // Across the line: stretch an item of auto size, or align it.
      TAlign align = AlignOf(box, s);
      float crossMargins = row ? box.Margin.Vertical() : box.Margin.Horizontal();
      float crossSize = row ? box.Frame.Height : box.Frame.Width;
      bool autoCross = row ? is.Height.IsAuto() : is.Width.IsAuto();
      if (align == TAlign::Stretch && autoCross && crossSize + crossMargins < lineCross) {
        float stretched = lineCross - crossMargins;
        if (row)
          LayoutRootOfContext(box, 0, 0, items[i].Size, content.Height,
                              ClampHeight(box, stretched - box.Border.Vertical() - box.Padding.Vertical(), content.Height));
        crossSize = row ? box.Frame.Height : box.Frame.Width;
      }
      float slack = lineCross - crossSize - crossMargins;
      float cross = align == TAlign::Center                                  ? slack / 2
                    : align == TAlign::FlexEnd || align == TAlign::End        ? slack
                                                                               : 0;
      cross += row ? box.Margin.Top : box.Margin.Left;
      float x = row ? mainStart + position : crossPosition + cross;
      float y = row ? crossPosition + cross : mainStart + position;
      MoveBox(box, x - box.Frame.X, y - box.Frame.Y);
    }
    mainEnd = std::max(mainEnd, main - mainGap - between);
    crossPosition += lineCross + crossGap;
  }
  float crossEnd = crossPosition - (lines.empty() ? 0 : crossGap);
  cursor.Y = row ? crossEnd : content.Y + (content.Height ? *content.Height : std::max(0.f, mainEnd));
}

}  // namespace layout
