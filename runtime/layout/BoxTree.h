// Builds the box tree of a document from its elements' computed styles: principal boxes by
// display, anonymous block boxes around inline content beside blocks, inline boxes split
// around the blocks inside them, text runs, ::before/::after content with counters and
// quotes, list markers, and the replaced elements.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "runtime/layout/Box.h"
#include "runtime/layout/Counters.h"

namespace dom {
class TDocument;
class TNode;
class TText;
}

namespace layout {

// Boxes deeper than this are not made: the parser caps its trees well below, and layout recurses per level.
constexpr size_t kMaxBoxDepth = 256;

class TBoxTreeBuilder {
public:
  explicit TBoxTreeBuilder(const style::TStyleSource& styles) : FStyles(styles) {}
  // The root element's principal box; null when the document has no element with a box.
  std::unique_ptr<TBox> Build(const dom::TDocument& document);

private:
  // textStyle: parent's, which its text takes.
  void AddChildren(const dom::TElement& parent, const style::TComputedStyle& textStyle, TBox& box, size_t depth);
  void AddElement(const dom::TElement& element, TBox& parent, size_t depth);
  // style: the pseudo-element's (null for none).
  void AddGenerated(const dom::TElement& element, style::TPseudo pseudo, const style::TComputedStyle* style,
                    TBox& box);
  void AddMarker(const dom::TElement& element, const style::TComputedStyle* markerStyle, TBox& item);
  void AddContent(const dom::TElement& element, const std::vector<style::TContentItem>& items,
                  const style::TComputedStyle& style, TBox& box);
  // node: the text node it shows, null for generated text.
  void AddText(std::wstring_view text, const style::TComputedStyle& style, TBox& parent, const dom::TText* node = nullptr);
  std::unique_ptr<TBox> MakeBox(const dom::TElement& element, const style::TComputedStyle& style);
  // Puts child into parent as CSS wants: a block container's children all block-level or all
  // inline-level, an inline box holding only inline-level boxes. Answers the child in its place.
  TBox& Place(std::unique_ptr<TBox> child, TBox& parent);

  const style::TStyleSource& FStyles;
  TCounters FCounters;
  int FQuoteDepth = 0;
};

// After a restyle that changed only what is painted: every box of the tree under box takes
// its element's style anew (anonymous boxes what they inherit), and keeps its place.
void TakeNewStyles(TBox& box, const style::TStyleSource& styles);

// The last part of box after the splits around blocks.
TBox& LastPart(TBox& box);

}  // namespace layout
