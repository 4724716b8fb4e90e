/*
 * Flattens a laid-out tree into a list of visible text runs in box order, each with the separator
 * that goes before it, and converts between points, places in runs and positions in nodes. The
 * constructor collects all text fragments, sorts them by box, then walks the boxes to emit the
 * runs and to record which range of runs belongs to each box and node. The lookups only read these
 * tables. Runs point at the tree's fragments and lines, so an index must not be used after the
 * next layout.
 */
#include "runtime/selection/TextIndex.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <functional>

#include "runtime/dom/Node.h"

namespace selection {

namespace {

using layout::TBox;
using layout::TBoxKind;

// The right and bottom edges are outside, so two boxes that touch never both claim a point.
bool Inside(const layout::TRect& r, float x, float y) { return x >= r.X && x < r.Right() && y >= r.Y && y < r.Bottom(); }

bool IsFixed(const TBox& box) { return box.Style && box.Style->Position == style::TPosition::Fixed; }

bool IsSpace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\r' || c == L'\f'; }

// How far v is from the range [low, high]: 0 inside it.
float Distance(float v, float low, float high) { return v < low ? low - v : v > high ? v - high : 0; }

// Blocks are set apart by line breaks; paragraphs and headings with a bottom margin of at least
// half their font size by an empty line, as browsers copy them.
bool IsBlock(const TBox& box) {
  return box.Kind == TBoxKind::Container && !box.InlineLevel && !box.IsFloat() && !box.IsOutOfFlow() &&
         box.Style->Display != style::TDisplay::TableCell;
}

bool EndsWithEmptyLine(const TBox& box) {
  const dom::TElement* e = box.Element;
  if (!e || !(e->IsHtml(L"p") || e->IsHtml(L"h1") || e->IsHtml(L"h2") || e->IsHtml(L"h3") || e->IsHtml(L"h4") ||
              e->IsHtml(L"h5") || e->IsHtml(L"h6")))
    return false;
  // At a font size of 16, a bottom margin of 8 is enough for the empty line and 7 is not.
  return box.Margin.Bottom * 2 >= box.Style->FontSize;
}

bool FollowsCell(const TBox& cell) {
  if (!cell.Parent) return false;
  for (const auto& sibling : cell.Parent->Children) {
    // Only siblings before the cell count, so the first cell of a row gets no tab and each later
    // one does.
    if (sibling.get() == &cell) return false;
    if (sibling->Style->Display == style::TDisplay::TableCell) return true;
  }
  return false;
}

}  // namespace

struct TTextIndex::TBuild {
  struct TPlaced {
    const layout::TTextFragment* Fragment;
    const layout::TLineBox* Line;
  };
  TTextIndex& Index;
  std::vector<TPlaced> Fragments;  // by box, each box's in line order
  std::wstring Pending;  // what goes between the last run and the next one
  bool Space = false;    // white space collapsed away since the last run

  // Fragments are stored in the lines of the box that lays them out, not in their own text box.
  // Gathering them first lets Text find those of one box by a search.
  void Collect(const TBox& box) {
    for (const layout::TLineBox& line : box.Lines)
      for (const layout::TTextFragment& fragment : line.Texts) Fragments.push_back({&fragment, &line});
    for (const auto& child : box.Children) Collect(*child);
  }
  // std::less orders unrelated pointers consistently, which a plain comparison does not promise.
  // The order only groups fragments by box and says nothing about the document.
  static bool ByBox(const TPlaced& a, const TPlaced& b) { return std::less<>()(a.Fragment->Box, b.Fragment->Box); }

  // At least count line breaks before the next run, counting those already there.
  void Newlines(size_t count) {
    // Before the first run there is nothing to set apart.
    if (Index.FRuns.empty()) return;
    // Only line breaks at the end of Pending count. A paragraph that asked for two, followed by a
    // block that asks for one, still gives two.
    size_t there = 0;
    while (there < Pending.size() && Pending[Pending.size() - 1 - there] == L'\n') ++there;
    if (there < count) Pending.append(count - there, L'\n');
  }

  void Text(const TBox& box, bool fixed) {
    const std::wstring& data = box.Text;
    const style::TWhiteSpace ws = box.Style->WhiteSpace;
    // With the other values a newline in the source is ordinary white space and collapses like a
    // space.
    const bool keepsNewlines = ws != style::TWhiteSpace::Normal && ws != style::TWhiteSpace::Nowrap;
    const bool shows = box.Node && box.Style->Visibility == style::TVisibility::Visible;
    // What the lines leave out of the node: preserved newlines, or white space collapsed away.
    auto gap = [&](size_t from, size_t to) {
      for (size_t i = from; i < to && i < data.size(); ++i) {
        if (data[i] == L'\n' && keepsNewlines)
          Pending += L'\n';
        else if (IsSpace(data[i]))
          Space = true;
      }
    };
    const size_t firstRun = Index.FRuns.size();
    size_t at = 0;
    // A fragment with nothing but its box set serves as the search key.
    layout::TTextFragment key;
    key.Box = &box;
    auto [first, last] = std::equal_range(Fragments.begin(), Fragments.end(), TPlaced{&key, nullptr}, ByBox);
    for (auto placed = first; placed != last; ++placed) {
      auto [fragment, line] = *placed;
      // Source offsets refer to the node's own text. What lies between the end of the last
      // fragment and the start of this one was left out by layout and goes to gap.
      const size_t start = fragment->SourceOffset(0), end = fragment->SourceOffset(fragment->Text.size());
      gap(at, start);
      at = std::max(at, end);
      // Hidden text still moves at forward and leaves its gaps, but makes no run.
      if (!shows) continue;
      TRun run{fragment, line, box.Node, {}, fixed};
      // Pending separators win over a collapsed space, and the space counts only when the run
      // starts on another line: "one" and "two" wrapped onto two lines copy as "one two".
      if (!Index.FRuns.empty()) {
        if (!Pending.empty())
          run.Before = Pending;
        else if (Space && line != Index.FRuns.back().Line)
          run.Before = L" ";
      }
      // Cleared after the first run as well, so breaks before any text are dropped rather than
      // kept for the second run.
      Pending.clear();
      Space = false;
      Index.FRuns.push_back(std::move(run));
    }
    // White space after the last fragment is remembered for the run that follows, which may come
    // from another box.
    gap(at, data.size());
    // A node without visible runs is recorded too, with an empty range that marks where its text
    // would have been; PlaceOf relies on that.
    if (box.Node) Index.FNodes[box.Node] = {firstRun, Index.FRuns.size()};
  }

  void Walk(const TBox& box, bool fixed) {
    switch (box.Kind) {
      case TBoxKind::Text: Text(box, fixed); return;
      case TBoxKind::LineBreak: Pending += L'\n'; return;
      // List markers are not part of the document's text and cannot be selected.
      case TBoxKind::Marker: return;
      default: break;
    }
    const bool block = IsBlock(box);
    if (box.Style->Display == style::TDisplay::TableCell && FollowsCell(box) && !Index.FRuns.empty()) Pending += L'\t';
    if (block) Newlines(1);
    const size_t first = Index.FRuns.size();
    // Everything inside a fixed box is fixed too, so its coordinates are the viewport's.
    for (const auto& child : box.Children) Walk(*child, fixed || IsFixed(*child));
    // The half-open range covers all runs at any depth below the box, which is what PlaceAt
    // searches when the box is hit.
    Index.FBoxes[&box] = {first, Index.FRuns.size()};
    if (block) Newlines(EndsWithEmptyLine(box) ? 2 : 1);
  }
};

TTextIndex::TTextIndex(const layout::TLayoutTree& tree, layout::TTextMeasure& measure) : FTree(tree), FMeasure(measure) {
  // The index then stays empty and its lookups find nothing.
  if (!tree.Root()) return;
  TBuild build{*this};
  build.Collect(*tree.Root());
  // Must come before Walk, since Text does a binary search by box. The stable sort keeps each
  // box's fragments in line order.
  std::stable_sort(build.Fragments.begin(), build.Fragments.end(), TBuild::ByBox);
  build.Walk(*tree.Root(), IsFixed(*tree.Root()));
}

TPlace TTextIndex::End() const {
  if (FRuns.empty()) return {};
  return {FRuns.size() - 1, FRuns.back().Fragment->Text.size()};
}

float TTextIndex::XOf(const TRun& run, size_t index) const {
  const layout::TTextFragment& f = *run.Fragment;
  // Both ends use the fragment's own geometry and need no measuring.
  if (index == 0) return f.X;
  if (index >= f.Text.size()) return f.X + f.Width;
  const std::wstring_view prefix(f.Text.data(), index);
  // Justified spaces are wider than the font's. With a letter spacing of 1 and 2 extra per space,
  // index 4 in "ab cd" lies 4 + 2 beyond the measured advance.
  const auto spaces = static_cast<float>(std::count(prefix.begin(), prefix.end(), L' '));
  return f.X + FMeasure.Advance(f.Font, prefix) + f.LetterSpacing * static_cast<float>(index) + f.SpaceExtra * spaces;
}

const TBox* TTextIndex::Deepest(const TBox& box, float x, float y, bool fixed, const TPoint& point) const {
  // Text and markers are never the result, so a hit on them falls to a box around them.
  if (box.Kind == TBoxKind::Text || box.Kind == TBoxKind::Marker) return nullptr;
  if (!fixed && IsFixed(box)) {
    fixed = true;
    // From a fixed box down, the point is compared in viewport coordinates. The flag passes this
    // on to the descendants.
    x = point.X - point.ScrollX, y = point.Y - point.ScrollY;
  }
  // Content that is clipped away cannot be hit. Children are tried from last to first, so where
  // siblings overlap the later one wins.
  if (!box.ClipsContent() || Inside(box.PaddingBox(), x, y))
    for (auto child = box.Children.rbegin(); child != box.Children.rend(); ++child)
      if (const TBox* found = Deepest(**child, x, y, fixed, point)) return found;
  // An inline box may be split over several lines, so each piece is tested instead of one frame.
  if (box.Kind == TBoxKind::Inline) {
    for (const layout::TInlineFragment& fragment : box.Fragments)
      if (Inside(fragment.BorderBox, x, y)) return &box;
    return nullptr;
  }
  return Inside(box.Frame, x, y) ? &box : nullptr;
}

const TBox* TTextIndex::BoxAt(const TPoint& point) const {
  return FTree.Root() ? Deepest(*FTree.Root(), point.X, point.Y, false, point) : nullptr;
}

std::optional<TPlace> TTextIndex::PlaceAt(const TPoint& point, bool characters) const {
  if (FRuns.empty()) return std::nullopt;
  std::pair<size_t, size_t> range{0, FRuns.size()};
  // Climbs from the box under the point to the nearest one that contains runs, so a click in the
  // empty part of a column picks text from that column. If there is none, all runs compete.
  for (const TBox* box = BoxAt(point); box; box = box->Parent) {
    auto found = FBoxes.find(box);
    if (found != FBoxes.end() && found->second.first < found->second.second) {
      range = found->second;
      break;
    }
  }
  size_t best = range.first;
  // The vertical distance decides first and the horizontal one only breaks ties, so a point beside
  // a line stays on that line. On a full tie the earlier run is kept.
  float bestY = INFINITY, bestX = INFINITY;
  for (size_t i = range.first; i < range.second; ++i) {
    const TRun& run = FRuns[i];
    const float x = run.Fixed ? point.X - point.ScrollX : point.X, y = run.Fixed ? point.Y - point.ScrollY : point.Y;
    const float dy = Distance(y, run.Line->Rect.Y, run.Line->Rect.Bottom());
    const float dx = Distance(x, run.Fragment->X, run.Fragment->X + run.Fragment->Width);
    if (dy < bestY || (dy == bestY && dx < bestX)) best = i, bestY = dy, bestX = dx;
  }
  // The boundary nearest to x: the last one at or left of it, or the one after when nearer.
  const TRun& run = FRuns[best];
  const std::wstring_view text = run.Fragment->Text;
  const float x = run.Fixed ? point.X - point.ScrollX : point.X;
  size_t low = 0, high = text.size();
  while (low < high) {
    // Rounded up, so that setting low to middle always advances and the loop ends.
    const size_t middle = (low + high + 1) / 2;
    if (XOf(run, middle) <= x)
      low = middle;
    else
      high = middle - 1;
  }
  // With boundaries at 10 and 20, an x of 16 moves on to 20, while 15 stays at 10.
  if (!characters && low < text.size() && XOf(run, low + 1) - x < x - XOf(run, low)) ++low;
  if (low > 0 && low < text.size() && text[low] >= 0xDC00 && text[low] <= 0xDFFF) --low;  // not inside a pair
  return TPlace{best, low};
}

std::optional<TPlace> TTextIndex::PlaceOf(const TPosition& position) const {
  auto found = position.Node ? FNodes.find(position.Node) : FNodes.end();
  if (found == FNodes.end()) return std::nullopt;
  auto [first, last] = found->second;
  // The node shows no text: the place is the start of the run that follows it, or the end of the
  // last run.
  if (first == last) return first < FRuns.size() ? TPlace{first, 0} : End();
  for (size_t r = first; r < last; ++r) {
    const layout::TTextFragment& f = *FRuns[r].Fragment;
    // The offset falls in text left out before this run, so it snaps forward to the run's start.
    if (position.Offset < f.SourceOffset(0)) return TPlace{r, 0};
    // Past this run, so a later run of the node is tried; if none fits, the end of its last run is
    // returned below.
    if (position.Offset > f.SourceOffset(f.Text.size())) continue;
    size_t low = 0, high = f.Text.size();
    // Finds the last boundary whose source offset does not exceed the position's.
    while (low < high) {
      const size_t middle = (low + high + 1) / 2;
      if (f.SourceOffset(middle) <= position.Offset)
        low = middle;
      else
        high = middle - 1;
    }
    return TPlace{r, low};
  }
  return TPlace{last - 1, FRuns[last - 1].Fragment->Text.size()};
}

TPosition TTextIndex::PositionOf(const TPlace& place) const {
  // Covers an empty index, where even the place {0, 0} has no run.
  if (place.Run >= FRuns.size()) return {};
  const TRun& run = FRuns[place.Run];
  return {run.Node, run.Fragment->SourceOffset(place.Char)};
}

std::wstring TTextIndex::TextBetween(TPlace from, TPlace to) const {
  std::wstring text;
  if (!(from < to) || FRuns.empty()) return text;
  // An end beyond the last run would otherwise index past the list.
  to = std::min(to, End());
  for (size_t r = from.Run; r <= to.Run; ++r) {
    const TRun& run = FRuns[r];
    const size_t begin = r == from.Run ? from.Char : 0;
    const size_t end = r == to.Run ? to.Char : run.Fragment->Text.size();
    // The first run's separator lies outside the range. So does the last run's when the range ends
    // before its first character: a selection up to the start of the next paragraph copies no
    // trailing line break.
    if (r != from.Run && end > 0) text += run.Before;
    if (end > begin) text.append(run.Fragment->Text, begin, end - begin);
  }
  // Done on the finished text, so no-break spaces reach the reader's paste as ordinary ones.
  std::replace(text.begin(), text.end(), L'\u00A0', L' ');
  return text;
}

}  // namespace selection
