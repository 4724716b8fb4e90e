// Tables laid out as rows of cells side by side: each column as wide as its cells want when
// there is room, narrowed towards what they need when there is not, so a table always fits.
#include <algorithm>

#include "runtime/html/Flow.h"

namespace html {

namespace {

constexpr int kMaxColumns = 1000;

struct TCell {
  int Node;
  int Column;
  int Span;
};

struct TGrid {
  std::vector<int> RowNodes;
  std::vector<std::vector<TCell>> Rows;
  std::vector<int> Strays;  // content of the table outside any cell: shown above it, as browsers do
  int Columns = 0;
};

TGrid Grid(const std::vector<TNode>& nodes, int table) {
  TGrid grid;
  auto row = [&](int tr) {
    std::vector<TCell> cells;
    int column = 0;
    for (int child = nodes[tr].FirstChild; child >= 0; child = nodes[child].Next) {
      TTag tag = nodes[child].Tag;
      if ((tag != TTag::Td && tag != TTag::Th) || column >= kMaxColumns) {
        grid.Strays.push_back(child);
        continue;
      }
      int span = std::clamp(Pixels(nodes[child], L"colspan", 1), 1, kMaxColumns - column);
      cells.push_back({child, column, span});
      column += span;
    }
    grid.Columns = std::max(grid.Columns, column);
    grid.RowNodes.push_back(tr);
    grid.Rows.push_back(std::move(cells));
  };
  for (int child = nodes[table].FirstChild; child >= 0; child = nodes[child].Next) {
    TTag tag = nodes[child].Tag;
    if (tag == TTag::Tr) {
      row(child);
    } else if (tag == TTag::Tbody || tag == TTag::Thead || tag == TTag::Tfoot) {
      for (int inner = nodes[child].FirstChild; inner >= 0; inner = nodes[inner].Next)
        if (nodes[inner].Tag == TTag::Tr) row(inner);
        else grid.Strays.push_back(inner);
    } else {
      grid.Strays.push_back(child);
    }
  }
  return grid;
}

TStyle CellStyle(TContext& context, int cell, const TStyle& style) {
  TStyle cellStyle = style;
  if (context.Dom.Nodes[cell].Tag == TTag::Th && !style.Key.Bold) {
    cellStyle.Key.Bold = true;
    cellStyle.Font = context.Fonts.Index(context.Dc, cellStyle.Key);
  }
  return cellStyle;
}

TAlign CellAlign(const std::vector<TNode>& nodes, int row, int cell, TAlign inherited) {
  return AlignOf(nodes[cell], AlignOf(nodes[row], nodes[cell].Tag == TTag::Th ? TAlign::Center : inherited));
}

// Each column's narrowest and widest width: cells measured once per table and pass; cells
// spanning columns widen them evenly where they need more.
TTableWidths Widths(TContext& context, int table, const TGrid& grid, const TStyle& style, int edges) {
  if (auto found = context.Tables.find(table); found != context.Tables.end()) return found->second;
  TTableWidths widths;
  widths.Min.assign(grid.Columns, 0);
  widths.Max.assign(grid.Columns, 0);
  for (bool spanning : {false, true}) {
    for (const std::vector<TCell>& row : grid.Rows) {
      for (const TCell& cell : row) {
        if ((cell.Span > 1) != spanning) continue;
        TFlow flow(context, 0, kUnbounded, 0, true, TEdge::Cell, TAlign::Left);
        flow.Children(cell.Node, CellStyle(context, cell.Node, style));
        flow.Finish();
        // A cell with a width in pixels makes its column that wide, or as wide as its content needs.
        int fixed = Pixels(context.Dom.Nodes[cell.Node], L"width", 0);
        int least = std::max(flow.MinContent() + edges, fixed);
        int most = fixed > 0 ? least : flow.MaxContent() + edges;
        int haveMin = 0, haveMax = 0;
        for (int c = cell.Column; c < cell.Column + cell.Span; ++c) {
          haveMin += widths.Min[c];
          haveMax += widths.Max[c];
        }
        for (int c = cell.Column; c < cell.Column + cell.Span; ++c) {
          widths.Min[c] += std::max(0, least - haveMin) / cell.Span;
          widths.Max[c] += std::max(0, most - haveMax) / cell.Span;
        }
      }
    }
  }
  for (int c = 0; c < grid.Columns; ++c) widths.Max[c] = std::max(widths.Max[c], widths.Min[c]);
  context.Tables.emplace(table, widths);
  return widths;
}

// Column widths that add up to content: as wide as wanted when there is room, else
// narrowed towards what each needs at least. Where even that is too wide, columns that
// need less than an equal share keep what they need and the wider ones share the rest
// (their words break between characters), so that the table still fits.
std::vector<int> Distribute(const TTableWidths& widths, int content, bool fill) {
  size_t n = widths.Min.size();
  long long sumMin = 0, sumMax = 0;
  for (size_t c = 0; c < n; ++c) {
    sumMin += widths.Min[c];
    sumMax += widths.Max[c];
  }
  std::vector<int> columns(n);
  if (content < sumMin) {
    std::vector<bool> fixed(n);
    long long room = content, open = static_cast<long long>(n);
    for (bool changed = true; changed && open > 0;) {
      changed = false;
      for (size_t c = 0; c < n; ++c) {
        if (fixed[c] || widths.Min[c] > room / open) continue;
        fixed[c] = changed = true;
        columns[c] = widths.Min[c];
        room -= widths.Min[c];
        --open;
      }
    }
    for (size_t c = 0; c < n; ++c)
      if (!fixed[c]) columns[c] = static_cast<int>(room / open);
  }
  for (size_t c = 0; c < n && content >= sumMin; ++c) {
    long long w;
    if (content >= sumMax) {
      w = widths.Max[c];
      long long room = content - sumMax;
      if (fill) w += sumMax > 0 ? room * widths.Max[c] / sumMax : room / static_cast<long long>(n);
    } else {
      w = widths.Min[c] + (widths.Max[c] - widths.Min[c]) * (content - sumMin) / (sumMax - sumMin);
    }
    columns[c] = static_cast<int>(w);
  }
  long long total = 0;
  for (int w : columns) total += w;
  if (fill || content < sumMax) columns[n - 1] += static_cast<int>(content - total);
  for (int& w : columns) w = std::max(w, 1);
  return columns;
}

// How much has been placed so far: a cell's output lies between two marks.
struct TMarks {
  size_t Items = 0, Links = 0, Anchors = 0, Frames = 0;
};
TMarks Marks(const TContext& context) {
  const TDisplayList& out = context.Out;
  return {out.Items.size(), out.LinkBoxes.size(), out.Anchors.size(), context.PlacedFrames.size()};
}

// Moves the element boxes of a cell's content (the cell's own box is set after).
void ShiftBoxes(TContext& context, int node, int dy) {
  for (int child = context.Dom.Nodes[node].FirstChild; child >= 0; child = context.Dom.Nodes[child].Next) {
    if (std::optional<RECT>& box = context.Out.Boxes[child]) OffsetRect(&*box, 0, dy);
    ShiftBoxes(context, child, dy);
  }
}

// Moves what a cell placed, to align it vertically in its row.
void Shift(TContext& context, int cell, const TMarks& from, const TMarks& to, int dy) {
  if (dy == 0) return;
  ShiftBoxes(context, cell, dy);
  for (size_t i = from.Items; i < to.Items; ++i) OffsetRect(&context.Out.Items[i].Box, 0, dy);
  for (size_t i = from.Links; i < to.Links; ++i) OffsetRect(&context.Out.LinkBoxes[i].Box, 0, dy);
  for (size_t i = from.Anchors; i < to.Anchors; ++i) context.Out.Anchors[i].Top += dy;
  for (size_t i = from.Frames; i < to.Frames; ++i) OffsetRect(&context.Dom.Frames[context.PlacedFrames[i]].Box, 0, dy);
}

}  // namespace

void TFlow::Table(int index, const TStyle& style) {
  const TNode& table = C.Dom.Nodes[index];
  BeginBlock(0);
  TGrid grid = Grid(C.Dom.Nodes, index);
  for (int stray : grid.Strays) Node(stray, style);
  FlushLine();
  if (grid.Columns == 0) {
    EndBlock(0);
    return;
  }
  int border = table.Attribute(L"border") ? std::clamp(Pixels(table, L"border", 1), 0, 10) : 0;
  int spacing = std::clamp(Pixels(table, L"cellspacing", 2), 0, 100);
  int padding = std::clamp(Pixels(table, L"cellpadding", 1), 0, 100);
  int cellBorder = border > 0 ? 1 : 0;
  TTableWidths widths = Widths(C, index, grid, style, 2 * (padding + cellBorder));
  int columnCount = grid.Columns;
  int extra = spacing * (columnCount + 1) + 2 * border;
  int sumMin = 0, sumMax = 0;
  for (int c = 0; c < columnCount; ++c) {
    sumMin += widths.Min[c];
    sumMax += widths.Max[c];
  }
  std::optional<TLength> requested = ReadLength(table, L"width");
  if (FMeasuring) {
    int fixed = requested && !requested->Percent ? requested->Value : 0;
    FMinContent = std::max(FMinContent, FLeft - FBaseLeft + std::max(sumMin + extra, fixed));
    FMaxContent = std::max(FMaxContent, FLeft - FBaseLeft + std::max(sumMax + extra, fixed));
    EndBlock(0);
    return;
  }
  int available = FRight - FLeft;
  int width = requested ? requested->Of(available) : std::min(sumMax + extra, available);
  width = std::min(std::max(width, std::min(sumMin + extra, available)), available);
  std::vector<int> columns = Distribute(widths, std::max(width - extra, columnCount), requested.has_value());
  std::vector<int> lefts(columnCount);
  TAlign align = AlignOf(table, FAlign);
  int tableWidth = extra;
  for (int w : columns) tableWidth += w;
  int x = FLeft;
  if (align == TAlign::Center) x += std::max(0, (available - tableWidth) / 2);
  if (align == TAlign::Right) x += std::max(0, available - tableWidth);
  for (int c = 0, left = x + border + spacing; c < columnCount; left += columns[c] + spacing, ++c) lefts[c] = left;

  Advance();
  int top = FY;
  int y = top + border + spacing;
  for (size_t r = 0; r < grid.Rows.size(); ++r) {
    const TNode& row = C.Dom.Nodes[grid.RowNodes[r]];
    struct TPlaced {
      RECT Box;
      int Node;
      TMarks From, To;  // what the cell placed
      int Height;
      std::wstring Valign;
    };
    std::vector<TPlaced> placed;
    int rowHeight = Pixels(row, L"height", 0);
    for (const TCell& cell : grid.Rows[r]) {
      int last = cell.Column + cell.Span - 1;
      RECT box{lefts[cell.Column], y, lefts[last] + columns[last], y};
      TPlaced p{box, cell.Node, Marks(C), {}, 0, {}};
      int inset = cellBorder + padding;
      TAlign cellAlign = CellAlign(C.Dom.Nodes, grid.RowNodes[r], cell.Node, FAlign);
      TFlow flow(C, box.left + inset, box.right - inset, y + inset, false, TEdge::Cell, cellAlign);
      flow.Children(cell.Node, CellStyle(C, cell.Node, style));
      p.Height = std::max(flow.Finish() - y + inset, Pixels(C.Dom.Nodes[cell.Node], L"height", 0));
      p.To = Marks(C);
      p.Valign = Keyword(C.Dom.Nodes[cell.Node], L"valign");
      if (p.Valign.empty()) p.Valign = Keyword(row, L"valign");
      rowHeight = std::max(rowHeight, p.Height);
      placed.push_back(std::move(p));
    }
    for (TPlaced& p : placed) {
      int slack = rowHeight - p.Height;
      int dy = p.Valign == L"top" || p.Valign == L"baseline" ? 0 : p.Valign == L"bottom" ? slack : slack / 2;
      Shift(C, p.Node, p.From, p.To, dy);
      p.Box.bottom = y + rowHeight;
      if (cellBorder > 0) Outline(p.Box, cellBorder, kRuleColor);
    }
    for (size_t c = 0; c < grid.Rows[r].size(); ++c) C.Out.Boxes[grid.Rows[r][c].Node] = placed[c].Box;
    // A row spans every column; a row group, its rows.
    RECT rowBox{lefts[0], y, lefts[columnCount - 1] + columns[columnCount - 1], y + rowHeight};
    C.Out.Boxes[grid.RowNodes[r]] = rowBox;
    if (int group = row.Parent; group != index) {
      std::optional<RECT>& groupBox = C.Out.Boxes[group];
      if (groupBox) UnionRect(&*groupBox, &*groupBox, &rowBox);
      else groupBox = rowBox;
    }
    y += rowHeight + spacing;
  }
  FY = y + border;
  if (border > 0) Outline({x, top, x + tableWidth, FY}, border, kRuleColor);
  C.Out.Boxes[index] = RECT{x, top, x + tableWidth, FY};
  EndBlock(0);
}

}  // namespace html
