// The text a laid-out page shows, as selection reads it: every run of document text in
// document order with what plain text puts before it (a space where a line wrapped at white
// space, line breaks between blocks, a tab between table cells), and the ways from a point on
// the page to a place in that text and from there to a place in the document and back.
#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "runtime/layout/Layout.h"

namespace selection {

// A place in the document: a text node and an offset in its data.
struct TPosition {
  const dom::TText* Node = nullptr;
  size_t Offset = 0;
  bool operator==(const TPosition&) const = default;
};

// A point under the mouse in page coordinates, with where the viewport is scrolled to: boxes
// fixed to the viewport are hit where they show.
struct TPoint {
  float X = 0, Y = 0;
  float ScrollX = 0, ScrollY = 0;
};

// A place in the index: before character Char of run Run.
struct TPlace {
  size_t Run = 0, Char = 0;
  auto operator<=>(const TPlace&) const = default;
};

struct TRun {
  const layout::TTextFragment* Fragment = nullptr;
  const layout::TLineBox* Line = nullptr;
  const dom::TText* Node = nullptr;
  std::wstring Before;  // plain text between the run before and this one
  bool Fixed = false;   // in a box fixed to the viewport
};

class TTextIndex {
public:
  // measure: the one tree was laid out with. The index reads the tree as it is laid out now.
  TTextIndex(const layout::TLayoutTree& tree, layout::TTextMeasure& measure);

  const std::vector<TRun>& Runs() const { return FRuns; }
  // Just past the last character of the last run.
  TPlace End() const;
  // The place nearest to the point: in the deepest box under it that holds text, on its line
  // nearest to the point, at the character boundary nearest to it (or, for characters, before
  // the character the point is over). None when no text shows.
  std::optional<TPlace> PlaceAt(const TPoint& point, bool characters = false) const;
  // None when the node's text does not show.
  std::optional<TPlace> PlaceOf(const TPosition& position) const;
  TPosition PositionOf(const TPlace& place) const;
  // The plain text from one place to another (from before to).
  std::wstring TextBetween(TPlace from, TPlace to) const;
  // Where character boundary index of a run is, across the run.
  float XOf(const TRun& run, size_t index) const;
  // The deepest box under the point (text runs aside), or null.
  const layout::TBox* BoxAt(const TPoint& point) const;
  // Whether the node has a box in the tree (its text may all have collapsed away).
  bool HasBox(const dom::TText& node) const { return FNodes.contains(&node); }
  const layout::TLayoutTree& Tree() const { return FTree; }

private:
  struct TBuild;
  const layout::TBox* Deepest(const layout::TBox& box, float x, float y, bool fixed, const TPoint& point) const;

  const layout::TLayoutTree& FTree;
  layout::TTextMeasure& FMeasure;
  std::vector<TRun> FRuns;
  std::unordered_map<const dom::TText*, std::pair<size_t, size_t>> FNodes;      // runs first to last
  std::unordered_map<const layout::TBox*, std::pair<size_t, size_t>> FBoxes;   // runs inside a box
};

}  // namespace selection
