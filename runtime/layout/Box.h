// The box tree: the boxes CSS generates for a document's elements and text, and what layout
// leaves on them (border boxes in page coordinates, line boxes with their text runs). Every
// box keeps its element, so that a later restyle can find the boxes of what changed.
#pragma once
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/layout/TextMeasure.h"
#include "runtime/style/ComputedStyle.h"

namespace dom {
class TElement;
class TText;
}

namespace layout {

struct TRect {
  float X = 0, Y = 0, Width = 0, Height = 0;
  float Right() const { return X + Width; }
  float Bottom() const { return Y + Height; }
  bool operator==(const TRect&) const = default;
};

struct TEdges {
  float Top = 0, Right = 0, Bottom = 0, Left = 0;
  float Horizontal() const { return Left + Right; }
  float Vertical() const { return Top + Bottom; }
};

enum class TBoxKind : unsigned char {
  Container,  // a block container: block, list-item, flow-root, inline-block, and (for now) table and flex parts
  Inline,     // an inline box; its children are inline-level
  Replaced,   // content from outside the tree: images, frames, form controls
  Text,       // a run of text
  LineBreak,  // <br>
  Marker,     // a list item's outside marker
};

// Characters from Index on come from a text box's Text from Offset on, one for one.
struct TSourceRun {
  size_t Index = 0, Offset = 0;
};
// The offset in the box's Text of the character at index, by the last run that starts at or
// before it; index itself when there are no runs.
size_t SourceOffset(std::span<const TSourceRun> runs, size_t index);

// One run of text on a line, as paint draws it.
struct TTextFragment {
  const struct TBox* Box = nullptr;  // the text box it comes from
  // A stretch of its line's container's text as laid out (a marker's own text): the lines
  // view the one text their container keeps, rather than each run holding a copy.
  std::wstring_view Text;
  // Where its characters are in the box's Text (the node's data: text-transform keeps
  // offsets): the container's runs around Text, counted from the container text's start,
  // of which Text's first character is at Start.
  std::span<const TSourceRun> Source;
  size_t Start = 0;
  TFontId Font = 0;
  float X = 0, Baseline = 0, Width = 0;
  float Ascent = 0, Descent = 0;  // of the font: the run's ink area for selection and decoration
  float LetterSpacing = 0;        // added after every character
  float SpaceExtra = 0;           // added to every space: word-spacing and justification

  // The offset in the box's Text of the character at index; Text.size() gives the offset just
  // past the last character.
  size_t SourceOffset(size_t index) const { return layout::SourceOffset(Source, Start + index); }
};

struct TLineBox {
  TRect Rect;          // the line box: content-box left edge to right edge, top to bottom
  float Baseline = 0;  // of the root inline box
  std::vector<TTextFragment> Texts;
};

// A piece of an inline box on one line; an inline box broken over lines or around a block has several.
struct TInlineFragment {
  TRect BorderBox;
  bool Start = true, End = true;  // whether this piece carries the box's start and end edges
};

// One element of an inline formatting context's content, after white-space processing.
struct TInlineItem {
  enum class TKind : unsigned char { Text, Open, Close, Atomic, Float, Positioned, Break };
  TKind Kind = TKind::Text;
  struct TBox* Box = nullptr;
  std::wstring_view Text;  // Text: the text as laid out, in its container's
  size_t Start = 0;        // Text: where it starts in its container's text
  TFontId Font = 0;
  bool Wraps = true;        // white-space lets lines break here
  bool SpacesCollapse = true;
};

// The inline content of a block container: its items and the one text they lay out, with
// where that text's characters come from. It depends only on the box tree and what styles
// lay out, so it is made once for the box's lifetime.
struct TInlineContent {
  std::wstring Text;
  std::vector<TSourceRun> Source;  // by index in Text, a run where each item starts
  std::vector<TInlineItem> Items;
};

// The room a scroll bar takes, as the judge's browser gives it.
constexpr float kScrollbarWidth = 15;

struct TBox {
  TBoxKind Kind = TBoxKind::Container;
  bool InlineLevel = false;    // takes part in its parent's inline formatting context
  bool ChildrenInline = true;  // a container whose children are inline-level (it holds line boxes)
  const dom::TElement* Element = nullptr;  // null for text and anonymous boxes
  style::TPseudo Pseudo = style::TPseudo::None;
  const style::TComputedStyle* Style = nullptr;
  std::unique_ptr<style::TComputedStyle> OwnStyle;  // anonymous boxes and markers
  TBox* Parent = nullptr;
  std::vector<std::unique_ptr<TBox>> Children;
  TBox* Continuation = nullptr;  // the next part of an inline box split around a block
  std::wstring Text;             // text boxes: the text after text-transform; markers: the marker text
  const dom::TText* Node = nullptr;  // text boxes: the node they show; null for generated text
  std::wstring Image;            // replaced images and image markers: the address

  // Results of layout, in page coordinates.
  TRect Frame;  // the border box
  TEdges Margin, Border, Padding;
  std::vector<TLineBox> Lines;              // containers with inline children, and markers
  std::unique_ptr<TInlineContent> InlineContent;  // what their lines are made of, once laid out
  std::vector<TInlineFragment> Fragments;   // inline boxes
  float Baseline = 0;                       // of an inline-level box: where it sits on its line
  bool HasBaseline = false;
  // Scroll containers: the size of what they hold, measured from the padding box's top left,
  // and how far it is scrolled.
  float ScrollWidth = 0, ScrollHeight = 0;
  float ScrollX = 0, ScrollY = 0;
  float ScrollbarWidth = 0;  // the vertical scroll bar's room, at the padding box's right

  bool ClipsContent() const { return IsScrollContainer() || Style->OverflowX == style::TOverflow::Clip; }

  bool IsFloat() const;
  bool IsOutOfFlow() const;  // absolutely or fixed positioned
  bool IsFixed() const;
  bool IsPositioned() const;
  // Painted and hit from the layout's stacking tree rather than with the flow around it.
  bool InStackingTree() const;
  // The box whose clip applies to this one next: its parent, for an absolutely positioned box
  // its containing block; null for a fixed box, which only the viewport clips.
  const TBox* ClipContainer() const;
  bool IsScrollContainer() const;
  bool EstablishesBlockFormattingContext() const;
  TRect PaddingBox() const;
  TRect ContentBox() const;
  TBox& Append(std::unique_ptr<TBox> child);
};

// The style of an anonymous box inside parent: the inherited properties of parent, the
// initial values of the others.
style::TComputedStyle InheritedStyle(const style::TComputedStyle& parent);

// A table's border box: its frame less the captions, which the frame holds outside it.
TRect TableBox(const TBox& table);

// The font request a style asks for.
TFontRequest FontOf(const style::TComputedStyle& style);

}  // namespace layout
