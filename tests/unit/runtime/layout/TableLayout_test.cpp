// Tables: the grid from rows, cells, colspan and rowspan; column widths between min- and
// max-content; border-spacing; rows as tall as their cells; vertical-align in cells; captions.
#include "LayoutFixture.h"

namespace layouttest {
namespace {

using layout::TRect;
using style::TLength;

class TTablePage : public TPage {
public:
  explicit TTablePage(const TStyler& table = {}) {
    Table = &Add(*Body, L"table", [&](TComputedStyle& s) {
      s.Display = TDisplay::Table; s.BorderSpacingX = s.BorderSpacingY = 2;
      if (table) table(s);
    });
    Group = &Add(*Table, L"tbody", [](TComputedStyle& s) { s.Display = TDisplay::TableRowGroup; });
  }
  dom::TElement& Row() {
    return Add(*Group, L"tr", [](TComputedStyle& s) { s.Display = TDisplay::TableRow; });
  }
  dom::TElement& Cell(dom::TElement& row, const wchar_t* text, const TStyler& styler = {}) {
    dom::TElement& cell = Add(row, L"td", [&](TComputedStyle& s) {
      s.Display = TDisplay::TableCell; s.PaddingTop = s.PaddingRight = s.PaddingBottom = s.PaddingLeft = Px(1);
      s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Middle;
      if (styler) styler(s);
    });
    Text(cell, text);
    return cell;
  }
  dom::TElement* Table = nullptr;
  dom::TElement* Group = nullptr;
};

TEST(TableLayout, AutoLayoutGivesColumnsTheirContentWidths) {
  TTablePage page;
  dom::TElement& r0 = page.Row();
  dom::TElement& a = page.Cell(r0, L"aa");
  dom::TElement& b = page.Cell(r0, L"bbbb");
  dom::TElement& r1 = page.Row();
  dom::TElement& c = page.Cell(r1, L"c");
  page.Layout();
  ExpectRect(page.Box(a), {2, 2, 18, 18}, "first column: its widest cell");
  ExpectRect(page.Box(b), {22, 2, 34, 18}, "second column");
  ExpectRect(page.Box(c), {2, 22, 18, 18}, "second row");
  ExpectRect(page.Box(r0), {2, 2, 54, 18}, "a row spans its cells");
  ExpectRect(page.Box(*page.Group), {2, 2, 54, 38}, "the row group its rows");
  ExpectRect(page.Box(*page.Table), {0, 0, 58, 42}, "the table shrinks to its columns");
}

TEST(TableLayout, SpansShareTheirWidthAndHeight) {
  TTablePage page;
  dom::TElement& r0 = page.Row();
  dom::TElement& tall = page.Cell(r0, L"t");
  page.StyleOf(tall).Height = Px(60);
  tall.SetAttribute(L"rowspan", L"2");
  dom::TElement& b = page.Cell(r0, L"bb");
  dom::TElement& r1 = page.Row();
  dom::TElement& c = page.Cell(r1, L"c");
  page.Add(c, L"br");
  page.Text(c, L"c");
  dom::TElement& r2 = page.Row();
  dom::TElement& wide = page.Cell(r2, L"cccccccccc");
  wide.SetAttribute(L"colspan", L"2");
  page.Layout();
  // Columns of 10 and 18 take the 52 more the spanning cell needs by their max-content widths;
  // rows of 18 and 34 take the 8 more the rowspan needs by their heights.
  const float first = 10 + 52 * 10.f / 28, second = 18 + 52 * 18.f / 28;
  const float upper = 18 + 8 * 18.f / 52, lower = 34 + 8 * 34.f / 52;
  ExpectRect(page.Box(b), {4 + first, 2, second, upper}, "beside the rowspan");
  ExpectRect(page.Box(c), {4 + first, 4 + upper, second, lower}, "the second row below the rowspan");
  ExpectRect(page.Box(tall), {2, 2, first, 62}, "rowspan over both rows");
  ExpectRect(page.Box(wide), {2, 66, 82, 18}, "colspan over both columns");
}

TEST(TableLayout, WidthsAndCellAlignment) {
  TTablePage page([](TComputedStyle& s) { s.Width = Percent(50); });
  dom::TElement& r0 = page.Row();
  dom::TElement& a = page.Cell(r0, L"a");
  dom::TElement& b = page.Cell(r0, L"bbb");
  page.Add(b, L"br");
  page.Text(b, L"b");
  page.Layout();
  // 394 px of columns shared by their max-content widths, 10 and 26.
  EXPECT_NEAR(page.Box(a).Width, 394 * 10.f / 36, 0.02);
  EXPECT_NEAR(page.Box(b).Width, 394 * 26.f / 36, 0.02);
  EXPECT_FLOAT_EQ(page.Box(a).Height, 34);
  // Middle: its one line in the middle of the row.
  EXPECT_FLOAT_EQ(page.Tree->BoxesOf(a).front()->Lines[0].Rect.Y, 2 + 1 + 8);
}

// Cells met outside any row, one after another, share one anonymous row; a row ends it.
TEST(TableLayout, CellsOutsideRowsShareAnAnonymousRow) {
  TTablePage page;
  auto cell = [&](dom::TElement& parent, const wchar_t* text) -> dom::TElement& {
    dom::TElement& c = page.Add(parent, L"div", [](TComputedStyle& s) { s.Display = TDisplay::TableCell; });
    page.Text(c, text);
    return c;
  };
  dom::TElement& a = cell(*page.Group, L"aa");
  dom::TElement& b = cell(*page.Group, L"bb");
  dom::TElement& row = page.Row();
  dom::TElement& c = page.Cell(row, L"c");
  dom::TElement& d = cell(*page.Group, L"d");
  page.Layout();
  ExpectRect(page.Box(a), {2, 2, 16, 16}, "side by side");
  ExpectRect(page.Box(b), {20, 2, 16, 16}, "side by side");
  ExpectRect(page.Box(c), {2, 20, 16, 18}, "a row of its own");
  ExpectRect(page.Box(d), {2, 40, 16, 16}, "after the row, a new anonymous row");
}

// Rows and cells without a table get an anonymous one, shared by the parts that follow one
// another and as narrow as its content.
TEST(TableLayout, TablePartsWithoutATableGetAnAnonymousOne) {
  TPage page;
  auto part = [&](dom::TElement& parent, TDisplay display, const wchar_t* text) -> dom::TElement& {
    dom::TElement& e = page.Add(parent, L"div", [&](TComputedStyle& s) { s.Display = display; });
    if (text) page.Text(e, text);
    return e;
  };
  dom::TElement& row = part(*page.Body, TDisplay::TableRow, nullptr);
  dom::TElement& a = part(row, TDisplay::TableCell, L"aa");
  dom::TElement& b = part(row, TDisplay::TableCell, L"b");
  dom::TElement& lone = part(*page.Body, TDisplay::TableCell, L"ccc");
  dom::TElement& after = part(*page.Body, TDisplay::Block, L"after");
  page.Layout();
  ExpectRect(page.Box(row), {0, 0, 32, 16}, "a row of its content's width");
  ExpectRect(page.Box(a), {0, 0, 24, 16}, "cells side by side, the first as wide as the lone cell below");
  ExpectRect(page.Box(b), {24, 0, 8, 16}, "cells side by side");
  ExpectRect(page.Box(lone), {0, 16, 24, 16}, "the same table: a row of its own, in the first column");
  ExpectRect(page.Box(after), {0, 32, 800, 16}, "a block ends the table");
}

// A table wider than its columns: min-content widths first, then percentages, then fixed
// widths, then max-content widths of auto columns; the rest to auto columns, else to fixed
// ones by their widths. Cells of "a" and "c" are 10 px wide, "bb" 18 px.
TEST(TableLayout, ColumnsShareTheTableWidth) {
  struct TCell {
    const wchar_t* Text;
    TLength Width;
    float X, Width_;
  };
  struct {
    const char* What;
    float TableWidth;
    std::vector<TCell> Cells;
    float Height = 18;
  } cases[] = {
      {"the rest goes to the auto column, not to the fixed ones",
       400,
       {{L"a", Px(20), 2, 22}, {L"bb", TLength::Auto(), 26, 338}, {L"c", Px(30), 366, 32}}},
      {"without an auto column the fixed ones share it by their widths",
       400,
       {{L"a", Px(20), 2, 22 + 340 * 22.f / 54}, {L"c", Px(30), 4 + 22 + 340 * 22.f / 54, 32 + 340 * 32.f / 54}}},
      {"a percentage is of the columns' room, before auto columns grow",
       400,
       {{L"a", Percent(25), 2, 98}, {L"bb", TLength::Auto(), 102, 262}, {L"c", Px(30), 366, 32}}},
      {"too narrow for all fixed widths: fixed columns grow from their min-content widths, auto ones wait",
       66,
       {{L"a", Px(60), 2, 42}, {L"bb bb bb bb", TLength::Auto(), 46, 18}},
       66},
  };
  for (const auto& c : cases) {
    TTablePage page([&](TComputedStyle& s) { s.Width = Px(c.TableWidth); });
    dom::TElement& row = page.Row();
    std::vector<dom::TElement*> cells;
    for (const TCell& cell : c.Cells)
      cells.push_back(&page.Cell(row, cell.Text, [&](TComputedStyle& s) { s.Width = cell.Width; }));
    page.Layout();
    for (size_t i = 0; i < cells.size(); ++i)
      ExpectRect(page.Box(*cells[i]), {c.Cells[i].X, 2, c.Cells[i].Width_, c.Height}, c.What);
    ExpectRect(page.Box(*page.Table), {0, 0, c.TableWidth, c.Height + 4}, c.What);
  }
}

// col elements give their columns widths, in auto and fixed layout alike: a fixed 100 px, a
// quarter of the columns' room, and the rest to the column without one. Their boxes cover
// their columns.
TEST(TableLayout, ColumnElementsGiveWidths) {
  for (auto layout : {style::TTableLayout::Auto, style::TTableLayout::Fixed}) {
    TTablePage page([&](TComputedStyle& s) { s.Width = Px(400); s.TableLayout = layout; });
    dom::TElement& group = page.Add(*page.Table, L"colgroup", [](TComputedStyle& s) { s.Display = TDisplay::TableColumnGroup; });
    std::vector<dom::TElement*> cols;
    for (TLength width : {Px(100), Percent(25)})
      cols.push_back(&page.Add(group, L"col", [&](TComputedStyle& s) { s.Display = TDisplay::TableColumn; s.Width = width; }));
    dom::TElement& row = page.Row();
    dom::TElement& a = page.Cell(row, L"a");
    dom::TElement& b = page.Cell(row, L"b");
    dom::TElement& c = page.Cell(row, L"c");
    page.Layout();
    const char* what = layout == style::TTableLayout::Auto ? "auto layout" : "fixed layout";
    ExpectRect(page.Box(a), {2, 2, 100, 18}, what);
    ExpectRect(page.Box(b), {104, 2, 98, 18}, what);
    ExpectRect(page.Box(c), {204, 2, 194, 18}, what);
    ExpectRect(page.Box(*cols[1]), {104, 2, 98, 18}, "a col covers its column");
    ExpectRect(page.Box(group), {2, 2, 200, 18}, "a colgroup its cols' columns");
  }
}

// In quirks mode a nowrap cell does not get narrower than its width; elsewhere a narrow
// table shares out only what is left above the min-content widths (10 and 42).
TEST(TableLayout, NowrapCellKeepsItsWidthInQuirksMode) {
  for (dom::TQuirksMode mode : {dom::TQuirksMode::Quirks, dom::TQuirksMode::NoQuirks}) {
    TTablePage page;
    page.Document.SetMode(mode);
    dom::TElement& row = page.Row();
    dom::TElement& fixed = page.Cell(row, L"a b", [](TComputedStyle& s) { s.Width = Px(150); });
    fixed.SetAttribute(L"nowrap", L"");
    page.Cell(row, L"some words");
    page.Layout(100);
    EXPECT_FLOAT_EQ(page.Box(fixed).Width, mode == dom::TQuirksMode::Quirks ? 152 : 10 + (94 - 52));
  }
}

// Inside align=center (and <center>) a table is centred, though its margins are not auto.
TEST(TableLayout, TablesInsideAlignCenterAreCentred) {
  TPage page;
  page.StyleOf(*page.Body).TextAlign = style::TTextAlign::CenterBlocks;
  dom::TElement& table = page.Add(*page.Body, L"table", [](TComputedStyle& s) { s.Display = TDisplay::Table; s.MarginLeft = Px(10); });
  dom::TElement& row = page.Add(table, L"tr", [](TComputedStyle& s) { s.Display = TDisplay::TableRow; });
  page.Text(page.Add(row, L"td", [](TComputedStyle& s) { s.Display = TDisplay::TableCell; }), L"aaaa");
  page.Layout();
  ExpectRect(page.Box(table), {10 + (800 - 10 - 32) / 2, 0, 32, 16}, "its margin box centred");
}

// A line break in a cell stands where its line ends, however often the cell is laid out and
// moved into place (a page that fits is laid out twice).
TEST(TableLayout, LineBreakInACellStandsAtItsLine) {
  TTablePage page;
  dom::TElement& row = page.Row();
  dom::TElement& cell = page.Cell(row, L"a");
  dom::TElement& br = page.Add(cell, L"br");
  page.Text(cell, L"b");
  page.Layout();
  EXPECT_EQ(page.Tree->BoxesOf(br).front()->Frame, (TRect{3 + 8, 3, 0, 0}));
}

// Quirks mode: a table's percentage height whose containing block's height is auto is of the
// nearest ancestor's with a height, or of the viewport less the body's margins; a cell's
// height holds its border box.
TEST(TableLayout, QuirksModePercentageHeightsAndCellHeights) {
  struct {
    const char* What;
    dom::TQuirksMode Mode;
    bool InFixedBlock;
    float TableHeight, CellHeight;
  } cases[] = {
      {"of the viewport less the body's margins", dom::TQuirksMode::Quirks, false, 600 - 16, 40},
      {"of the block with a height, through one without", dom::TQuirksMode::Quirks, true, 100, 40},
      {"standards mode: auto, and the cell's padding comes on top", dom::TQuirksMode::NoQuirks, false, 2 + 42 + 2 + 0 + 2, 42},
  };
  for (const auto& c : cases) {
    TPage page;
    page.Document.SetMode(c.Mode);
    page.StyleOf(*page.Body).MarginTop = page.StyleOf(*page.Body).MarginBottom = Px(8);
    dom::TElement* parent = page.Body;
    if (c.InFixedBlock) {
      parent = &page.Add(*parent, L"div", [](TComputedStyle& s) { s.Height = Px(200); });
      parent = &page.Add(*parent, L"div");
    }
    dom::TElement& table = page.Add(*parent, L"table", [&](TComputedStyle& s) {
      s.Display = TDisplay::Table; s.BorderSpacingX = s.BorderSpacingY = 2; s.Height = Percent(c.InFixedBlock ? 50 : 100);
    });
    dom::TElement& row = page.Add(table, L"tr", [](TComputedStyle& s) { s.Display = TDisplay::TableRow; });
    dom::TElement& cell = page.Add(row, L"td", [](TComputedStyle& s) {
      s.Display = TDisplay::TableCell; s.Height = Px(40); s.PaddingTop = s.PaddingBottom = Px(1);
    });
    page.Text(cell, L"a");
    dom::TElement& open = page.Add(table, L"tr", [](TComputedStyle& s) { s.Display = TDisplay::TableRow; });
    page.Add(open, L"td", [](TComputedStyle& s) { s.Display = TDisplay::TableCell; });
    page.Layout();
    EXPECT_FLOAT_EQ(page.Box(table).Height, c.TableHeight) << c.What;
    EXPECT_FLOAT_EQ(page.Box(cell).Height, c.CellHeight) << c.What << ": the other row takes the rest";
  }
}

// Baseline-aligned cells put their first lines on one baseline and the row grows for them;
// a cell's height is a minimum, never a clip.
TEST(TableLayout, RowHeightsFromBaselinesAndCellHeights) {
  TTablePage page;
  dom::TElement& row = page.Row();
  using TV = style::TVerticalAlign::TKind;
  dom::TElement& small = page.Cell(row, L"a", [](TComputedStyle& s) { s.VerticalAlign.Kind = TV::Baseline; });
  dom::TElement& large = page.Cell(row, L"b", [](TComputedStyle& s) { s.VerticalAlign.Kind = TV::Baseline; s.FontSize = 32; });
  dom::TElement& middle = page.Cell(row, L"c");
  dom::TElement& next = page.Row();
  dom::TElement& low = page.Cell(next, L"d", [](TComputedStyle& s) { s.Height = Px(10); });
  page.Add(low, L"br");
  page.Text(low, L"d");
  dom::TElement& tall = page.Cell(next, L"e", [](TComputedStyle& s) { s.Height = Px(40); });
  page.Layout();
  auto lineTop = [&](const dom::TElement& cell) { return page.Tree->BoxesOf(cell).front()->Lines[0].Rect.Y; };
  // Baselines 13 and 25 below the cells' tops; 5 and 9 below them: a row of 34.
  ExpectRect(page.Box(small), {2, 2, 10, 34}, "a baseline cell takes the row's height");
  ExpectRect(page.Box(large), {14, 2, 18, 34}, "the larger baseline cell sets the row's baseline");
  EXPECT_FLOAT_EQ(lineTop(small), 2 + 1 + 12);
  EXPECT_FLOAT_EQ(lineTop(large), 2 + 1);
  EXPECT_FLOAT_EQ(lineTop(middle), 2 + 1 + 8);
  ExpectRect(page.Box(low), {2, 38, 10, 42}, "two lines in a cell 10 px high: not clipped, and the row takes its neighbour's 40");
  ExpectRect(page.Box(tall), {14, 38, 18, 42}, "the cell's height with its padding");
  EXPECT_FLOAT_EQ(lineTop(low), 38 + 1 + 4);
}

// A table given more height than its rows need shares the rest among the rows without a
// height of their own, by their heights; a percentage row takes its share of the table's
// height within the outer spacing (96 here) first, as far as the room left allows.
TEST(TableLayout, TableHeightGoesToRowsWithoutTheirOwn) {
  struct {
    const char* What;
    std::optional<TLength> FirstRowHeight, SecondRowHeight;
    TRect First, Second;
  } cases[] = {
      {"both rows open: half each", std::nullopt, std::nullopt, {2, 2, 10, 47}, {2, 51, 10, 47}},
      {"a row of a given height keeps it", std::nullopt, Px(30), {2, 2, 10, 64}, {2, 68, 10, 30}},
      {"a percentage row its share, the open row the rest", std::nullopt, Percent(25), {2, 2, 10, 70}, {2, 74, 10, 24}},
      {"percentages beyond the room: the later row keeps its content's height", Percent(80), Percent(60),
       {2, 2, 10, 76}, {2, 80, 10, 18}},
  };
  for (const auto& c : cases) {
    TTablePage page([](TComputedStyle& s) { s.Height = Px(100); });
    dom::TElement& first = page.Row();
    if (c.FirstRowHeight) page.StyleOf(first).Height = *c.FirstRowHeight;
    dom::TElement& a = page.Cell(first, L"a");
    dom::TElement& second = page.Row();
    if (c.SecondRowHeight) page.StyleOf(second).Height = *c.SecondRowHeight;
    page.Cell(second, L"b");
    page.Layout();
    ExpectRect(page.Box(first), c.First, c.What);
    ExpectRect(page.Box(second), c.Second, c.What);
    ExpectRect(page.Box(a), c.First, c.What);
    ExpectRect(page.Box(*page.Table), {0, 0, 14, 100}, c.What);
  }
}

// Captions stand outside the table's border and padding, as wide as its border box; the
// table's box holds them, its border goes around the rest.
TEST(TableLayout, CaptionsStandOutsideTheTablesBorder) {
  TTablePage page([](TComputedStyle& s) {
    s.BorderTop.Width = s.BorderRight.Width = s.BorderBottom.Width = s.BorderLeft.Width = 5;
    s.PaddingTop = s.PaddingRight = s.PaddingBottom = s.PaddingLeft = Px(3);
  });
  dom::TElement& above = page.Add(*page.Table, L"caption", [](TComputedStyle& s) {
    s.Display = TDisplay::TableCaption; s.MarginBottom = Px(4);
  });
  page.Text(above, L"cap");
  dom::TElement& below = page.Add(*page.Table, L"caption", [](TComputedStyle& s) {
    s.Display = TDisplay::TableCaption; s.CaptionSide = style::TCaptionSide::Bottom;
  });
  page.Text(below, L"end");
  dom::TElement& row = page.Row();
  dom::TElement& a = page.Cell(row, L"a");
  page.Cell(row, L"b");
  page.Layout();
  ExpectRect(page.Box(above), {0, 0, 42, 16}, "above the border");
  ExpectRect(page.Box(a), {10, 30, 10, 18}, "the grid inside the border, below the caption and its margin");
  ExpectRect(page.Box(below), {0, 58, 42, 16}, "below the border");
  ExpectRect(page.Box(*page.Table), {0, 0, 42, 74}, "the table's box around all");
  ExpectRect(layout::TableBox(*page.Tree->BoxesOf(*page.Table).front()), {0, 20, 42, 38}, "its border box");

  // A caption's longest word and its side margins widen the table.
  TTablePage wide;
  dom::TElement& caption = wide.Add(*wide.Table, L"caption", [](TComputedStyle& s) {
    s.Display = TDisplay::TableCaption; s.MarginLeft = s.MarginRight = Px(4);
  });
  wide.Text(caption, L"a caption");
  wide.Cell(wide.Row(), L"a");
  wide.Layout();
  ExpectRect(wide.Box(caption), {4, 0, 56, 32}, "its words on lines of their own, within its margins");
  EXPECT_FLOAT_EQ(wide.Box(*wide.Table).Width, 64);
}

TEST(TableLayout, FixedLayoutAndCaptions) {
  TTablePage page([](TComputedStyle& s) { s.Width = Px(300); s.TableLayout = style::TTableLayout::Fixed; });
  dom::TElement& caption = page.Add(*page.Table, L"caption", [](TComputedStyle& s) { s.Display = TDisplay::TableCaption; });
  page.Text(caption, L"cap");
  dom::TElement& r0 = page.Row();
  dom::TElement& a = page.Cell(r0, L"a", [](TComputedStyle& s) { s.Width = Px(50); });
  dom::TElement& b = page.Cell(r0, L"b");
  dom::TElement& c = page.Cell(r0, L"c");
  page.Layout();
  ExpectRect(page.Box(caption), {0, 0, 300, 16}, "the caption above the grid");
  ExpectRect(page.Box(a), {2, 18, 52, 18}, "its given width and padding");
  ExpectRect(page.Box(b), {56, 18, 120, 18}, "the rest shared");
  ExpectRect(page.Box(c), {178, 18, 120, 18}, "the rest shared");
}

// In quirks mode a cell leaves out the user agent's default margins of what starts and ends
// its content (paragraphs, headings, lists), also through a block around them; margins
// between them and an author's margins stay.
TEST(TableLayout, QuirksModeCellsLeaveOutDefaultMarginsAtTheirEdges) {
  struct {
    const char* What;
    dom::TQuirksMode Mode;
    bool Quirky, Wrapped;
    float CellHeight;
  } cases[] = {
      {"quirks mode", dom::TQuirksMode::Quirks, true, false, 2 + 16 + 10 + 16},
      {"quirks mode, inside a block", dom::TQuirksMode::Quirks, true, true, 2 + 16 + 10 + 16},
      {"an author's margins stay", dom::TQuirksMode::Quirks, false, false, 2 + 10 + 16 + 10 + 16 + 10},
      {"standards mode keeps them", dom::TQuirksMode::NoQuirks, true, false, 2 + 10 + 16 + 10 + 16 + 10},
  };
  for (const auto& c : cases) {
    TTablePage page;
    page.Document.SetMode(c.Mode);
    dom::TElement& row = page.Row();
    dom::TElement& cell = page.Cell(row, L"", [](TComputedStyle& s) { s.VerticalAlign.Kind = style::TVerticalAlign::TKind::Top; });
    dom::TElement& parent = c.Wrapped ? page.Add(cell, L"div") : cell;
    for (const wchar_t* text : {L"one", L"two"}) {
      dom::TElement& p = page.Add(parent, L"p", [&](TComputedStyle& s) {
        s.MarginTop = s.MarginBottom = Px(10);
        s.MarginTopQuirky = s.MarginBottomQuirky = c.Quirky;
      });
      page.Text(p, text);
    }
    page.Layout();
    ExpectRect(page.Box(cell), {2, 2, 2 + 24, c.CellHeight}, c.What);
  }
}

// border-collapse: cells edge to edge, each with half of the widest border on each grid line
// (the table's own where it is wider), as the judge's browser gives it.
TEST(TableLayout, CollapsedBorders) {
  struct {
    const char* What;
    float TableBorder, CellBorder;
    TRect A, B, Table;
  } cases[] = {
      {"cells' borders of 1", 0, 1, {0.5, 0.5, 19, 19}, {19.5, 0.5, 19, 19}, {0, 0, 39, 19 + 1}},
      {"the table's wider border wins at the edge", 5, 3, {2.5, 2.5, 22, 23}, {24.5, 2.5, 22, 23}, {0, 0, 49, 28}},
  };
  for (const auto& c : cases) {
    TTablePage page([&](TComputedStyle& s) {
      s.BorderCollapse = true;
      for (auto* side : {&s.BorderTop, &s.BorderRight, &s.BorderBottom, &s.BorderLeft})
        *side = {c.TableBorder, c.TableBorder > 0 ? style::TBorderStyle::Solid : style::TBorderStyle::None};
    });
    dom::TElement& row = page.Row();
    auto bordered = [&](TComputedStyle& s) {
      for (auto* side : {&s.BorderTop, &s.BorderRight, &s.BorderBottom, &s.BorderLeft}) *side = {c.CellBorder, style::TBorderStyle::Solid};
    };
    dom::TElement& a = page.Cell(row, L"aa", bordered);
    dom::TElement& b = page.Cell(row, L"bb", bordered);
    page.Layout();
    ExpectRect(page.Box(a), c.A, c.What);
    ExpectRect(page.Box(b), c.B, c.What);
    ExpectRect(page.Box(*page.Table), c.Table, c.What);
  }
}

// A spanning cell's collapsed edge takes the widest border along it: below cells with
// borders of 1 and 5, the top of a cell of border 1 spanning both is half of 5.
TEST(TableLayout, CollapsedBordersAlongASpanTakeTheWidest) {
  TTablePage page([](TComputedStyle& s) { s.BorderCollapse = true; });
  auto bordered = [](float width) {
    return [width](TComputedStyle& s) {
      for (auto* side : {&s.BorderTop, &s.BorderRight, &s.BorderBottom, &s.BorderLeft}) side->Width = width, side->Style = style::TBorderStyle::Solid;
    };
  };
  dom::TElement& first = page.Row();
  page.Cell(first, L"aa", bordered(1));
  page.Cell(first, L"bb", bordered(5));
  dom::TElement& second = page.Row();
  dom::TElement& wide = page.Cell(second, L"cc", bordered(1));
  wide.SetAttribute(L"colspan", L"2");
  page.Layout();
  ExpectRect(page.Box(wide), {0.5, 2.5 + 23, 0.5 + 18 + 2.5 + 2.5 + 18 + 2.5, 2.5 + 18 + 0.5}, "below the wide border");
}

}  // namespace
}  // namespace layouttest
