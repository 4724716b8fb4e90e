/*
 * Edits one string through two offsets, Caret and Anchor, which may stand in either order. Moves
 * shift Caret and pull Anchor along unless the selection is being extended. Typing and deleting
 * both end in Insert, which replaces the range between the two and leaves them together after the
 * new text.
 */
#include "runtime/forms/TextEdit.h"

#include <algorithm>
#include <cwctype>

namespace forms {

namespace {
bool IsLow(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsHigh(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// offset moved off the middle of a surrogate pair, to the pair's start.
size_t Whole(const std::wstring& text, size_t offset) {
  offset = std::min(offset, text.size());
  if (offset > 0 && offset < text.size() && IsLow(text[offset]) && IsHigh(text[offset - 1])) --offset;
  return offset;
}
// Both halves of a surrogate pair count as word characters, so a run never ends inside a pair.
bool IsWordCharacter(wchar_t c) { return std::iswalnum(c) || c == L'_' || IsHigh(c) || IsLow(c); }
}  // namespace

size_t TTextEdit::WordBoundary(bool forward) const {
  // In "ab, cd" forward goes from 0 to 4, past the word and the marks after it; backward goes from
  // 4 to 0.
  size_t at = Caret;
  if (forward) {
    while (at < Text.size() && IsWordCharacter(Text[at])) ++at;
    while (at < Text.size() && !IsWordCharacter(Text[at])) ++at;
  } else {
    while (at > 0 && !IsWordCharacter(Text[at - 1])) --at;
    while (at > 0 && IsWordCharacter(Text[at - 1])) --at;
  }
  return at;
}

void TTextEdit::SelectWordAt(size_t offset) {
  // With empty text, probe below would be 0 - 1 and wrap around.
  if (Text.empty()) return;
  offset = Whole(Text, offset);
  // The character after the offset decides, or the one before at the end of the text.
  const size_t probe = offset < Text.size() ? offset : offset - 1;
  const bool word = IsWordCharacter(Text[probe]);
  size_t start = probe, end = probe;
  while (start > 0 && IsWordCharacter(Text[start - 1]) == word) --start;
  while (end < Text.size() && IsWordCharacter(Text[end]) == word) ++end;
  Anchor = start;
  Caret = end;
}

void TTextEdit::MoveTo(size_t offset, bool extend) {
  Caret = Whole(Text, offset);
  if (!extend) Anchor = Caret;
}

void TTextEdit::MoveBy(int characters, bool extend) {
  if (!extend && HasSelection() && characters != 0) {
    // An arrow without Shift collapses the selection to the side it points to.
    MoveTo(characters < 0 ? SelectionStart() : SelectionEnd(), false);
    return;
  }
  size_t caret = Caret;
  // When caret - 1 lands on a pair's second half, Whole moves it on to the pair's start.
  for (; characters < 0 && caret > 0; ++characters) caret = Whole(Text, caret - 1);
  for (; characters > 0 && caret < Text.size(); --characters)
    caret += caret + 1 < Text.size() && IsHigh(Text[caret]) && IsLow(Text[caret + 1]) ? 2 : 1;
  MoveTo(caret, extend);
}

void TTextEdit::SelectAll() {
  Anchor = 0;
  Caret = Text.size();
}

void TTextEdit::Insert(std::wstring_view text) {
  const size_t start = SelectionStart();
  Text.replace(start, SelectionEnd() - start, text);
  Caret = Anchor = start + text.size();
}

void TTextEdit::DeleteBackward() {
  // Selects the one character to delete; at the start of the text nothing gets selected and Insert
  // changes nothing.
  if (!HasSelection()) MoveBy(-1, true);
  Insert({});
}

void TTextEdit::DeleteForward() {
  if (!HasSelection()) MoveBy(1, true);
  Insert({});
}

void TTextEdit::Set(std::wstring text) {
  Text = std::move(text);
  Caret = Anchor = Text.size();
}

}  // namespace forms
