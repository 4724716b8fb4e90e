// What the reader has selected on a laid-out page: a range of the document from where the
// mouse went down (anchor) to where it is (focus), by characters, words (double click) or
// paragraphs (triple click), extended with Shift, or the whole page; its plain text and HTML,
// its highlight per text run, its copy to the clipboard, and the cursor the mouse shows.
// Points are in page coordinates. UI thread only, the one the page is laid out on.
#pragma once
#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/selection/TextIndex.h"

namespace selection {

// The selected part of one text run.
struct THighlight {
  const layout::TTextFragment* Fragment = nullptr;
  size_t Start = 0, End = 0;  // characters of the fragment
  layout::TRect Rect;         // across the run's line; in the viewport's coordinates when Fixed
  bool Fixed = false;
};

class TSelection {
public:
  // measure: the one tree is laid out with; both outlive the selection.
  TSelection(const layout::TLayoutTree& tree, layout::TTextMeasure& measure);
  ~TSelection();
  TSelection(const TSelection&) = delete;
  TSelection& operator=(const TSelection&) = delete;

  // To be called after every layout of the tree: what was selected stays selected where its
  // text still shows; otherwise the selection goes.
  void LaidOut();

  // clicks: 1, 2 (a word) or 3 (a paragraph), as the system counts them; shift extends the
  // selection from its anchor to the point.
  void MouseDown(const TPoint& point, int clicks, bool shift);
  // While the button is down: the selection follows the point by the unit the click chose.
  void MouseMove(const TPoint& point);
  void MouseUp();
  bool Dragging() const { return FDragging; }

  void SelectAll();
  void Clear();
  bool Empty() const;
  TPosition Anchor() const { return FAnchor; }
  TPosition Focus() const { return FFocus; }

  std::wstring Text() const;
  std::wstring Html() const;
  std::vector<THighlight> Highlights() const;
  // Text and HTML to the clipboard (sourceUrl: the page's address, for the HTML); false when
  // nothing is selected or the clipboard refused.
  bool Copy(HWND owner, std::wstring_view sourceUrl) const;

private:
  enum class TUnit : unsigned char { Character, Word, Paragraph };
  // The start and end of the unit at place.
  std::pair<TPlace, TPlace> Span(TPlace place, TUnit unit) const;
  std::pair<TPlace, TPlace> WordAt(TPlace place) const;
  std::pair<TPlace, TPlace> ParagraphAt(TPlace place) const;
  // From and to, in document order; false when nothing is selected.
  bool Range(TPlace& from, TPlace& to) const;
  // Built when first asked for after a layout, so that a layout nobody selects on costs nothing.
  const TTextIndex& Index() const;

  const layout::TLayoutTree& FTree;
  layout::TTextMeasure& FMeasure;
  mutable std::unique_ptr<TTextIndex> FIndex;
  TPosition FAnchor, FFocus;
  TPosition FSpanStart, FSpanEnd;  // the unit the drag started on
  TUnit FUnit = TUnit::Character;
  bool FDragging = false;
};

}  // namespace selection
