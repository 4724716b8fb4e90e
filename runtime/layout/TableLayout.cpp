// Tables (CSS 2.1 chapter 17, as browsers lay them out): rows and cells gathered into a grid,
// as if the anonymous rows were there where the page leaves them out; column widths shared
// out from the cells' and col elements' constraints (auto layout) or from the col elements
// and first row (fixed layout); rows as tall as their cells, baseline-aligned cells on one
// baseline, spans and a taller table growing the rows without heights of their own;
// border-spacing or collapsed borders; captions above or below, outside the table's border.
#include <algorithm>
#include <cwchar>

#include "runtime/dom/Node.h"
#include "runtime/layout/Formatter.h"

namespace layout {

namespace {

using style::TDisplay;

constexpr int kMaxSpan = 1000;  // as browsers cap colspan
// The max-content width of a table whose percentages leave no room for its other columns: as wide as it may be.
constexpr float kTableMaxWidth = 1000000;

bool IsRowGroup(const TBox& box) {
  TDisplay d = box.Style->Display;
  return box.Element && (d == TDisplay::TableRowGroup || d == TDisplay::TableHeaderGroup || d == TDisplay::TableFooterGroup);
}
bool IsRow(const TBox& box) { return box.Element && box.Style->Display == TDisplay::TableRow; }
bool IsCaption(const TBox& box) { return box.Element && box.Style->Display == TDisplay::TableCaption; }
bool IsColumn(const TBox& box) {
  return box.Element && (box.Style->Display == TDisplay::TableColumn || box.Style->Display == TDisplay::TableColumnGroup);
}

int Span(const TBox& cell, const wchar_t* name, int largest) {
  const std::wstring* value = cell.Element ? cell.Element->Attribute(name) : nullptr;
  int span = value ? std::wcstol(value->c_str(), nullptr, 10) : 1;
  return std::clamp(span, 1, largest);
}

// Cells aligned by anything but top, middle or bottom sit on their row's baseline.
bool AlignsByBaseline(const TBox& cell) {
  using TV = style::TVerticalAlign::TKind;
  TV align = cell.Style->VerticalAlign.Kind;
  return align != TV::Top && align != TV::Middle && align != TV::Bottom;
}

// The baseline of a box's first in-flow line, looking into its in-flow block children.
std::optional<float> FirstBaseline(const TBox& box) {
  if (!box.Lines.empty()) return box.Lines.front().Baseline;
  for (const auto& child : box.Children) {
    if (child->IsOutOfFlow() || child->IsFloat() || child->Kind != TBoxKind::Container) continue;
    if (std::optional<float> baseline = FirstBaseline(*child)) return baseline;
  }
  return std::nullopt;
}

// A cell's own height (border box) is a minimum: the row grows to it, and to taller content.
// In quirks mode it is the border box's height whatever the box-sizing.
float CellHeight(const TBox& cell, bool quirks) {
  const style::TLength& h = cell.Style->Height;
  if (!h.IsFixed() || h.Percent != 0) return 0;
  float edges = cell.Border.Vertical() + cell.Padding.Vertical();
  bool borderBox = quirks || cell.Style->BoxSizing == style::TBoxSizing::BorderBox;
  return borderBox ? std::max(h.Px, edges) : std::max(h.Px, 0.f) + edges;
}

}  // namespace

bool IsTable(const TBox& box) {
  return box.Kind == TBoxKind::Container && (box.Style->Display == TDisplay::Table || box.Style->Display == TDisplay::InlineTable);
}

TTableGrid TFormatter::GridOf(TBox& table) {
  TTableGrid grid;
  // Rows in order: those of a header group first, of a footer group last, as browsers show
  // them. Cells met outside any row, one after another, share an anonymous row.
  std::vector<TTableRow> header, body, footer;
  auto add = [](std::vector<TTableRow>& rows, TBox& box, bool& open) {
    if (IsRow(box)) {
      rows.push_back({&box, {}});
      for (auto& cell : box.Children)
        if (!cell->IsOutOfFlow() && cell->Kind != TBoxKind::Text) rows.back().Cells.push_back(cell.get());
      open = false;
      return;
    }
    if (!open) rows.push_back({});
    rows.back().Cells.push_back(&box);
    open = true;
  };
  bool openInBody = false;
  for (auto& child : table.Children) {
    TBox& c = *child;
    if (c.IsOutOfFlow() || c.Kind == TBoxKind::Text) continue;
    if (IsCaption(c)) {
      grid.Captions.push_back(&c);
    } else if (IsColumn(c)) {
      grid.Others.push_back(&c);
    } else if (IsRowGroup(c)) {
      grid.Groups.push_back(&c);
      auto& into = c.Style->Display == TDisplay::TableHeaderGroup ? header
                   : c.Style->Display == TDisplay::TableFooterGroup ? footer : body;
      bool open = false;
      for (auto& row : c.Children)
        if (!row->IsOutOfFlow() && row->Kind != TBoxKind::Text) add(into, *row, open);
      openInBody = false;
    } else {
      add(body, c, openInBody);
    }
  }
  for (auto* rows : {&header, &body, &footer})
    for (TTableRow& row : *rows) grid.Rows.push_back(std::move(row));

  // Cells into slots, rowspans holding theirs in the rows below.
  std::vector<std::vector<bool>> taken;
  for (size_t r = 0; r < grid.Rows.size(); ++r) {
    const std::vector<TBox*>& cells = grid.Rows[r].Cells;
    if (taken.size() <= r) taken.resize(r + 1);
    size_t column = 0;
    for (TBox* cell : cells) {
      while (column < taken[r].size() && taken[r][column]) ++column;
      int colspan = Span(*cell, L"colspan", kMaxSpan);
      int rowspan = Span(*cell, L"rowspan", static_cast<int>(grid.Rows.size() - r));
      for (size_t rr = r; rr < r + rowspan; ++rr) {
        if (taken.size() <= rr) taken.resize(rr + 1);
        if (taken[rr].size() < column + colspan) taken[rr].resize(column + colspan, false);
        for (size_t cc = column; cc < column + colspan; ++cc) taken[rr][cc] = true;
        if (grid.Slots.size() <= rr) grid.Slots.resize(rr + 1);
        if (grid.Slots[rr].size() < column + colspan) grid.Slots[rr].resize(column + colspan, -1);
        for (size_t cc = column; cc < column + colspan; ++cc) grid.Slots[rr][cc] = static_cast<int>(grid.Cells.size());
      }
      grid.Cells.push_back({cell, r, column, static_cast<size_t>(colspan), static_cast<size_t>(rowspan)});
      column += colspan;
      grid.Columns = std::max(grid.Columns, column);
    }
  }
  return grid;
}

void TFormatter::CollapseBorders(TBox& table) {
  if (FCollapsed.count(&table)) return;
  FCollapsed[&table] = {};
  TTableGrid grid = GridOf(table);
  auto width = [](const style::TBorderSide& side) {
    return side.Style == style::TBorderStyle::Hidden ? -1.f : std::clamp(side.Width, 0.f, 33554428.f);
  };
  // Where borders meet, the wider one is drawn, half on each side of the grid line; hidden wins.
  auto meet = [](float a, float b) { return a < 0 || b < 0 ? 0.f : std::max(a, b); };
  const style::TComputedStyle& ts = *table.Style;
  auto at = [&](size_t row, size_t column) -> const style::TComputedStyle* {
    if (row >= grid.Slots.size() || column >= grid.Slots[row].size() || grid.Slots[row][column] < 0) return nullptr;
    return grid.Cells[grid.Slots[row][column]].Box->Style;
  };
  TEdges outer{width(ts.BorderTop), width(ts.BorderRight), width(ts.BorderBottom), width(ts.BorderLeft)};
  TEdges tableEdges = {std::max(0.f, outer.Top), std::max(0.f, outer.Right), std::max(0.f, outer.Bottom), std::max(0.f, outer.Left)};
  for (const TTableCell& cell : grid.Cells) {
    const style::TComputedStyle& cs = *cell.Box->Style;
    size_t lastRow = cell.Row + cell.RowSpan, lastColumn = cell.Column + cell.ColumnSpan;
    // A spanning cell's edge takes the widest of the borders met along it.
    auto along = [&](float own, style::TBorderSide style::TComputedStyle::*side, bool rows, size_t at0, size_t first,
                     size_t last, bool outside, float outerWidth) {
      if (outside) return meet(own, outerWidth);
      float widest = 0;
      for (size_t i = first; i < last; ++i) {
        const style::TComputedStyle* other = rows ? at(i, at0) : at(at0, i);
        widest = std::max(widest, meet(own, other ? width(other->*side) : 0));
      }
      return widest;
    };
    using S = style::TComputedStyle;
    TEdges e;
    e.Left = along(width(cs.BorderLeft), &S::BorderRight, true, cell.Column - 1, cell.Row, lastRow, cell.Column == 0, outer.Left);
    e.Right = along(width(cs.BorderRight), &S::BorderLeft, true, lastColumn, cell.Row, lastRow, lastColumn >= grid.Columns, outer.Right);
    e.Top = along(width(cs.BorderTop), &S::BorderBottom, false, cell.Row - 1, cell.Column, lastColumn, cell.Row == 0, outer.Top);
    e.Bottom = along(width(cs.BorderBottom), &S::BorderTop, false, lastRow, cell.Column, lastColumn, lastRow >= grid.Rows.size(), outer.Bottom);
    if (cell.Column == 0) tableEdges.Left = std::max(tableEdges.Left, e.Left);
    if (lastColumn >= grid.Columns) tableEdges.Right = std::max(tableEdges.Right, e.Right);
    if (cell.Row == 0) tableEdges.Top = std::max(tableEdges.Top, e.Top);
    if (lastRow >= grid.Rows.size()) tableEdges.Bottom = std::max(tableEdges.Bottom, e.Bottom);
    FCollapsed[cell.Box] = {e.Top / 2, e.Right / 2, e.Bottom / 2, e.Left / 2};
  }
  FCollapsed[&table] = {tableEdges.Top / 2, tableEdges.Right / 2, tableEdges.Bottom / 2, tableEdges.Left / 2};
}

namespace {

// Shares target among columns the way browsers do (the CSS tables width distribution): every
// column starts at its min-content width; then percentage columns grow towards their
// percentages, then fixed columns towards their widths, then auto columns towards their
// max-content widths, each stage only once the one before is full. Beyond all that the rest
// goes to the auto columns, else the fixed ones, else the percentage ones. Percentages are of
// target. asFixed treats every column without a percentage as fixed (a fixed-width cell that
// spans them shares its width so).
std::vector<float> Distribute(const TTableColumn* first, const TTableColumn* last, float target, bool asFixed) {
  enum { MinGuess, PercentGuess, SpecifiedGuess, MaxGuess, Guesses };
  enum class TKind { Percent, Fixed, Auto };
  auto kindOf = [&](const TTableColumn& c) {
    return c.Percent > 0 ? TKind::Percent : c.Fixed || asFixed ? TKind::Fixed : TKind::Auto;
  };
  auto percentWidth = [&](const TTableColumn& c) { return std::max(c.Min, c.Percent * target / 100); };
  float guess[Guesses] = {}, growth[Guesses] = {};
  float autoMax = 0, fixedMax = 0, percents = 0;
  size_t autoCount = 0, fixedCount = 0, percentCount = 0;
  for (const TTableColumn* c = first; c != last; ++c) {
    guess[MinGuess] += c->Min;
    switch (kindOf(*c)) {
      case TKind::Percent: {
        float p = percentWidth(*c);
        guess[PercentGuess] += p, guess[SpecifiedGuess] += p, guess[MaxGuess] += p;
        growth[PercentGuess] += p - c->Min;
        percents += c->Percent, ++percentCount;
        break;
      }
      case TKind::Fixed:
        guess[PercentGuess] += c->Min, guess[SpecifiedGuess] += c->Max, guess[MaxGuess] += c->Max;
        growth[SpecifiedGuess] += c->Max - c->Min;
        fixedMax += c->Max, ++fixedCount;
        break;
      case TKind::Auto:
        guess[PercentGuess] += c->Min, guess[SpecifiedGuess] += c->Min, guess[MaxGuess] += c->Max;
        growth[MaxGuess] += c->Max - c->Min;
        autoMax += c->Max, ++autoCount;
        break;
    }
  }
  target = std::max(target, guess[MinGuess]);
  int stage = MinGuess;
  while (stage < Guesses && guess[stage] < target) ++stage;
  float extra = stage == MinGuess ? 0 : stage < Guesses ? target - guess[stage - 1] : target - guess[MaxGuess];
  // A column of the growing stage: from its width of the stage before by its share of the growth.
  auto grow = [&](float from, float to) { return from + (growth[stage] > 0 ? extra * (to - from) / growth[stage] : 0); };
  std::vector<float> widths;
  for (const TTableColumn* c = first; c != last; ++c) {
    TKind kind = kindOf(*c);
    float w = c->Min;
    if (kind == TKind::Percent && stage > MinGuess) w = stage == PercentGuess ? grow(c->Min, percentWidth(*c)) : percentWidth(*c);
    if (kind == TKind::Fixed && stage >= SpecifiedGuess) w = stage == SpecifiedGuess ? grow(c->Min, c->Max) : c->Max;
    if (kind == TKind::Auto && stage >= MaxGuess) w = stage == MaxGuess ? grow(c->Min, c->Max) : c->Max;
    if (stage == Guesses) {
      if (autoCount > 0) {
        if (kind == TKind::Auto) w += autoMax > 0 ? extra * c->Max / autoMax : extra / static_cast<float>(autoCount);
      } else if (fixedCount > 0) {
        if (kind == TKind::Fixed) w += fixedMax > 0 ? extra * c->Max / fixedMax : extra / static_cast<float>(fixedCount);
      } else if (kind == TKind::Percent) {
        w += percents > 0 ? extra * c->Percent / percents : extra / static_cast<float>(percentCount);
      }
    }
    widths.push_back(w);
  }
  return widths;
}

}  // namespace

// The col and colgroup elements with the columns each stands for, in order: a col for span
// columns, a colgroup for its cols' columns or, without cols, for span columns. Width is what
// sizes the columns: a col's own or, when it has none, its colgroup's; none for a colgroup with cols.
struct TColumnElement {
  TBox* Box;
  size_t First, Count;
  const style::TLength* Width;
};

static std::vector<TColumnElement> ColumnElements(const TTableGrid& grid) {
  std::vector<TColumnElement> result;
  size_t next = 0;
  auto add = [&](TBox& box, const style::TLength* width) {
    size_t span = static_cast<size_t>(Span(box, L"span", kMaxSpan));
    result.push_back({&box, next, span, width});
    next += span;
  };
  for (TBox* element : grid.Others) {
    if (element->Style->Display == TDisplay::TableColumn) {
      add(*element, &element->Style->Width);
      continue;
    }
    size_t group = result.size(), first = next;
    result.push_back({element, next, 0, nullptr});
    for (const auto& child : element->Children)
      if (child->Element && child->Style->Display == TDisplay::TableColumn)
        add(*child, child->Style->Width.IsAuto() ? &element->Style->Width : &child->Style->Width);
    if (next == first)
      result.pop_back(), add(*element, &element->Style->Width);
    else
      result[group].Count = next - first;
  }
  return result;
}

// What col and colgroup elements give their columns: a width makes a column fixed at it, a
// percentage a percentage column.
static void ColumnElementWidths(const TTableGrid& grid, TTableColumns& columns) {
  for (const TColumnElement& element : ColumnElements(grid)) {
    if (!element.Width || !element.Width->IsFixed()) continue;
    for (size_t c = element.First; c < std::min(element.First + element.Count, columns.size()); ++c) {
      if (element.Width->Percent == 0) columns[c].Max = std::max(0.f, element.Width->Px), columns[c].Fixed = true;
      else if (element.Width->Px == 0) columns[c].Percent = std::max(0.f, element.Width->Percent);
    }
  }
}

TTableColumns TFormatter::ColumnWidths(TBox& table, const TTableGrid& grid) {
  TTableColumns columns(grid.Columns);
  ColumnElementWidths(grid, columns);
  // Single-column cells first, then spanning cells share what they need beyond their columns.
  std::vector<const TTableCell*> cells;
  for (const TTableCell& cell : grid.Cells) cells.push_back(&cell);
  std::stable_sort(cells.begin(), cells.end(), [](auto* a, auto* b) { return a->ColumnSpan < b->ColumnSpan; });
  for (const TTableCell* cell : cells) {
    // The cell's own constraints: a fixed width is its max-content width, never less than
    // its content's min-content width.
    TIntrinsic widths = Intrinsic(*cell->Box);
    const style::TLength& width = cell->Box->Style->Width;
    TTableColumn own;
    own.Fixed = width.IsFixed() && width.Percent == 0;
    own.Percent = width.IsFixed() && width.Px == 0 ? std::max(0.f, width.Percent) : 0;
    own.Min = own.Fixed ? widths.ContentMin : widths.Min;
    // Quirks mode: a nowrap cell's fixed width is its min-content width too.
    const dom::TElement* element = cell->Box->Element;
    if (own.Fixed && FMode == dom::TQuirksMode::Quirks && element && element->HasAttribute(L"nowrap")) own.Min = std::max(own.Min, widths.Max);
    own.Max = std::max(own.Min, widths.Max);
    if (cell->ColumnSpan == 1) {
      // A fixed width outweighs the content widths of the column's other cells.
      TTableColumn& c = columns[cell->Column];
      c.Min = std::max(c.Min, own.Min);
      if (own.Fixed) c.Max = c.Fixed ? std::max(c.Max, own.Max) : own.Max;
      else if (!c.Fixed) c.Max = std::max(c.Max, own.Max);
      c.Max = std::max(c.Max, c.Min);
      c.Fixed = c.Fixed || own.Fixed;
      c.Percent = std::max(c.Percent, own.Percent);
      continue;
    }
    TTableColumn* first = &columns[cell->Column];
    TTableColumn* last = first + cell->ColumnSpan;
    float spacing = table.Style->BorderCollapse ? 0 : table.Style->BorderSpacingX * static_cast<float>(cell->ColumnSpan - 1);
    // A spanning percentage beyond its columns' own goes to those without one, by their max-content widths.
    float percents = 0, otherMax = 0;
    size_t others = 0;
    for (TTableColumn* c = first; c != last; ++c)
      if (c->Percent > 0) percents += c->Percent;
      else otherMax += c->Max, ++others;
    if (own.Percent > percents && others > 0)
      for (TTableColumn* c = first; c != last; ++c)
        if (c->Percent == 0)
          c->Percent = (own.Percent - percents) * (otherMax > 0 ? c->Max / otherMax : 1.f / static_cast<float>(others));
    std::vector<float> mins = Distribute(first, last, std::max(0.f, own.Min - spacing), own.Fixed);
    for (size_t i = 0; i < mins.size(); ++i) first[i].Min = std::max(first[i].Min, mins[i]);
    std::vector<float> maxes = Distribute(first, last, std::max(0.f, own.Max - spacing), own.Fixed);
    for (size_t i = 0; i < maxes.size(); ++i) first[i].Max = std::max({first[i].Max, first[i].Min, maxes[i]});
  }
  // Percentages beyond 100 in all are not honoured: the first columns keep theirs.
  float percents = 0;
  for (TTableColumn& c : columns) {
    c.Percent = std::min(c.Percent, 100 - percents);
    percents += c.Percent;
  }
  return columns;
}

static float Spacing(const TBox& table, size_t columns) {
  return table.Style->BorderCollapse ? 0 : table.Style->BorderSpacingX * static_cast<float>(columns + 1);
}

TIntrinsic TFormatter::TableIntrinsic(TBox& table) {
  TTableGrid grid = GridOf(table);
  TTableColumns columns = ColumnWidths(table, grid);
  float edges = table.Border.Horizontal() + table.Padding.Horizontal() + Spacing(table, grid.Columns);
  // Percentages widen the max-content width: a column of 100 px at 50 % needs 200 px of
  // columns; columns without a percentage need the room the percentages leave.
  float min = 0, max = 0, percentNeed = 0, otherMax = 0, percents = 0;
  for (const TTableColumn& c : columns) {
    min += c.Min, max += c.Max;
    if (c.Percent > 0) percentNeed = std::max(percentNeed, c.Max * 100 / c.Percent), percents += c.Percent;
    else otherMax += c.Max;
  }
  max = std::max(max, percentNeed);
  if (otherMax > 0) max = percents < 100 ? std::max(max, otherMax * 100 / (100 - percents)) : kTableMaxWidth;
  TIntrinsic result{edges + min, edges + std::max(min, max)};
  for (TBox* caption : grid.Captions) {
    float margins = Px(caption->Style->MarginLeft, 0) + Px(caption->Style->MarginRight, 0);
    result.Min = std::max(result.Min, Intrinsic(*caption).Min + margins);
  }
  return result;
}

void TFormatter::LayoutTableContent(TBox& table, const TContaining& content, TFlowCursor& cursor) {
  const style::TComputedStyle& s = *table.Style;
  TTableGrid grid = GridOf(table);
  TTableColumns columns = ColumnWidths(table, grid);
  bool collapse = s.BorderCollapse;
  float spacingX = collapse ? 0 : s.BorderSpacingX, spacingY = collapse ? 0 : s.BorderSpacingY;

  // Column widths: fixed layout from the first row; auto layout shared out from the columns' constraints.
  float room = std::max(0.f, content.Width - Spacing(table, grid.Columns));
  std::vector<float> widths(grid.Columns, 0);
  if (s.TableLayout == style::TTableLayout::Fixed && s.Width.IsFixed()) {
    // Widths from col elements first, then from the cells of the first row.
    TTableColumns elements(grid.Columns);
    ColumnElementWidths(grid, elements);
    std::vector<bool> given(grid.Columns, false);
    auto give = [&](size_t c, float w) {
      if (given[c]) return;
      widths[c] = w;
      given[c] = true;
    };
    for (size_t c = 0; c < grid.Columns; ++c)
      if (elements[c].Fixed || elements[c].Percent > 0) give(c, elements[c].Fixed ? elements[c].Max : elements[c].Percent * room / 100);
    for (const TTableCell& cell : grid.Cells) {
      if (cell.Row != 0 || !cell.Box->Style->Width.IsFixed()) continue;
      ResolveEdges(*cell.Box, content.Width);
      float w = cell.Box->Style->Width.Resolve(content.Width) + cell.Box->Border.Horizontal() + cell.Box->Padding.Horizontal();
      for (size_t c = cell.Column; c < cell.Column + cell.ColumnSpan; ++c) give(c, w / static_cast<float>(cell.ColumnSpan));
    }
    float used = 0;
    size_t open = 0;
    for (size_t c = 0; c < grid.Columns; ++c) {
      if (given[c]) used += widths[c];
      else ++open;
    }
    // The rest to the columns without a width, else to all by their widths.
    for (size_t c = 0; c < grid.Columns; ++c) {
      if (open > 0 && !given[c]) widths[c] = std::max(0.f, room - used) / static_cast<float>(open);
      if (open == 0 && used > 0 && room > used) widths[c] *= room / used;
    }
  } else if (!columns.empty()) {
    widths = Distribute(columns.data(), columns.data() + columns.size(), room, false);
  }
  std::vector<float> left(grid.Columns + 1, content.X + spacingX);
  for (size_t c = 0; c < grid.Columns; ++c) left[c + 1] = left[c] + widths[c] + spacingX;

  // Captions stand outside the table's border and padding, as wide as its border box: the
  // table's frame holds them and the table box, as browsers' table wrapper box does.
  const float edgeTop = table.Border.Top + table.Padding.Top, edgeBottom = table.Border.Bottom + table.Padding.Bottom;
  const float outerX = content.X - table.Border.Left - table.Padding.Left;
  const float outerWidth = content.Width + table.Border.Horizontal() + table.Padding.Horizontal();
  float y = cursor.Y - edgeTop;
  auto layCaptions = [&](style::TCaptionSide side) {
    for (TBox* caption : grid.Captions) {
      if (caption->Style->CaptionSide != side) continue;
      TFlowCursor flow;
      flow.Y = y;
      TFloats floats;
      LayoutFlowBlock(*caption, {outerX, outerWidth, {}, y}, flow, floats);
      flow.PlaceFloats(flow.Peek());
      y = flow.Peek();
    }
  };
  layCaptions(style::TCaptionSide::Top);
  y += edgeTop;

  // Cells laid out at the origin in their columns' width. A row is as tall as its tallest
  // cell, as its own height and its cells' heights ask, and as its baseline-aligned cells
  // need with their first lines on one baseline.
  std::vector<float> heights(grid.Rows.size(), 0), ascents(grid.Rows.size(), 0), descents(grid.Rows.size(), 0);
  std::vector<bool> given(grid.Rows.size(), false);
  for (size_t r = 0; r < grid.Rows.size(); ++r) {
    TBox* row = grid.Rows[r].Box;
    if (!row) continue;
    ResolveEdges(*row, content.Width);
    if (row->Style->Height.HasPercent()) continue;  // of the table's height, below
    if (auto h = SpecifiedHeight(*row, {})) heights[r] = *h, given[r] = true;
  }
  std::vector<float> contentHeights, baselines;
  for (const TTableCell& cell : grid.Cells) {
    TBox& box = *cell.Box;
    ResolveEdges(box, content.Width);
    box.Margin = {};
    float width = left[cell.Column + cell.ColumnSpan] - left[cell.Column] - spacingX;
    LayoutRootOfContext(box, 0, 0, width, {});
    contentHeights.push_back(box.Frame.Height);
    float height = std::max(box.Frame.Height, CellHeight(box, FMode == dom::TQuirksMode::Quirks));
    float baseline = FirstBaseline(box).value_or(box.Frame.Height - box.Border.Bottom - box.Padding.Bottom);
    baselines.push_back(baseline);
    if (AlignsByBaseline(box)) {
      ascents[cell.Row] = std::max(ascents[cell.Row], baseline);
      if (cell.RowSpan == 1) descents[cell.Row] = std::max(descents[cell.Row], height - baseline);
    }
    box.Frame.Height = height;
    if (cell.RowSpan == 1) heights[cell.Row] = std::max(heights[cell.Row], height);
    if (cell.RowSpan == 1 && CellHeight(box, FMode == dom::TQuirksMode::Quirks) > 0) given[cell.Row] = true;  // a cell's height holds its row
  }
  for (size_t r = 0; r < grid.Rows.size(); ++r) heights[r] = std::max(heights[r], ascents[r] + descents[r]);
  // Height beyond what rows first..last have goes to those without a height of their own or
  // of their cells, by their heights (evenly when they have none); to all of them when each has one.
  auto grow = [&](size_t first, size_t last, float extra) {
    if (extra <= 0) return;
    bool anyOpen = std::find(given.begin() + first, given.begin() + last, false) != given.begin() + last;
    float total = 0;
    size_t count = 0;
    for (size_t r = first; r < last; ++r)
      if (!anyOpen || !given[r]) total += heights[r], ++count;
    for (size_t r = first; r < last; ++r)
      if (!anyOpen || !given[r]) heights[r] += extra * (total > 0 ? heights[r] / total : 1.f / static_cast<float>(count));
  };
  // Rowspans in the order they end, so that a later one finds the rows the earlier ones grew.
  std::vector<const TTableCell*> spanning;
  for (const TTableCell& cell : grid.Cells)
    if (cell.RowSpan > 1) spanning.push_back(&cell);
  std::stable_sort(spanning.begin(), spanning.end(),
                   [](auto* a, auto* b) { return a->Row + a->RowSpan < b->Row + b->RowSpan; });
  for (const TTableCell* cell : spanning) {
    float have = spacingY * static_cast<float>(cell->RowSpan - 1);
    for (size_t r = cell->Row; r < cell->Row + cell->RowSpan; ++r) have += heights[r];
    grow(cell->Row, cell->Row + cell->RowSpan, cell->Box->Frame.Height - have);
  }
  // A table taller than its rows gives them the rest: first, in order, to rows with a
  // percentage of its height within the outer spacing, as far as the room left allows; then to
  // the others.
  if (content.Height && !grid.Rows.empty()) {
    const float inner = std::max(0.f, *content.Height - 2 * spacingY);
    float room = inner - spacingY * static_cast<float>(grid.Rows.size() - 1);
    for (float h : heights) room -= h;
    for (size_t r = 0; r < grid.Rows.size(); ++r) {
      const TBox* row = grid.Rows[r].Box;
      if (!row || !row->Style->Height.HasPercent() || given[r]) continue;
      float more = std::clamp(row->Style->Height.Resolve(inner) - heights[r], 0.f, std::max(0.f, room));
      heights[r] += more, room -= more, given[r] = true;
    }
    grow(0, grid.Rows.size(), room);
  }
  std::vector<float> top(grid.Rows.size() + 1, y + spacingY);
  for (size_t r = 0; r < grid.Rows.size(); ++r) top[r + 1] = top[r] + heights[r] + spacingY;

  for (size_t r = 0; r < grid.Rows.size(); ++r)
    if (TBox* row = grid.Rows[r].Box) row->Frame = {left[0], top[r], left[grid.Columns] - left[0] - spacingX, heights[r]};
  for (size_t i = 0; i < grid.Cells.size(); ++i) {
    const TTableCell& cell = grid.Cells[i];
    TBox& box = *cell.Box;
    float height = top[cell.Row + cell.RowSpan] - top[cell.Row] - spacingY;
    MoveBox(box, left[cell.Column] - box.Frame.X, top[cell.Row] - box.Frame.Y);
    // The cell takes the rows' height; its content sits by its vertical-align.
    float slack = height - contentHeights[i];
    using TV = style::TVerticalAlign::TKind;
    TV align = box.Style->VerticalAlign.Kind;
    float shift = align == TV::Middle ? slack / 2 : align == TV::Bottom ? slack : 0;
    if (AlignsByBaseline(box)) shift = ascents[cell.Row] - baselines[i];
    box.Frame.Height = height;
    if (shift > 0)
      for (auto& child : box.Children) MoveBox(*child, 0, shift);
    if (shift > 0)
      for (TLineBox& line : box.Lines) {
        line.Rect.Y += shift, line.Baseline += shift;
        for (TTextFragment& text : line.Texts) text.Baseline += shift;
      }
  }
  for (TBox* group : grid.Groups) {
    bool any = false;
    for (auto& row : group->Children) {
      if (!IsRow(*row)) continue;
      group->Frame = any ? TRect{std::min(group->Frame.X, row->Frame.X), std::min(group->Frame.Y, row->Frame.Y),
                                  std::max(group->Frame.Right(), row->Frame.Right()) - std::min(group->Frame.X, row->Frame.X),
                                  std::max(group->Frame.Bottom(), row->Frame.Bottom()) - std::min(group->Frame.Y, row->Frame.Y)}
                         : row->Frame;
      any = true;
    }
    if (!any) group->Frame = {left[0], top[0], 0, 0};
  }
  // Columns and column groups cover their columns over the height of the rows.
  for (TBox* other : grid.Others) other->Frame = {left[0], top[0], 0, 0};
  for (const TColumnElement& element : ColumnElements(grid)) {
    size_t first = std::min(element.First, grid.Columns), last = std::min(element.First + element.Count, grid.Columns);
    if (first == last || grid.Rows.empty()) continue;
    element.Box->Frame = {left[first], top[0], left[last] - left[first] - spacingX, top[grid.Rows.size()] - top[0] - spacingY};
  }
  y = grid.Rows.empty() ? y + (grid.Columns ? spacingY : 0) : top[grid.Rows.size()];
  y += edgeBottom;
  layCaptions(style::TCaptionSide::Bottom);
  cursor.Y = y - edgeBottom;
}

TRect TableBox(const TBox& table) {
  float top = table.Frame.Y, bottom = table.Frame.Bottom();
  for (const auto& child : table.Children) {
    if (!IsCaption(*child)) continue;
    if (child->Style->CaptionSide == style::TCaptionSide::Top)
      top = std::max(top, child->Frame.Bottom() + child->Margin.Bottom);
    else
      bottom = std::min(bottom, child->Frame.Y - child->Margin.Top);
  }
  return {table.Frame.X, top, table.Frame.Width, std::max(0.f, bottom - top)};
}

}  // namespace layout
