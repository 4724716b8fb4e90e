// The text of a field being edited: its characters, the caret and the other end of the
// selection, and the edits a field's keys make (typing over the selection, deleting, moving
// the caret with or without extending the selection). Offsets are UTF-16 positions that never
// split a surrogate pair.
#pragma once
#include <string>
#include <string_view>

namespace forms {

struct TTextEdit {
  std::wstring Text;
  size_t Caret = 0;
  size_t Anchor = 0;  // equal to Caret when nothing is selected

  size_t SelectionStart() const { return Caret < Anchor ? Caret : Anchor; }
  size_t SelectionEnd() const { return Caret < Anchor ? Anchor : Caret; }
  bool HasSelection() const { return Caret != Anchor; }
  std::wstring Selected() const { return Text.substr(SelectionStart(), SelectionEnd() - SelectionStart()); }

  // Puts the caret at offset (held within the text); extend keeps the anchor where it is.
  void MoveTo(size_t offset, bool extend);
  void MoveBy(int characters, bool extend);  // a pair counts as one character
  void SelectAll();
  // Where Ctrl+arrows go from the caret: the start of the next word (forward), or of this or
  // the previous word (backward), words being runs of letters, digits and underscores.
  size_t WordBoundary(bool forward) const;
  // Selects the word at offset (a double click), or the run of blanks or marks there.
  void SelectWordAt(size_t offset);
  // Replaces the selection with text (typing, pasting); the caret goes after it.
  void Insert(std::wstring_view text);
  // Backspace and Delete: the selection, else the character before or after the caret.
  void DeleteBackward();
  void DeleteForward();
  // Sets the whole text (a script, a reset) and puts the caret at its end.
  void Set(std::wstring text);
};

}  // namespace forms
