/*
 * Lays nodes out from top to bottom between a left and a right edge, turning them into paint
 * items, boxes, link areas and anchors. Node settles an element's style and descends into its
 * children; text becomes pieces that Place gathers into a line, and FlushLine gives that line its
 * height and position and moves FY below it. Vertical margins wait in FPendingMargin until
 * something is really placed, and the boxes opened meanwhile wait in FUntopped. A measuring flow
 * takes the same steps to learn its widths and height but skips the output.
 */
#include "runtime/html/Flow.h"

#include <algorithm>

#include "runtime/page/TextDecoding.h"
namespace html {
using namespace page;  // the decoding moved to the page
}

namespace html {

namespace {

constexpr COLORREF kLinkColor = RGB(0, 0, 238);
constexpr COLORREF kRuleLight = RGB(220, 220, 220);
constexpr int kIndent = 40;
constexpr int kMaxFontSize = 96;  // nested <big> stops growing here

}  // namespace

// "50%" gives 50 as a percentage, "12.7px" gives 12 pixels, and "auto" or a missing attribute
// gives none. Pixel values are held at kMaxLength, percentages at 100.
std::optional<TLength> ReadLength(const TNode& node, std::wstring_view name) {
  const std::wstring* value = node.Attribute(name);
  if (value == nullptr) return std::nullopt;
  std::wstring_view text = TrimSpace(*value);
  TLength length;
  size_t i = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    length.Value = std::min(length.Value * 10 + (text[i] - '0'), kMaxLength);
  if (i == 0) return std::nullopt;
  while (i < text.size() && ((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) ++i;
  length.Percent = i < text.size() && text[i] == '%';
  if (length.Percent) length.Value = std::min(length.Value, 100);
  return length;
}

// A percentage counts as no pixel value and gives the fallback too.
int Pixels(const TNode& node, std::wstring_view name, int fallback) {
  std::optional<TLength> length = ReadLength(node, name);
  return length && !length->Percent ? length->Value : fallback;
}

std::wstring Keyword(const TNode& node, std::wstring_view name) {
  const std::wstring* value = node.Attribute(name);
  return value ? AsciiLower(TrimSpace(*value)) : std::wstring();
}

// An unknown or missing keyword keeps the inherited alignment, so an element changes it only by
// naming one of these.
TAlign AlignOf(const TNode& node, TAlign inherited) {
  std::wstring align = Keyword(node, L"align");
  if (align == L"center" || align == L"middle") return TAlign::Center;
  if (align == L"right") return TAlign::Right;
  if (align == L"left" || align == L"justify") return TAlign::Left;
  return inherited;
}

TFlow::TFlow(TContext& context, int left, int right, int top, bool measuring, TEdge edge, TAlign align)
    : C(context), FBaseLeft(left), FLeft(left), FRight(std::max(right, left + 1)), FY(top), FMeasuring(measuring),
      FEdge(edge), FAlign(align), FPendingMargin(edge == TEdge::Body ? kBodyMargin : 0) {}

void TFlow::Children(int node, const TStyle& style) {
  for (int child = C.Dom.Nodes[node].FirstChild; child >= 0; child = C.Dom.Nodes[child].Next) Node(child, style);
}

// The box starts with no height at FY and waits in FUntopped, because a pending margin may still
// push its content down. The pointer leads into the optional itself, so C.Out.Boxes must not be
// resized while the flow runs. Null when measuring, which Close accepts.
RECT* TFlow::Open(std::optional<RECT>& box, int left, int right) {
  if (FMeasuring) return nullptr;
  box = RECT{left, FY, right, FY};
  FUntopped.push_back(&*box);
  return &*box;
}

void TFlow::Close(RECT* box) {
  if (box == nullptr) return;
  // The last line has to be placed first, or the box would end above it.
  FlushLine();
  // A box in which nothing was placed is still waiting; left in the list, it would be moved by
  // content that comes after it.
  FUntopped.erase(std::remove(FUntopped.begin(), FUntopped.end(), box), FUntopped.end());
  box->top = std::min<LONG>(box->top, FY);
  box->bottom = FY;
}

// A piece widens every inline element it sits in, up to the block it flows in.
void TFlow::Extend(int element, const RECT& box) {
  // For a word in <p><b><i> this widens the boxes of i and b and stops at p, whose box Open and
  // Close set. The document, node 0, gets none.
  for (int n = element; n > 0; n = C.Dom.Nodes[n].Parent) {
    TTag tag = C.Dom.Nodes[n].Tag;
    if (IsBlock(tag) || tag == TTag::Td || tag == TTag::Th || tag == TTag::Tr || tag == TTag::Tbody ||
        tag == TTag::Thead || tag == TTag::Tfoot || tag == TTag::Textarea)
      return;
    std::optional<RECT>& slot = C.Out.Boxes[n];
    if (slot) UnionRect(&*slot, &*slot, &box);
    else slot = box;
  }
}

int TFlow::Finish() {
  FlushLine();
  return FY;
}

// Each element works on its own copy of the style, so changes reach its descendants but not its
// siblings. Cases that return are done with the node; those that break go on to the font lookup
// and the children.
void TFlow::Node(int index, const TStyle& inherited) {
  const TNode& node = C.Dom.Nodes[index];
  TStyle style = inherited;
  // Text keeps the element it stands in, so that Extend starts from an element and not from the
  // text node.
  if (node.Tag != TTag::Text) style.Element = index;
  if (!FMeasuring && node.Tag != TTag::Text) Anchor(node);
  switch (node.Tag) {
    case TTag::Text: Text(node.Text, style); return;
    case TTag::Br: FlushLine(style.Font); return;
    case TTag::Img:
      if (const std::wstring* alt = node.Attribute(L"alt")) Text(*alt, style);
      return;
    case TTag::Iframe: Frame(node, style); return;
    case TTag::Hr: Rule(index); return;
    case TTag::Table: Table(index, style); return;
    case TTag::Title: case TTag::Script: case TTag::Style: case TTag::Template: case TTag::Select:
    case TTag::Option: case TTag::Noframes: case TTag::Frameset: case TTag::Frame: case TTag::Head:
      return;  // not shown
    case TTag::B: case TTag::Strong: style.Key.Bold = true; break;
    case TTag::I: case TTag::Em: case TTag::Cite: case TTag::Dfn: case TTag::Var: case TTag::Address:
      style.Key.Italic = true;
      break;
    case TTag::U: style.Key.Underline = true; break;
    case TTag::Code: case TTag::Tt: case TTag::Kbd: case TTag::Samp: style.Key.Mono = true; break;
    case TTag::Pre: case TTag::Listing: case TTag::Xmp: case TTag::Textarea:
      style.Key.Mono = true;
      style.Pre = true;
      break;
    // Integer steps: from 16, <big> gives 19 and a nested one 22; <small> gives 13 and never goes
    // below 8.
    case TTag::Big: style.Key.Size = std::min(kMaxFontSize, style.Key.Size * 6 / 5); break;
    case TTag::Small: style.Key.Size = std::max(8, style.Key.Size * 5 / 6); break;
    case TTag::A:
      if (node.Link >= 0) {
        style.Link = node.Link;
        style.Color = kLinkColor;
        style.Key.Underline = true;
      }
      break;
    case TTag::H1: case TTag::H2: case TTag::H3: case TTag::H4: case TTag::H5: case TTag::H6: {
      static constexpr int kSizes[] = {32, 24, 19, 16, 13, 11};
      // The index is the distance from H1, so the heading tags must stay consecutive in TTag.
      style.Key.Size = kSizes[static_cast<int>(node.Tag) - static_cast<int>(TTag::H1)];
      style.Key.Bold = true;
      break;
    }
    default: break;
  }
  // Colour and link are not part of the key, so changing only those keeps the inherited font
  // index.
  if (!(style.Key == inherited.Key)) style.Font = C.Fonts.Index(C.Dc, style.Key);
  // A textarea is laid out as a block though IsBlock does not list it; Extend names it for the
  // same reason.
  if (IsBlock(node.Tag) || node.Tag == TTag::Textarea) Block(node, index, style);
  else Children(index, style);
}

void TFlow::Block(const TNode& node, int index, const TStyle& style) {
  int em = style.Key.Size;
  int margin = 0, indentLeft = 0, indentRight = 0;
  TList list = FList;
  switch (node.Tag) {
    case TTag::P: case TTag::Pre: case TTag::Listing: case TTag::Xmp: case TTag::Dl: margin = em; break;
    case TTag::Blockquote: case TTag::Figure:
      margin = em;
      indentLeft = indentRight = kIndent;
      break;
    case TTag::H1: case TTag::H2: case TTag::H3: case TTag::H4: case TTag::H5: case TTag::H6: {
      static constexpr int kMargins[] = {67, 83, 100, 133, 167, 233};  // per cent of the size
      // For an h1 of size 32 this is 32 * 67 / 100 = 21.
      margin = em * kMargins[static_cast<int>(node.Tag) - static_cast<int>(TTag::H1)] / 100;
      break;
    }
    case TTag::Ul: case TTag::Ol: case TTag::Dir: case TTag::Menu:
      // Only the outermost list has a margin; nested lists follow their item's text directly.
      margin = FList.Depth == 0 ? em : 0;
      indentLeft = kIndent;
      break;
    case TTag::Dd: indentLeft = kIndent; break;
    default: break;
  }
  // Ends the line before, which still needs the old edges and alignment, so this comes before they
  // change.
  BeginBlock(margin);
  TAlign align = FAlign;
  int left = FLeft, right = FRight;
  FLeft += indentLeft;
  // Keeps at least one pixel of width however deep the indents nest.
  FRight = std::max(FLeft + 1, FRight - indentRight);
  // A list's indent is its padding, inside its box; the others' are margins, outside.
  bool listBlock = node.Tag == TTag::Ul || node.Tag == TTag::Ol || node.Tag == TTag::Dir || node.Tag == TTag::Menu;
  RECT* box = Open(C.Out.Boxes[index], listBlock ? left : FLeft, FRight);
  if (node.Tag == TTag::Center || node.Tag == TTag::Caption) FAlign = TAlign::Center;
  // Comes after the centring of center and caption, so an align attribute on them wins.
  FAlign = AlignOf(node, FAlign);
  if (listBlock)
    FList = {node.Tag == TTag::Ol, node.Tag == TTag::Ol ? Pixels(node, L"start", 1) : 1, FList.Depth + 1};
  if (node.Tag == TTag::Li) {
    if (FMarker.Pending) FlushLine(style.Font);  // an item right inside an item: the outer marker gets its line
    // Takes the item's number and counts the list on. An item outside a list has depth 0, raised
    // to 1 because Marker indexes its bullets by depth - 1.
    FMarker = {true, FList.Ordered, FList.Next++, std::max(FList.Depth, 1), style.Font, style.Color, FLeft};
  }
  Children(index, style);
  if (node.Tag == TTag::Li && FMarker.Pending) FlushLine(style.Font);  // an empty item still shows its marker
  // Close comes before EndBlock so that the lower margin falls outside the box. The edges and
  // alignment are restored only afterwards, since the block's last line is placed with them.
  Close(box);
  EndBlock(margin);
  FLeft = left;
  FRight = right;
  FAlign = align;
  if (node.Tag != TTag::Li) FList = list;  // an item's number counts on in its list
}

// An element's anchor sits at the top of the line its content starts on.
void TFlow::Anchor(const TNode& node) {
  const std::wstring* name = node.Attribute(L"id");
  if (name == nullptr && node.Tag == TTag::A) name = node.Attribute(L"name");
  // The pending margin has not moved FY yet, so it is added here to reach the line itself.
  if (name != nullptr && !name->empty()) C.Out.Anchors.push_back({*name, FY + FPendingMargin});
}

void TFlow::BeginBlock(int margin) {
  FlushLine();
  // Adjoining margins collapse to the larger one: 16 below a paragraph and 21 above a heading
  // leave 21, not 37.
  FPendingMargin = std::max(FPendingMargin, margin);
}
void TFlow::EndBlock(int margin) { BeginBlock(margin); }

// Puts the pending margin above what comes next.
void TFlow::Advance() {
  if (FEdge == TEdge::Cell && !FPlaced) FPendingMargin = 0;  // cells drop margins at their edges
  FY += FPendingMargin;
  FPendingMargin = 0;
  FPlaced = true;
  // Nested blocks that open before any content all wait here and get the same top, that of the
  // first line placed in them.
  for (RECT* box : FUntopped) box->top = box->bottom = FY;
  FUntopped.clear();
}

void TFlow::Text(const std::wstring& text, const TStyle& style) {
  if (style.Pre) {
    PreText(text, style);
    return;
  }
  for (size_t i = 0; i < text.size();) {
    if (IsHtmlSpace(text[i])) {
      // White space is only noted; Place makes a gap of it when a word follows on the same line.
      // Runs therefore collapse to one space even across elements, in the style of the last of
      // them.
      FSpace = true;
      FSpaceStyle = style;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !IsHtmlSpace(text[end])) ++end;
    Word(std::wstring_view(text).substr(i, end - i), style);
    i = end;
  }
}

// Preformatted: spaces kept, tabs to the next multiple of 8 columns, newlines break lines.
// Lines still wrap where they are wider than the flow, since the page has no horizontal scrolling.
void TFlow::PreText(const std::wstring& text, const TStyle& style) {
  for (size_t i = 0; i < text.size();) {
    wchar_t c = text[i];
    if (c == '\n') {
      FlushLine(style.Font);
      ++i;
      continue;
    }
    size_t end = i;
    // A run of blanks becomes one piece. A tab at column 3 adds 5 spaces and one at column 8 adds
    // 8, counting the spaces already gathered in this run.
    if (c == ' ' || c == '\t') {
      std::wstring spaces;
      for (; end < text.size() && (text[end] == ' ' || text[end] == '\t'); ++end)
        spaces.append(text[end] == '\t' ? 8 - (FColumn + spaces.size()) % 8 : 1, L' ');
      FColumn += static_cast<int>(spaces.size());
      // The last field marks the piece as space: FlushLine strips it from a line's end, and Place
      // may break after it.
      TPiece piece{spaces, C.Fonts.Width(C.Dc, style.Font, spaces), style.Font, style.Color, style.Link, true};
      piece.Element = style.Element;
      if (!FLine.empty() && FLineWidth + piece.Width > FRight - FLeft) {
        FlushLine();  // a wrap takes the place of the spaces
      } else {
        FLineWidth += piece.Width;
        FLine.push_back(std::move(piece));
      }
    } else {
      while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\n') ++end;
      FColumn += static_cast<int>(end - i);
      Word(std::wstring_view(text).substr(i, end - i), style);
    }
    i = end;
  }
}

void TFlow::Word(std::wstring_view word, const TStyle& style) {
  TPiece piece{std::wstring(word), C.Fonts.Width(C.Dc, style.Font, word), style.Font, style.Color, style.Link};
  piece.Element = style.Element;
  Place(std::move(piece));
}

void TFlow::Frame(const TNode& node, const TStyle& style) {
  std::optional<TLength> width = ReadLength(node, L"width");
  std::optional<TLength> height = ReadLength(node, L"height");
  // A percentage of a width still being measured counts as of the default width.
  int total = FMeasuring ? 300 : FRight - FLeft;
  TPiece piece;
  // A frame is never wider than the flow; without a width it takes 300. A height in per cent
  // counts as missing and gives 150.
  piece.Width = std::min(width ? width->Of(total) : 300, FRight - FLeft);
  piece.Height = height && !height->Percent ? height->Value : 150;
  piece.Font = style.Font;
  piece.Frame = node.Frame;
  piece.Element = style.Element;
  Place(std::move(piece));
}

// Adds a word or box to the line, wrapping first when it does not fit. Text that follows
// other text without white space between them stays with it, as one word.
void TFlow::Place(TPiece piece) {
  bool spaced = FSpace && !FLine.empty();
  // Glued pieces form one word across elements, as in "foo<b>bar</b>". A frame on either side
  // always allows a break.
  bool glued = !FSpace && !FLine.empty() && !FLine.back().Space && FLine.back().Frame < 0 && piece.Frame < 0;
  int space = spaced ? C.Fonts.Width(C.Dc, FSpaceStyle.Font, L" ") : 0;
  FSpace = false;
  // Sums the widths of the glued pieces, so FMinContent grows to the widest word plus its indent,
  // the least width that needs no splitting.
  FGlueWidth = glued ? FGlueWidth + piece.Width : piece.Width;
  FMinContent = std::max(FMinContent, FLeft - FBaseLeft + FGlueWidth);
  int available = FRight - FLeft;
  if (!FLine.empty() && FLineWidth + space + piece.Width > available) {
    // Finds where the current word begins, so that it moves to the next line whole. With 100
    // available and a line of "aa" 40, space 10 and "bb" 30, a glued piece of 40 does not fit:
    // "aa" is flushed, and "bb" starts the new line with the piece, 70 wide. A word that fills the
    // line from its start has no such place, and the break falls before the new piece.
    size_t carry = FLine.size();
    if (glued) {
      while (carry > 0 && !FLine[carry - 1].Space) --carry;
      if (carry == 0) carry = FLine.size();
    }
    // Moved out before the flush, which places and clears all that is left in FLine.
    std::vector<TPiece> carried(std::make_move_iterator(FLine.begin() + carry), std::make_move_iterator(FLine.end()));
    FLine.erase(FLine.begin() + carry, FLine.end());
    FlushLine();
    for (TPiece& p : carried) FLineWidth += p.Width;
    FLine = std::move(carried);
    // The carried part and the new piece may together still be too wide; then the carried part
    // gets a line to itself.
    if (!FLine.empty() && FLineWidth + piece.Width > available) FlushLine();
    spaced = false;
  }
  if (spaced) {
    TPiece gap{L" ", space, FSpaceStyle.Font, FSpaceStyle.Color, FSpaceStyle.Link, true};
    gap.Element = FSpaceStyle.Element;
    FLine.push_back(std::move(gap));
    FLineWidth += space;
  }
  // Only text of more than one character can be split. A frame has no text and goes on the line as
  // it is.
  if (FLine.empty() && piece.Width > available && piece.Text.size() > 1) {
    Split(std::move(piece), available);
    return;
  }
  FLineWidth += piece.Width;
  FLine.push_back(std::move(piece));
}

// A word wider than the whole line, broken between characters so that it still fits.
void TFlow::Split(TPiece piece, int available) {
  // Expects an empty line, as Place ensures. The last part stays in FLine unflushed, so the text
  // that follows can go on beside it.
  std::wstring_view text = piece.Text;
  size_t start = 0;
  int width = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    int character = C.Fonts.Width(C.Dc, piece.Font, text.substr(i, 1));
    bool lowSurrogate = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
    // i > start puts at least one character on each line, so even a very narrow flow gets through
    // the word. A low surrogate never starts a line, which keeps pairs whole.
    if (i > start && width + character > available && !lowSurrogate) {
      FLine.push_back({std::wstring(text.substr(start, i - start)), width, piece.Font, piece.Color, piece.Link});
      FLine.back().Element = piece.Element;
      FLineWidth = width;
      FlushLine();
      start = i;
      width = 0;
    }
    width += character;
  }
  FLine.push_back({std::wstring(text.substr(start)), width, piece.Font, piece.Color, piece.Link});
  FLine.back().Element = piece.Element;
  FLineWidth = width;
}

// Ends the current line; with emptyFont an empty line of that font's height is still made.
void TFlow::FlushLine(int emptyFont) {
  // Trailing spaces must not count, or centred and right-aligned lines would sit too far left.
  while (!FLine.empty() && FLine.back().Space) {
    FLineWidth -= FLine.back().Width;
    FLine.pop_back();
  }
  FSpace = false;
  FColumn = 0;
  // Nothing to place leaves FY and the pending margin alone, so repeated calls between blocks add
  // no height.
  if (FLine.empty() && emptyFont < 0) return;
  // Comes before the baseline is worked out, since it moves FY down by the pending margin.
  Advance();
  int ascent = 0, descent = 0;
  if (FLine.empty()) {
    ascent = C.Fonts.Ascent(emptyFont);
    descent = C.Fonts.Descent(emptyFont);
  }
  for (const TPiece& piece : FLine) {
    // A frame stands on the baseline with its whole height above it and adds nothing below.
    ascent = std::max(ascent, piece.Frame >= 0 ? piece.Height : C.Fonts.Ascent(piece.Font));
    if (piece.Frame < 0) descent = std::max(descent, C.Fonts.Descent(piece.Font));
  }
  int available = FRight - FLeft;
  int x = FLeft;
  // A line wider than the flow stays at the left edge instead of starting before it.
  if (FAlign == TAlign::Center) x += std::max(0, (available - FLineWidth) / 2);
  if (FAlign == TAlign::Right) x += std::max(0, available - FLineWidth);
  int baseline = FY + ascent;
  if (!FMeasuring) {
    if (FMarker.Pending) Marker(baseline);
    EmitLine(x, baseline);
  }
  // Cleared when measuring too; otherwise an item would look empty to Block and gain an extra
  // line, and the measured height would differ from the drawn one.
  FMarker.Pending = false;
  FMaxContent = std::max(FMaxContent, FLeft - FBaseLeft + FLineWidth);
  // FY becomes the top of the next line. FLine is cleared only now, after EmitLine has read it.
  FY = baseline + descent;
  FLine.clear();
  FLineWidth = 0;
}

// Runs of pieces in one style become one text item (and one link box).
void TFlow::EmitLine(int x, int baseline) {
  for (size_t i = 0; i < FLine.size();) {
    const TPiece& first = FLine[i];
    if (first.Frame >= 0) {
      // The frame's bottom edge rests on the baseline; its index is noted in PlacedFrames, so a
      // frame that is never laid out is not listed there.
      C.Dom.Frames[first.Frame].Box = {x, baseline - first.Height, x + first.Width, baseline};
      C.PlacedFrames.push_back(first.Frame);
      Extend(first.Element, C.Dom.Frames[first.Frame].Box);
      x += first.Width;
      ++i;
      continue;
    }
    TPaintItem item;
    item.Font = first.Font;
    item.Color = first.Color;
    int width = 0;
    size_t j = i;
    for (; j < FLine.size() && FLine[j].Frame < 0 && FLine[j].Font == first.Font && FLine[j].Color == first.Color &&
           FLine[j].Link == first.Link;
         ++j) {
      item.Text += FLine[j].Text;
      width += FLine[j].Width;
    }
    item.Box = {x, baseline - C.Fonts.Ascent(first.Font), x + width, baseline + C.Fonts.Descent(first.Font)};
    // Pieces of one item may come from different elements, as two spans in the same style do, so
    // each piece widens the boxes of its own element.
    for (int k = static_cast<int>(i), left = x; k < static_cast<int>(j); left += FLine[k].Width, ++k)
      Extend(FLine[k].Element, {left, item.Box.top, left + FLine[k].Width, item.Box.bottom});
    if (first.Link >= 0) C.Out.LinkBoxes.push_back({first.Link, item.Box});
    C.Out.Items.push_back(std::move(item));
    x += width;
    i = j;
  }
}

// The list marker of the item whose first line sits on baseline, outside the item's left edge.
void TFlow::Marker(int baseline) {
  int size = C.Fonts.Size(FMarker.Font);
  TPaintItem item;
  item.Color = FMarker.Color;
  if (FMarker.Ordered) {
    item.Font = FMarker.Font;
    item.Text = std::to_wstring(FMarker.Number) + L".";
    int width = C.Fonts.Width(C.Dc, item.Font, item.Text);
    // The number ends a third of the font size left of the text, so longer numbers grow to the
    // left.
    int right = FMarker.Left - size / 3;
    item.Box = {right - width, baseline - C.Fonts.Ascent(item.Font), right, baseline + C.Fonts.Descent(item.Font)};
  } else {
    static constexpr TPaintItem::TKind kBullets[] = {TPaintItem::TKind::Disc, TPaintItem::TKind::Circle,
                                                     TPaintItem::TKind::Square};
    // Depth 1 gives a disc, 2 a circle, 3 and deeper a square.
    item.Kind = kBullets[std::min(FMarker.Depth, 3) - 1];
    // At size 16 the bullet is 5 pixels wide, ends 8 left of the text and is centred about 4 above
    // the baseline.
    int dot = std::max(4, size / 3);
    int right = FMarker.Left - size / 2;
    int middle = baseline - size * 3 / 10;
    item.Box = {right - dot, middle - dot / 2, right, middle - dot / 2 + dot};
  }
  C.Out.Items.push_back(std::move(item));
}

void TFlow::Fill(RECT box, COLORREF color) {
  TPaintItem item;
  item.Kind = TPaintItem::TKind::Fill;
  item.Box = box;
  item.Color = color;
  C.Out.Items.push_back(std::move(item));
}

// The side bars leave out the corners, which the top and bottom bars already cover.
void TFlow::Outline(RECT box, int thickness, COLORREF color) {
  Fill({box.left, box.top, box.right, box.top + thickness}, color);
  Fill({box.left, box.bottom - thickness, box.right, box.bottom}, color);
  Fill({box.left, box.top + thickness, box.left + thickness, box.bottom - thickness}, color);
  Fill({box.right - thickness, box.top + thickness, box.right, box.bottom - thickness}, color);
}

// A horizontal rule, as wide as the flow or its width attribute, centred unless aligned.
void TFlow::Rule(int index) {
  const TNode& node = C.Dom.Nodes[index];
  BeginBlock(8);
  // A rule is no line of text, so it has to apply the pending margin itself.
  Advance();
  int available = FRight - FLeft;
  std::optional<TLength> width = ReadLength(node, L"width");
  int length = width ? std::min(width->Of(available), available) : available;
  TAlign align = AlignOf(node, TAlign::Center);
  int left = FLeft;
  if (align != TAlign::Left) left += align == TAlign::Right ? available - length : (available - length) / 2;
  if (!FMeasuring) {
    Fill({left, FY, left + length, FY + 1}, kRuleColor);
    Fill({left, FY + 1, left + length, FY + 2}, kRuleLight);
    C.Out.Boxes[index] = RECT{left, FY, left + length, FY + 2};
  }
  // Done when measuring too, so that both passes come to the same height.
  FY += 2;
  EndBlock(8);
}

}  // namespace html
