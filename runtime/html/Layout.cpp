#include "runtime/html/Layout.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "runtime/html/TextDecoding.h"

namespace {

constexpr COLORREF kTextColor = RGB(0, 0, 0);
constexpr COLORREF kLinkColor = RGB(0, 0, 238);
constexpr COLORREF kRuleDark = RGB(128, 128, 128);
constexpr COLORREF kRuleLight = RGB(220, 220, 220);
constexpr int kBodyMargin = 8;
constexpr int kIndent = 40;
constexpr int kUnbounded = 1 << 26;  // the width content is measured at
constexpr int kMaxColumns = 1000;
constexpr int kMaxLength = 100000;  // the largest length an attribute may ask for
constexpr int kMaxFontSize = 96;    // nested <big> stops growing here

enum class TAlign { Left, Center, Right };

struct TStyle {
  TFontKey Key;
  int Font = 0;
  COLORREF Color = kTextColor;
  int Link = -1;
  bool Pre = false;
};

struct TLength {
  int Value = 0;
  bool Percent = false;
  int Of(int total) const { return Percent ? static_cast<int>(static_cast<long long>(total) * Value / 100) : Value; }
};

// "120", "120px" or "50%", as browsers read them: the leading digits count.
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

int Pixels(const TNode& node, std::wstring_view name, int fallback) {
  std::optional<TLength> length = ReadLength(node, name);
  return length && !length->Percent ? length->Value : fallback;
}

std::wstring Keyword(const TNode& node, std::wstring_view name) {
  const std::wstring* value = node.Attribute(name);
  return value ? AsciiLower(TrimSpace(*value)) : std::wstring();
}

TAlign AlignOf(const TNode& node, TAlign inherited) {
  std::wstring align = Keyword(node, L"align");
  if (align == L"center" || align == L"middle") return TAlign::Center;
  if (align == L"right") return TAlign::Right;
  if (align == L"left" || align == L"justify") return TAlign::Left;
  return inherited;
}

struct TTableWidths {
  std::vector<int> Min, Max;  // per column, cell padding and borders included
};

// What all flows of one layout pass share.
struct TContext {
  TDom& Dom;
  TFontSet& Fonts;
  HDC Dc;
  TDisplayList& Out;
  std::unordered_map<int, TTableWidths> Tables;  // measured once per table and pass
  std::vector<int> PlacedFrames;                 // in the order placed, so a cell can move its own
};

struct TCell {
  int Node;
  int Column;
  int Span;
};

struct TGrid {
  std::vector<int> RowNodes;
  std::vector<std::vector<TCell>> Rows;
  std::vector<int> Strays;  // content of the table outside any cell: shown above it, as browsers do
  int Columns = 0;
};

enum class TEdge { Body, Cell };

// One column of flowing content between left and right, from top down: lines of words,
// blocks, tables. Measuring flows place nothing; they find the content's min and max widths.
class TFlow {
public:
  TFlow(TContext& context, int left, int right, int top, bool measuring, TEdge edge, TAlign align)
      : C(context), FBaseLeft(left), FLeft(left), FRight(std::max(right, left + 1)), FY(top),
        FMeasuring(measuring), FEdge(edge), FAlign(align), FPendingMargin(edge == TEdge::Body ? kBodyMargin : 0) {}

  void Children(int node, const TStyle& style) {
    for (int child = C.Dom.Nodes[node].FirstChild; child >= 0; child = C.Dom.Nodes[child].Next) Node(child, style);
  }

  // The y below the last line; margins still pending are left to the owner.
  int Finish() {
    FlushLine();
    return FY;
  }
  int PendingMargin() const { return FPendingMargin; }
  int MinContent() const { return FMinContent; }
  int MaxContent() const { return FMaxContent; }

private:
  struct TPiece {
    std::wstring Text;
    int Width = 0;
    int Font = 0;
    COLORREF Color = 0;
    int Link = -1;
    bool Space = false;
    int Frame = -1;  // an inline frame box of Width x Height
    int Height = 0;
  };
  struct TList {
    bool Ordered = false;
    int Next = 1;
    int Depth = 0;
  };
  struct TMarker {
    bool Pending = false;
    bool Ordered = false;
    int Number = 0;
    int Depth = 0;
    int Font = 0;
    COLORREF Color = 0;
    int Left = 0;
  };

  void Node(int index, const TStyle& inherited) {
    const TNode& node = C.Dom.Nodes[index];
    TStyle style = inherited;
    switch (node.Tag) {
      case TTag::Text: Text(node.Text, style); return;
      case TTag::Br: FlushLine(style.Font); return;
      case TTag::Img:
        if (const std::wstring* alt = node.Attribute(L"alt")) Text(*alt, style);
        return;
      case TTag::Iframe: Frame(node, style); return;
      case TTag::Hr: Rule(node); return;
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
        style.Key.Size = kSizes[static_cast<int>(node.Tag) - static_cast<int>(TTag::H1)];
        style.Key.Bold = true;
        break;
      }
      default: break;
    }
    if (!(style.Key == inherited.Key)) style.Font = C.Fonts.Index(C.Dc, style.Key);
    if (IsBlock(node.Tag) || node.Tag == TTag::Textarea) Block(node, index, style);
    else Children(index, style);
  }

  void Block(const TNode& node, int index, const TStyle& style) {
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
        margin = em * kMargins[static_cast<int>(node.Tag) - static_cast<int>(TTag::H1)] / 100;
        break;
      }
      case TTag::Ul: case TTag::Ol: case TTag::Dir: case TTag::Menu:
        margin = FList.Depth == 0 ? em : 0;
        indentLeft = kIndent;
        break;
      case TTag::Dd: indentLeft = kIndent; break;
      default: break;
    }
    BeginBlock(margin);
    TAlign align = FAlign;
    int left = FLeft, right = FRight;
    FLeft += indentLeft;
    FRight = std::max(FLeft + 1, FRight - indentRight);
    if (node.Tag == TTag::Center || node.Tag == TTag::Caption) FAlign = TAlign::Center;
    FAlign = AlignOf(node, FAlign);
    if (node.Tag == TTag::Ul || node.Tag == TTag::Ol || node.Tag == TTag::Dir || node.Tag == TTag::Menu)
      FList = {node.Tag == TTag::Ol, node.Tag == TTag::Ol ? Pixels(node, L"start", 1) : 1, FList.Depth + 1};
    if (node.Tag == TTag::Li) {
      if (FMarker.Pending) FlushLine(style.Font);  // an item right inside an item: the outer marker gets its line
      FMarker = {true, FList.Ordered, FList.Next++, std::max(FList.Depth, 1), style.Font, style.Color, FLeft};
    }
    Children(index, style);
    if (node.Tag == TTag::Li && FMarker.Pending) FlushLine(style.Font);  // an empty item still shows its marker
    EndBlock(margin);
    FLeft = left;
    FRight = right;
    FAlign = align;
    if (node.Tag != TTag::Li) FList = list;  // an item's number counts on in its list
  }

  void BeginBlock(int margin) {
    FlushLine();
    FPendingMargin = std::max(FPendingMargin, margin);
  }
  void EndBlock(int margin) { BeginBlock(margin); }

  // Puts the pending margin above what comes next.
  void Advance() {
    if (FEdge == TEdge::Cell && !FPlaced) FPendingMargin = 0;  // cells drop margins at their edges
    FY += FPendingMargin;
    FPendingMargin = 0;
    FPlaced = true;
  }

  void Text(const std::wstring& text, const TStyle& style) {
    if (style.Pre) {
      PreText(text, style);
      return;
    }
    for (size_t i = 0; i < text.size();) {
      if (IsHtmlSpace(text[i])) {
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
  void PreText(const std::wstring& text, const TStyle& style) {
    for (size_t i = 0; i < text.size();) {
      wchar_t c = text[i];
      if (c == '\n') {
        FlushLine(style.Font);
        ++i;
        continue;
      }
      size_t end = i;
      if (c == ' ' || c == '\t') {
        std::wstring spaces;
        for (; end < text.size() && (text[end] == ' ' || text[end] == '\t'); ++end)
          spaces.append(text[end] == '\t' ? 8 - (FColumn + spaces.size()) % 8 : 1, L' ');
        FColumn += static_cast<int>(spaces.size());
        TPiece piece{spaces, C.Fonts.Width(C.Dc, style.Font, spaces), style.Font, style.Color, style.Link, true};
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

  void Word(std::wstring_view word, const TStyle& style) {
    TPiece piece{std::wstring(word), C.Fonts.Width(C.Dc, style.Font, word), style.Font, style.Color, style.Link};
    Place(std::move(piece));
  }

  void Frame(const TNode& node, const TStyle& style) {
    std::optional<TLength> width = ReadLength(node, L"width");
    std::optional<TLength> height = ReadLength(node, L"height");
    // A percentage of a width still being measured counts as of the default width.
    int total = FMeasuring ? 300 : FRight - FLeft;
    TPiece piece;
    piece.Width = std::min(width ? width->Of(total) : 300, FRight - FLeft);
    piece.Height = height && !height->Percent ? height->Value : 150;
    piece.Font = style.Font;
    piece.Frame = node.Frame;
    Place(std::move(piece));
  }

  // Adds a word or box to the line, wrapping first when it does not fit. Text that follows
  // other text without white space between them stays with it, as one word.
  void Place(TPiece piece) {
    bool spaced = FSpace && !FLine.empty();
    bool glued = !FSpace && !FLine.empty() && !FLine.back().Space && FLine.back().Frame < 0 && piece.Frame < 0;
    int space = spaced ? C.Fonts.Width(C.Dc, FSpaceStyle.Font, L" ") : 0;
    FSpace = false;
    FGlueWidth = glued ? FGlueWidth + piece.Width : piece.Width;
    FMinContent = std::max(FMinContent, FLeft - FBaseLeft + FGlueWidth);
    int available = FRight - FLeft;
    if (!FLine.empty() && FLineWidth + space + piece.Width > available) {
      size_t carry = FLine.size();
      if (glued) {
        while (carry > 0 && !FLine[carry - 1].Space) --carry;
        if (carry == 0) carry = FLine.size();
      }
      std::vector<TPiece> carried(std::make_move_iterator(FLine.begin() + carry), std::make_move_iterator(FLine.end()));
      FLine.erase(FLine.begin() + carry, FLine.end());
      FlushLine();
      for (TPiece& p : carried) FLineWidth += p.Width;
      FLine = std::move(carried);
      if (!FLine.empty() && FLineWidth + piece.Width > available) FlushLine();
      spaced = false;
    }
    if (spaced) {
      FLine.push_back({L" ", space, FSpaceStyle.Font, FSpaceStyle.Color, FSpaceStyle.Link, true});
      FLineWidth += space;
    }
    if (FLine.empty() && piece.Width > available && piece.Text.size() > 1) {
      Split(std::move(piece), available);
      return;
    }
    FLineWidth += piece.Width;
    FLine.push_back(std::move(piece));
  }

  // A word wider than the whole line, broken between characters so that it still fits.
  void Split(TPiece piece, int available) {
    std::wstring_view text = piece.Text;
    size_t start = 0;
    int width = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      int character = C.Fonts.Width(C.Dc, piece.Font, text.substr(i, 1));
      bool lowSurrogate = text[i] >= 0xDC00 && text[i] <= 0xDFFF;
      if (i > start && width + character > available && !lowSurrogate) {
        FLine.push_back({std::wstring(text.substr(start, i - start)), width, piece.Font, piece.Color, piece.Link});
        FLineWidth = width;
        FlushLine();
        start = i;
        width = 0;
      }
      width += character;
    }
    FLine.push_back({std::wstring(text.substr(start)), width, piece.Font, piece.Color, piece.Link});
    FLineWidth = width;
  }

  // Ends the current line; with emptyFont an empty line of that font's height is still made.
  void FlushLine(int emptyFont = -1) {
    while (!FLine.empty() && FLine.back().Space) {
      FLineWidth -= FLine.back().Width;
      FLine.pop_back();
    }
    FSpace = false;
    FColumn = 0;
    if (FLine.empty() && emptyFont < 0) return;
    Advance();
    int ascent = 0, descent = 0;
    if (FLine.empty()) {
      ascent = C.Fonts.Ascent(emptyFont);
      descent = C.Fonts.Descent(emptyFont);
    }
    for (const TPiece& piece : FLine) {
      ascent = std::max(ascent, piece.Frame >= 0 ? piece.Height : C.Fonts.Ascent(piece.Font));
      if (piece.Frame < 0) descent = std::max(descent, C.Fonts.Descent(piece.Font));
    }
    int available = FRight - FLeft;
    int x = FLeft;
    if (FAlign == TAlign::Center) x += std::max(0, (available - FLineWidth) / 2);
    if (FAlign == TAlign::Right) x += std::max(0, available - FLineWidth);
    int baseline = FY + ascent;
    if (!FMeasuring) {
      if (FMarker.Pending) Marker(baseline);
      EmitLine(x, baseline);
    }
    FMarker.Pending = false;
    FMaxContent = std::max(FMaxContent, FLeft - FBaseLeft + FLineWidth);
    FY = baseline + descent;
    FLine.clear();
    FLineWidth = 0;
  }

  // Runs of pieces in one style become one text item (and one link box).
  void EmitLine(int x, int baseline) {
    for (size_t i = 0; i < FLine.size();) {
      const TPiece& first = FLine[i];
      if (first.Frame >= 0) {
        C.Dom.Frames[first.Frame].Box = {x, baseline - first.Height, x + first.Width, baseline};
        C.PlacedFrames.push_back(first.Frame);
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
      if (first.Link >= 0) C.Out.LinkBoxes.push_back({first.Link, item.Box});
      C.Out.Items.push_back(std::move(item));
      x += width;
      i = j;
    }
  }

  // The list marker of the item whose first line sits on baseline, outside the item's left edge.
  void Marker(int baseline) {
    int size = C.Fonts.Size(FMarker.Font);
    TPaintItem item;
    item.Color = FMarker.Color;
    if (FMarker.Ordered) {
      item.Font = FMarker.Font;
      item.Text = std::to_wstring(FMarker.Number) + L".";
      int width = C.Fonts.Width(C.Dc, item.Font, item.Text);
      int right = FMarker.Left - size / 3;
      item.Box = {right - width, baseline - C.Fonts.Ascent(item.Font), right, baseline + C.Fonts.Descent(item.Font)};
    } else {
      static constexpr TPaintItem::TKind kBullets[] = {TPaintItem::TKind::Disc, TPaintItem::TKind::Circle,
                                                       TPaintItem::TKind::Square};
      item.Kind = kBullets[std::min(FMarker.Depth, 3) - 1];
      int dot = std::max(4, size / 3);
      int right = FMarker.Left - size / 2;
      int middle = baseline - size * 3 / 10;
      item.Box = {right - dot, middle - dot / 2, right, middle - dot / 2 + dot};
    }
    C.Out.Items.push_back(std::move(item));
  }

  void Fill(RECT box, COLORREF color) {
    TPaintItem item;
    item.Kind = TPaintItem::TKind::Fill;
    item.Box = box;
    item.Color = color;
    C.Out.Items.push_back(std::move(item));
  }

  void Outline(RECT box, int thickness, COLORREF color) {
    Fill({box.left, box.top, box.right, box.top + thickness}, color);
    Fill({box.left, box.bottom - thickness, box.right, box.bottom}, color);
    Fill({box.left, box.top + thickness, box.left + thickness, box.bottom - thickness}, color);
    Fill({box.right - thickness, box.top + thickness, box.right, box.bottom - thickness}, color);
  }

  // A horizontal rule, as wide as the flow or its width attribute, centred unless aligned.
  void Rule(const TNode& node) {
    BeginBlock(8);
    Advance();
    int available = FRight - FLeft;
    std::optional<TLength> width = ReadLength(node, L"width");
    int length = width ? std::min(width->Of(available), available) : available;
    TAlign align = AlignOf(node, TAlign::Center);
    int left = FLeft + (align == TAlign::Left ? 0 : align == TAlign::Right ? available - length : (available - length) / 2);
    if (!FMeasuring) {
      Fill({left, FY, left + length, FY + 1}, kRuleDark);
      Fill({left, FY + 1, left + length, FY + 2}, kRuleLight);
    }
    FY += 2;
    EndBlock(8);
  }

  TGrid Grid(int table) const {
    TGrid grid;
    const std::vector<TNode>& nodes = C.Dom.Nodes;
    auto row = [&](int tr) {
      std::vector<TCell> cells;
      int column = 0;
      for (int child = nodes[tr].FirstChild; child >= 0; child = nodes[child].Next) {
        TTag tag = nodes[child].Tag;
        if ((tag != TTag::Td && tag != TTag::Th) || column >= kMaxColumns) {
          grid.Strays.push_back(child);
          continue;
        }
        int span = std::clamp(Pixels(nodes[child], L"colspan", 1), 1, kMaxColumns - column);
        cells.push_back({child, column, span});
        column += span;
      }
      grid.Columns = std::max(grid.Columns, column);
      grid.RowNodes.push_back(tr);
      grid.Rows.push_back(std::move(cells));
    };
    for (int child = nodes[table].FirstChild; child >= 0; child = nodes[child].Next) {
      TTag tag = nodes[child].Tag;
      if (tag == TTag::Tr) {
        row(child);
      } else if (tag == TTag::Tbody || tag == TTag::Thead || tag == TTag::Tfoot) {
        for (int inner = nodes[child].FirstChild; inner >= 0; inner = nodes[inner].Next)
          if (nodes[inner].Tag == TTag::Tr) row(inner);
          else grid.Strays.push_back(inner);
      } else {
        grid.Strays.push_back(child);
      }
    }
    return grid;
  }

  TStyle CellStyle(int cell, const TStyle& style) const {
    TStyle cellStyle = style;
    if (C.Dom.Nodes[cell].Tag == TTag::Th && !style.Key.Bold) {
      cellStyle.Key.Bold = true;
      cellStyle.Font = C.Fonts.Index(C.Dc, cellStyle.Key);
    }
    return cellStyle;
  }

  TAlign CellAlign(int row, int cell) const {
    const TNode& node = C.Dom.Nodes[cell];
    return AlignOf(node, AlignOf(C.Dom.Nodes[row], node.Tag == TTag::Th ? TAlign::Center : FAlign));
  }

  // Each column's narrowest and widest width: cells measured once per table and pass; cells
  // spanning columns widen them evenly where they need more.
  TTableWidths Widths(int table, const TGrid& grid, const TStyle& style, int edges) {
    if (auto found = C.Tables.find(table); found != C.Tables.end()) return found->second;
    TTableWidths widths;
    widths.Min.assign(grid.Columns, 0);
    widths.Max.assign(grid.Columns, 0);
    for (bool spanning : {false, true}) {
      for (size_t r = 0; r < grid.Rows.size(); ++r) {
        for (const TCell& cell : grid.Rows[r]) {
          if ((cell.Span > 1) != spanning) continue;
          TFlow flow(C, 0, kUnbounded, 0, true, TEdge::Cell, TAlign::Left);
          flow.Children(cell.Node, CellStyle(cell.Node, style));
          flow.Finish();
          // A cell with a width in pixels makes its column that wide, or as wide as its content needs.
          int fixed = Pixels(C.Dom.Nodes[cell.Node], L"width", 0);
          int least = std::max(flow.MinContent() + edges, fixed);
          int most = fixed > 0 ? least : flow.MaxContent() + edges;
          int haveMin = 0, haveMax = 0;
          for (int c = cell.Column; c < cell.Column + cell.Span; ++c) {
            haveMin += widths.Min[c];
            haveMax += widths.Max[c];
          }
          for (int c = cell.Column; c < cell.Column + cell.Span; ++c) {
            widths.Min[c] += std::max(0, least - haveMin) / cell.Span;
            widths.Max[c] += std::max(0, most - haveMax) / cell.Span;
          }
        }
      }
    }
    for (int c = 0; c < grid.Columns; ++c) widths.Max[c] = std::max(widths.Max[c], widths.Min[c]);
    C.Tables.emplace(table, widths);
    return widths;
  }

  // Column widths that add up to content: as wide as wanted when there is room, else
  // narrowed towards what each needs at least. Where even that is too wide, columns that
  // need less than an equal share keep what they need and the wider ones share the rest
  // (their words break between characters), so that the table still fits.
  static std::vector<int> Distribute(const TTableWidths& widths, int content, bool fill) {
    size_t n = widths.Min.size();
    long long sumMin = 0, sumMax = 0;
    for (size_t c = 0; c < n; ++c) {
      sumMin += widths.Min[c];
      sumMax += widths.Max[c];
    }
    std::vector<int> columns(n);
    if (content < sumMin) {
      std::vector<bool> fixed(n);
      long long room = content, open = static_cast<long long>(n);
      for (bool changed = true; changed && open > 0;) {
        changed = false;
        for (size_t c = 0; c < n; ++c) {
          if (fixed[c] || widths.Min[c] > room / open) continue;
          fixed[c] = changed = true;
          columns[c] = widths.Min[c];
          room -= widths.Min[c];
          --open;
        }
      }
      for (size_t c = 0; c < n; ++c)
        if (!fixed[c]) columns[c] = static_cast<int>(room / open);
    }
    for (size_t c = 0; c < n && content >= sumMin; ++c) {
      long long w;
      if (content >= sumMax) {
        w = widths.Max[c];
        if (fill) w += sumMax > 0 ? (content - sumMax) * widths.Max[c] / sumMax : (content - sumMax) / static_cast<long long>(n);
      } else {
        w = widths.Min[c] + (widths.Max[c] - widths.Min[c]) * (content - sumMin) / (sumMax - sumMin);
      }
      columns[c] = static_cast<int>(w);
    }
    long long total = 0;
    for (int w : columns) total += w;
    if (fill || content < sumMax) columns[n - 1] += static_cast<int>(content - total);
    for (int& w : columns) w = std::max(w, 1);
    return columns;
  }

  void Table(int index, const TStyle& style) {
    const TNode& table = C.Dom.Nodes[index];
    BeginBlock(0);
    TGrid grid = Grid(index);
    for (int stray : grid.Strays) Node(stray, style);
    FlushLine();
    if (grid.Columns == 0) {
      EndBlock(0);
      return;
    }
    int border = table.Attribute(L"border") ? std::clamp(Pixels(table, L"border", 1), 0, 10) : 0;
    int spacing = std::clamp(Pixels(table, L"cellspacing", 2), 0, 100);
    int padding = std::clamp(Pixels(table, L"cellpadding", 1), 0, 100);
    int cellBorder = border > 0 ? 1 : 0;
    TTableWidths widths = Widths(index, grid, style, 2 * (padding + cellBorder));
    int columnCount = grid.Columns;
    int extra = spacing * (columnCount + 1) + 2 * border;
    int sumMin = 0, sumMax = 0;
    for (int c = 0; c < columnCount; ++c) {
      sumMin += widths.Min[c];
      sumMax += widths.Max[c];
    }
    std::optional<TLength> requested = ReadLength(table, L"width");
    if (FMeasuring) {
      int fixed = requested && !requested->Percent ? requested->Value : 0;
      FMinContent = std::max(FMinContent, FLeft - FBaseLeft + std::max(sumMin + extra, fixed));
      FMaxContent = std::max(FMaxContent, FLeft - FBaseLeft + std::max(sumMax + extra, fixed));
      EndBlock(0);
      return;
    }
    int available = FRight - FLeft;
    int width = requested ? requested->Of(available) : std::min(sumMax + extra, available);
    width = std::min(std::max(width, std::min(sumMin + extra, available)), available);
    std::vector<int> columns = Distribute(widths, std::max(width - extra, columnCount), requested.has_value());
    std::vector<int> lefts(columnCount);
    TAlign align = AlignOf(table, FAlign);
    int tableWidth = extra;
    for (int w : columns) tableWidth += w;
    int x = FLeft;
    if (align == TAlign::Center) x += std::max(0, (available - tableWidth) / 2);
    if (align == TAlign::Right) x += std::max(0, available - tableWidth);
    for (int c = 0, left = x + border + spacing; c < columnCount; left += columns[c] + spacing, ++c) lefts[c] = left;

    Advance();
    int top = FY;
    int y = top + border + spacing;
    for (size_t r = 0; r < grid.Rows.size(); ++r) {
      const TNode& row = C.Dom.Nodes[grid.RowNodes[r]];
      struct TPlaced {
        RECT Box;
        TMarks From, To;  // what the cell placed
        int Height;
        std::wstring Valign;
      };
      std::vector<TPlaced> placed;
      int rowHeight = Pixels(row, L"height", 0);
      for (const TCell& cell : grid.Rows[r]) {
        int last = cell.Column + cell.Span - 1;
        RECT box{lefts[cell.Column], y, lefts[last] + columns[last], y};
        TPlaced p{box, Marks(), {}, 0, {}};
        int inset = cellBorder + padding;
        TFlow flow(C, box.left + inset, box.right - inset, y + inset, false, TEdge::Cell, CellAlign(grid.RowNodes[r], cell.Node));
        flow.Children(cell.Node, CellStyle(cell.Node, style));
        p.Height = std::max(flow.Finish() - y + inset, Pixels(C.Dom.Nodes[cell.Node], L"height", 0));
        p.To = Marks();
        p.Valign = Keyword(C.Dom.Nodes[cell.Node], L"valign");
        if (p.Valign.empty()) p.Valign = Keyword(row, L"valign");
        rowHeight = std::max(rowHeight, p.Height);
        placed.push_back(std::move(p));
      }
      for (TPlaced& p : placed) {
        int slack = rowHeight - p.Height;
        int dy = p.Valign == L"top" || p.Valign == L"baseline" ? 0 : p.Valign == L"bottom" ? slack : slack / 2;
        Shift(p.From, p.To, dy);
        p.Box.bottom = y + rowHeight;
        if (cellBorder > 0) Outline(p.Box, cellBorder, kRuleDark);
      }
      y += rowHeight + spacing;
    }
    FY = y + border;
    if (border > 0) Outline({x, top, x + tableWidth, FY}, border, kRuleDark);
    EndBlock(0);
  }

  // How much has been placed so far: a cell's output lies between two marks.
  struct TMarks {
    size_t Items = 0, Links = 0, Frames = 0;
  };
  TMarks Marks() const { return {C.Out.Items.size(), C.Out.LinkBoxes.size(), C.PlacedFrames.size()}; }

  // Moves what a cell placed, to align it vertically in its row.
  void Shift(const TMarks& from, const TMarks& to, int dy) {
    if (dy == 0) return;
    for (size_t i = from.Items; i < to.Items; ++i) OffsetRect(&C.Out.Items[i].Box, 0, dy);
    for (size_t i = from.Links; i < to.Links; ++i) OffsetRect(&C.Out.LinkBoxes[i].Box, 0, dy);
    for (size_t i = from.Frames; i < to.Frames; ++i) OffsetRect(&C.Dom.Frames[C.PlacedFrames[i]].Box, 0, dy);
  }

  TContext& C;
  int FBaseLeft, FLeft, FRight, FY;
  bool FMeasuring;
  TEdge FEdge;
  TAlign FAlign;
  int FPendingMargin;
  bool FPlaced = false;
  std::vector<TPiece> FLine;
  int FLineWidth = 0;
  bool FSpace = false;  // white space seen since the last piece
  TStyle FSpaceStyle;
  int FGlueWidth = 0;  // the width of the word the last piece ends
  int FColumn = 0;     // preformatted: characters since the line began
  TList FList;
  TMarker FMarker;
  int FMinContent = 0, FMaxContent = 0;
};

// The sizes of a frameset's rows or columns: "100,*,2*,25%" over total pixels.
std::vector<int> Split(const std::wstring* spec, int total) {
  struct TPart {
    int Value;
    wchar_t Unit;  // 'p'ixels, '%' or '*'
  };
  std::vector<TPart> parts;
  std::wstring_view rest = spec ? std::wstring_view(*spec) : std::wstring_view();
  while (!rest.empty() && parts.size() < 100) {
    size_t comma = rest.find(',');
    std::wstring_view part = TrimSpace(rest.substr(0, comma));
    rest = comma == std::wstring_view::npos ? std::wstring_view() : rest.substr(comma + 1);
    int value = 0;
    size_t i = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) value = std::min(value * 10 + (part[i] - '0'), kMaxLength);
    wchar_t unit = part.find('*') != std::wstring_view::npos ? '*' : part.find('%') != std::wstring_view::npos ? '%' : 'p';
    if (unit == '*' && i == 0) value = 1;
    parts.push_back({value, unit});
  }
  if (parts.empty()) return {total};
  std::vector<long long> sizes(parts.size());
  long long fixed = 0, weights = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].Unit == '*') {
      weights += parts[i].Value;
      continue;
    }
    sizes[i] = parts[i].Unit == '%' ? static_cast<long long>(total) * parts[i].Value / 100 : parts[i].Value;
    fixed += sizes[i];
  }
  long long room = std::max(0LL, total - fixed);
  for (size_t i = 0; i < parts.size(); ++i)
    if (parts[i].Unit == '*' && weights > 0) sizes[i] = room * parts[i].Value / weights;
  long long sum = 0;
  for (long long s : sizes) sum += s;
  if (sum > 0 && sum != total)  // too much, or too little with nothing relative to take the rest
    for (long long& s : sizes) s = s * total / sum;
  std::vector<int> result;
  sum = 0;
  for (long long s : sizes) {
    result.push_back(static_cast<int>(s));
    sum += s;
  }
  result.back() += static_cast<int>(total - sum);
  return result;
}

void Frameset(TDom& dom, int index, RECT box) {
  const TNode& node = dom.Nodes[index];
  std::vector<int> heights = Split(node.Attribute(L"rows"), box.bottom - box.top);
  std::vector<int> widths = Split(node.Attribute(L"cols"), box.right - box.left);
  size_t cell = 0;
  for (int child = node.FirstChild; child >= 0 && cell < heights.size() * widths.size(); child = dom.Nodes[child].Next) {
    TTag tag = dom.Nodes[child].Tag;
    if (tag != TTag::Frame && tag != TTag::Frameset) continue;
    size_t row = cell / widths.size(), column = cell % widths.size();
    RECT part = box;
    for (size_t r = 0; r < row; ++r) part.top += heights[r];
    for (size_t c = 0; c < column; ++c) part.left += widths[c];
    part.bottom = part.top + heights[row];
    part.right = part.left + widths[column];
    if (tag == TTag::Frame) dom.Frames[dom.Nodes[child].Frame].Box = part;
    else Frameset(dom, child, part);
    ++cell;
  }
}

}  // namespace

TDisplayList LayoutDom(TDom& dom, TFontSet& fonts, HDC dc, int width, int viewportHeight) {
  TDisplayList out;
  for (THtmlFrameSlot& frame : dom.Frames) frame.Box = {};
  for (int child = dom.Nodes[0].FirstChild; child >= 0; child = dom.Nodes[child].Next) {
    if (dom.Nodes[child].Tag == TTag::Frameset) {  // a frameset page is its frames and nothing else
      Frameset(dom, child, {0, 0, width, viewportHeight});
      out.Height = viewportHeight;
      return out;
    }
  }
  TContext context{dom, fonts, dc, out, {}, {}};
  TStyle style;
  style.Font = fonts.Index(dc, style.Key);
  TFlow flow(context, kBodyMargin, width - kBodyMargin, 0, false, TEdge::Body, TAlign::Left);
  flow.Children(0, style);
  out.Height = flow.Finish() + std::max(flow.PendingMargin(), kBodyMargin);
  return out;
}
