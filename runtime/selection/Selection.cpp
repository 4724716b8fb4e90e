/*
 * Turns clicks and drags into two document positions and derives text, HTML and highlights from
 * them. The members hold positions (a node and an offset), which keep their meaning across
 * layouts; places (a run and a character) fit one index only, so they are looked up afresh in each
 * operation. MouseDown records the unit first hit, MouseMove stretches the selection from it until
 * MouseUp, and the reading methods go through Range, which orders the ends.
 */
#include "runtime/selection/Selection.h"

#include <algorithm>
#include <cwctype>

#include "runtime/selection/Clipboard.h"
#include "runtime/selection/Markup.h"

namespace selection {

namespace {

enum class TClass : unsigned char { Word, Space, Other };

TClass ClassOf(wchar_t c) {
  if (std::iswalnum(c) || c == L'_') return TClass::Word;
  // The no-break space counts as white space here, so a word selected by double click takes it
  // along too.
  if (c == L' ' || c == L'\t' || c == L'\u00A0') return TClass::Space;
  return TClass::Other;
}

size_t Length(const std::vector<TRun>& runs, size_t run) { return runs[run].Fragment->Text.size(); }
wchar_t CharAt(const std::vector<TRun>& runs, TPlace p) { return runs[p.Run].Fragment->Text[p.Char]; }

// Moves a character place to the character before it, into the run before when the two join
// with nothing between them; false where the text breaks.
bool StepBack(const std::vector<TRun>& runs, TPlace& p) {
  if (p.Char > 0) {
    --p.Char;
    return true;
  }
  // Before describes the gap in front of its own run, so stepping back checks the current run and
  // stepping forward checks the next one.
  if (p.Run == 0 || !runs[p.Run].Before.empty()) return false;
  --p.Run;
  p.Char = Length(runs, p.Run) - 1;
  return true;
}

bool StepForward(const std::vector<TRun>& runs, TPlace& p) {
  if (p.Char + 1 < Length(runs, p.Run)) {
    ++p.Char;
    return true;
  }
  if (p.Run + 1 >= runs.size() || !runs[p.Run + 1].Before.empty()) return false;
  p = {p.Run + 1, 0};
  return true;
}

// An apostrophe between letters belongs to the word ("don't").
TClass ClassAt(const std::vector<TRun>& runs, TPlace p) {
  const wchar_t c = CharAt(runs, p);
  if (c != L'\'' && c != L'\u2019') return ClassOf(c);
  TPlace before = p, after = p;
  // The neighbours are judged by ClassOf, not ClassAt, so this does not recurse and two
  // apostrophes in a row do not join letters.
  const bool inside = StepBack(runs, before) && ClassOf(CharAt(runs, before)) == TClass::Word &&
                      StepForward(runs, after) && ClassOf(CharAt(runs, after)) == TClass::Word;
  return inside ? TClass::Word : TClass::Other;
}

// A single space in Before, as left by a wrapped line, does not end the paragraph.
bool BreaksParagraph(const TRun& run) { return run.Before.find_first_of(L"\n\t") != std::wstring::npos; }

}  // namespace

TSelection::TSelection(const layout::TLayoutTree& tree, layout::TTextMeasure& measure) : FTree(tree), FMeasure(measure) {}

TSelection::~TSelection() = default;

const TTextIndex& TSelection::Index() const {
  if (!FIndex) FIndex = std::make_unique<TTextIndex>(FTree, FMeasure);
  return *FIndex;
}

void TSelection::LaidOut() {
  // The old index describes the previous layout and goes even when nothing is selected; it is
  // rebuilt here only if there is a selection to check.
  FIndex.reset();
  if (!FAnchor.Node) return;
  const TTextIndex& index = Index();
  // The span ends are checked as well, since a drag that is still going on measures from them.
  if (!index.PlaceOf(FAnchor) || !index.PlaceOf(FFocus) || !index.PlaceOf(FSpanStart) || !index.PlaceOf(FSpanEnd)) Clear();
}

std::pair<TPlace, TPlace> TSelection::Span(TPlace place, TUnit unit) const {
  switch (unit) {
    case TUnit::Word: return WordAt(place);
    case TUnit::Paragraph: return ParagraphAt(place);
    // A character unit is an empty span: a click alone places both ends at one boundary and
    // selects nothing.
    default: return {place, place};
  }
}

// A run of letters and digits (apostrophes between them too) with the white space after it, as
// Windows selects words; a run of white space; or one other character.
std::pair<TPlace, TPlace> TSelection::WordAt(TPlace place) const {
  const std::vector<TRun>& runs = Index().Runs();
  TPlace at = place;
  // A place at the end of a run is the boundary after its last character, so that character
  // decides.
  at.Char = std::min(at.Char, Length(runs, at.Run) - 1);
  const TClass kind = ClassAt(runs, at);
  TPlace first = at, last = at;
  if (kind != TClass::Other) {
    // p steps ahead and first follows only after the class matched, so the failing step leaves
    // first on the last good character.
    for (TPlace p = at; StepBack(runs, p) && ClassAt(runs, p) == kind;) first = p;
    for (TPlace p = at; StepForward(runs, p) && ClassAt(runs, p) == kind;) last = p;
  }
  if (kind == TClass::Word)
    for (TPlace p = last; StepForward(runs, p) && ClassAt(runs, p) == TClass::Space;) last = p;
  // The end is exclusive. In "one two" a place at 1 finds characters 0 to 2, adds the space at 3
  // and returns 0 to 4.
  return {first, {last.Run, last.Char + 1}};
}

// The runs between two line breaks (blocks, <br>, preserved newlines) or table cells.
std::pair<TPlace, TPlace> TSelection::ParagraphAt(TPlace place) const {
  const std::vector<TRun>& runs = Index().Runs();
  // The break is stored with the run after it: going back stops on a run that begins a paragraph,
  // going forward stops just before the next such run.
  size_t first = place.Run, last = place.Run;
  while (first > 0 && !BreaksParagraph(runs[first])) --first;
  while (last + 1 < runs.size() && !BreaksParagraph(runs[last + 1])) ++last;
  return {{first, 0}, {last, Length(runs, last)}};
}

void TSelection::MouseDown(const TPoint& point, int clicks, bool shift) {
  if (shift && FAnchor.Node) {
    FUnit = TUnit::Character;
    // The span shrinks to the anchor, so MouseMove can extend to either side of it. FDragging has
    // to be set before that call, which otherwise returns at once.
    FSpanStart = FSpanEnd = FAnchor;
    FDragging = true;
    MouseMove(point);
    return;
  }
  FUnit = clicks >= 3 ? TUnit::Paragraph : clicks == 2 ? TUnit::Word : TUnit::Character;
  // Words and paragraphs ask for the character under the point; the nearest boundary could already
  // belong to the next word.
  const std::optional<TPlace> place = Index().PlaceAt(point, FUnit != TUnit::Character);
  if (!place) {
    Clear();
    return;
  }
  auto [start, end] = Span(*place, FUnit);
  // The span is kept apart from anchor and focus because MouseMove may swap the end that the
  // anchor sits on.
  FSpanStart = FAnchor = Index().PositionOf(start);
  FSpanEnd = FFocus = Index().PositionOf(end);
  FDragging = true;
}

void TSelection::MouseMove(const TPoint& point) {
  if (!FDragging) return;
  const std::optional<TPlace> place = Index().PlaceAt(point, FUnit != TUnit::Character);
  const std::optional<TPlace> spanStart = Index().PlaceOf(FSpanStart), spanEnd = Index().PlaceOf(FSpanEnd);
  // With no place to go to, the selection stays as it was.
  if (!place || !spanStart || !spanEnd) return;
  auto [start, end] = Span(*place, FUnit);
  // The anchor moves to the far end of the first unit so that this unit stays selected. In "one
  // two three", a double click on "two" spans 4 to 8; dragging back to "one" gives anchor 8 and
  // focus 0.
  if (start < *spanStart) {
    FAnchor = FSpanEnd;
    FFocus = Index().PositionOf(start);
  } else {
    FAnchor = FSpanStart;
    // The larger end keeps the whole first unit selected while the mouse is still inside it.
    FFocus = Index().PositionOf(std::max(end, *spanEnd));
  }
}

void TSelection::MouseUp() { FDragging = false; }

void TSelection::SelectAll() {
  // Ends a running drag, so that the next mouse move does not cut the selection down again.
  FDragging = false;
  if (Index().Runs().empty()) {
    Clear();
    return;
  }
  FUnit = TUnit::Character;
  FSpanStart = FAnchor = Index().PositionOf({0, 0});
  FSpanEnd = FFocus = Index().PositionOf(Index().End());
}

void TSelection::Clear() {
  FAnchor = FFocus = FSpanStart = FSpanEnd = {};
  FDragging = false;
}

bool TSelection::Range(TPlace& from, TPlace& to) const {
  // A cleared selection has null nodes, for which PlaceOf finds no place, so it needs no test of
  // its own.
  const std::optional<TPlace> anchor = Index().PlaceOf(FAnchor), focus = Index().PlaceOf(FFocus);
  if (!anchor || !focus) return false;
  from = std::min(*anchor, *focus);
  to = std::min(std::max(*anchor, *focus), Index().End());
  // Two equal ends are a caret, which counts as nothing selected.
  return from < to;
}

bool TSelection::Empty() const {
  TPlace from, to;
  return !Range(from, to);
}

std::wstring TSelection::Text() const {
  TPlace from, to;
  return Range(from, to) ? Index().TextBetween(from, to) : std::wstring();
}

std::wstring TSelection::Html() const {
  TPlace from, to;
  return Range(from, to) ? RangeMarkup(Index(), Index().PositionOf(from), Index().PositionOf(to)) : std::wstring();
}

std::vector<THighlight> TSelection::Highlights() const {
  std::vector<THighlight> highlights;
  TPlace from, to;
  if (!Range(from, to)) return highlights;
  const std::vector<TRun>& runs = Index().Runs();
  for (size_t r = from.Run; r <= to.Run; ++r) {
    const TRun& run = runs[r];
    const size_t start = r == from.Run ? from.Char : 0;
    const size_t end = r == to.Run ? to.Char : Length(runs, r);
    // Skips a run the range only touches, such as the last one when the selection ends before its
    // first character.
    if (end <= start) continue;
    const float left = Index().XOf(run, start), right = Index().XOf(run, end);
    // The height comes from the line, not the run, so that runs of different font sizes on one
    // line are marked equally high.
    const layout::TRect& line = run.Line->Rect;
    highlights.push_back({run.Fragment, start, end, {left, line.Y, right - left, line.Height}, run.Fixed});
  }
  return highlights;
}

bool TSelection::Copy(HWND owner, std::wstring_view sourceUrl) const {
  // Returns before the clipboard is opened, so copying nothing leaves its content alone.
  if (Empty()) return false;
  return WriteClipboard(owner, Text(), HtmlClipboardData(Html(), sourceUrl));
}

}  // namespace selection
