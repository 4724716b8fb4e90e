// The formatting of one layout pass, shared by the block, inline and positioning stages: what
// they measure with, the containing blocks they pass down, the flow cursor with its pending
// collapsing margins, and the out-of-flow boxes left to place once their containing blocks
// are sized. Coordinates are page coordinates throughout.
#pragma once
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "runtime/dom/Node.h"
#include "runtime/layout/Box.h"
#include "runtime/layout/Floats.h"
#include "runtime/layout/ImageSizes.h"

namespace layout {

// Margins met in the flow that collapse together until something separates them. In quirks
// mode the user agent's quirky margins are dropped at the top of the body and of table cells,
// and at the bottom of a cell.
struct TMargins {
  float Positive = 0, Negative = 0;
  float QuirkyPositive = 0;
  bool AtQuirkyStart = false;
  void Add(float margin, bool quirky = false);
  float Sum() const { return std::max(Positive, QuirkyPositive) + Negative; }
  float QuirkyContainerSum() const { return Positive + Negative; }
};

struct TContaining {
  float X = 0, Width = 0;
  std::optional<float> Height;  // definite heights only: percentages of an auto height are auto
  float Y = 0;
};

// Where the next in-flow block goes. Boxes whose top collapses through to their first child
// wait here until something inside fixes where their border edge is; floats met meanwhile
// wait with them, as browsers place them where that edge ends up.
struct TFlowCursor {
  struct TDeferredFloat {
    TBox* Box;
    TContaining Containing;
    TFloats* Floats;
  };
  float Y = 0;  // the bottom edge of what came before (or the content top)
  TMargins Pending;
  std::vector<TBox*> Waiting;
  std::vector<TDeferredFloat> Floats;
  float Resolve();
  float Peek() const { return Y + Pending.Sum(); }
  // Places a float now, or once the waiting boxes are placed.
  void AddFloat(TBox& box, const TContaining& containing, TFloats& floats);
  void PlaceFloats(float y);
};

// min-content and max-content widths of a box's border box; ContentMin ignores the box's own
// width, as a flex item's automatic minimum size does.
struct TIntrinsic {
  float Min = 0, Max = 0;
  float ContentMin = 0;
};

// A table's rows and cells in their grid slots.
struct TTableCell {
  TBox* Box = nullptr;
  size_t Row = 0, Column = 0, ColumnSpan = 1, RowSpan = 1;
};
struct TTableRow {
  TBox* Box = nullptr;  // null: an anonymous row around cells (or other content) outside any row
  std::vector<TBox*> Cells;
};
struct TTableGrid {
  std::vector<TTableRow> Rows;
  std::vector<TTableCell> Cells;
  std::vector<TBox*> Captions, Groups, Others;
  std::vector<std::vector<int>> Slots;  // the cell (its index) in each row and column, -1 for none
  size_t Columns = 0;
};
// A column's constraints, from the cells in it: min- and max-content widths (border boxes),
// the largest percentage width asked for (0 for none), and whether a cell gives it a fixed width.
struct TTableColumn {
  float Min = 0, Max = 0, Percent = 0;
  bool Fixed = false;
};
using TTableColumns = std::vector<TTableColumn>;

bool IsTable(const TBox& box);
bool IsFlexContainer(const TBox& box);
bool IsFrameset(const TBox& box);

struct TLineWork;  // InlineLayout.cpp

class TFormatter {
public:
  // mode: the document's, for the quirks its pages expect of line heights and the root's height.
  TFormatter(TTextMeasure& measure, const TImageSizeSource& images, float viewportWidth, float viewportHeight,
             dom::TQuirksMode mode);
  ~TFormatter();
  TFormatter(const TFormatter&) = delete;
  TFormatter& operator=(const TFormatter&) = delete;

  // Lays out root as the root element's box in the initial containing block (the viewport).
  void LayoutRoot(TBox& root);

  // Block layout (BlockLayout.cpp)
  void ResolveEdges(TBox& box, float containingWidth);
  void LayoutFlowBlock(TBox& box, const TContaining& containing, TFlowCursor& cursor, TFloats& floats);
  void LayoutBlockChildren(TBox& box, const TContaining& content, TFlowCursor& cursor, TFloats& floats);
  // A box that makes its own formatting context at (x, y), given its border-box width.
  // contentHeight, when given, is the height the box must take (an absolutely positioned box
  // stretched between top and bottom).
  void LayoutRootOfContext(TBox& box, float x, float y, float width, std::optional<float> containingHeight,
                           std::optional<float> contentHeight = {});
  float ShrinkToFit(TBox& box, float available);
  TIntrinsic Intrinsic(TBox& box);
  // Replaced elements (ReplacedLayout.cpp)
  void SizeReplaced(TBox& box, const TContaining& containing);
  void SizeAltText(TBox& box, const std::wstring& alt);
  std::optional<float> SpecifiedHeight(const TBox& box, std::optional<float> containingHeight) const;
  float ClampHeight(const TBox& box, float height, std::optional<float> containingHeight) const;
  float QuirkyRootHeight(const TBox& root) const;
  bool IsQuirkyContainer(const TBox& box) const;
  void StretchQuirkyBody(TBox& body, float marginsBelow) const;
  // A float is sized at the page origin, then placed in the flow and moved there.
  void SizeFloat(TBox& box, const TContaining& containing);
  // An atomic inline is laid out at the page origin before its line is known.
  void SizeAtomicInline(TBox& box, const TContaining& containing);
  void PlaceMarker(TBox& item);

  // Inline layout (InlineLayout.cpp)
  void LayoutInlineContent(TBox& box, const TContaining& content, TFlowCursor& cursor, TFloats& floats);
  const std::vector<TInlineItem>& ItemsOf(TBox& container);
  TIntrinsic InlineIntrinsic(TBox& container);
  float TextWidth(const TInlineItem& item, size_t start, size_t end);

  // Tables (TableLayout.cpp)
  TTableGrid GridOf(TBox& table);
  // border-collapse: the borders of the table and its cells, halves of the widest that meet.
  void CollapseBorders(TBox& table);
  TTableColumns ColumnWidths(TBox& table, const TTableGrid& grid);
  TIntrinsic TableIntrinsic(TBox& table);
  void LayoutTableContent(TBox& table, const TContaining& content, TFlowCursor& cursor);

  // Flex containers (FlexLayout.cpp)
  TIntrinsic FlexIntrinsic(TBox& container);
  void LayoutFlexContent(TBox& container, const TContaining& content, TFlowCursor& cursor);

  // Framesets (FramesetLayout.cpp)
  void LayoutFrameset(TBox& frameset, const TRect& area);

  // Positioning (Positioned.cpp)
  void QueuePositioned(TBox& box, float staticX, float staticY);
  void LayoutPositioned();
  void ApplyRelativeOffsets(TBox& box);

  TFontId FontFor(const style::TComputedStyle& style);
  TFontMetrics MetricsOf(const style::TComputedStyle& style, TFontId* font = nullptr);
  float LineHeightOf(const style::TComputedStyle& style);

private:
  std::optional<float> QuirkyPercentBase(const TBox& box) const;

  TTextMeasure& FMeasure;
  const TImageSizeSource& FImages;
  float FViewportWidth, FViewportHeight;
  dom::TQuirksMode FMode;
  std::vector<TBox*> FPositioned;  // in the order met; each holds its static position in its frame
  std::unordered_set<const TBox*> FQueued;  // a box laid out again is queued once
  std::unordered_map<const TBox*, TIntrinsic> FIntrinsic;
  std::unordered_map<const style::TComputedStyle*, TFontId> FFonts;
  std::unordered_map<const TBox*, TEdges> FCollapsed;  // borders of collapsing tables and their cells
  std::unique_ptr<TLineWork> FLineWork;  // inline layout's, between containers
  std::unique_ptr<TInlineContent> FCollected;  // inline content as it is collected, between containers
};

// Puts a sized float in its place, no higher than top, and moves it there.
void PlaceFloat(TBox& box, const TContaining& containing, TFloats& floats, float top);
// Moves a laid-out box and everything laid out inside it.
// Fixed-position boxes inside stay put when skipFixed (their containing block is the viewport).
void MoveBox(TBox& box, float dx, float dy, bool skipFixed = false);
// The baseline an inline-level block container gives its line: its last line box's, or its
// bottom margin edge when it has none or clips its content.
std::optional<float> LastBaseline(const TBox& box);
// Lengths far outside any page are held to this, so sums stay finite.
constexpr float kLargest = 33554428;  // what browsers' fixed-point lengths can hold
inline float Clamp(float length) { return std::isnan(length) ? 0 : std::clamp(length, -kLargest, kLargest); }
// A fixed length resolved against reference, in browsers' 1/64 px; anything else is 0.
float Px(const style::TLength& length, float reference);
// A border-box width held between the box's min-width and max-width, and never below its edges.
float ClampWidth(TFormatter& formatter, TBox& box, float borderWidth, float containingWidth, float available);

}  // namespace layout
