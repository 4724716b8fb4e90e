// One column of flowing page content between a left and a right edge, from the top down:
// words wrapped into lines, blocks stacked with collapsing margins, list markers, rules,
// inline frames and tables (Table.cpp). A measuring flow places nothing and finds the
// narrowest and widest its content can be, which is what sizes table columns.
#pragma once
#include <windows.h>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "runtime/html/Dom.h"
#include "runtime/html/Fonts.h"
#include "runtime/html/Layout.h"

namespace html {

constexpr int kBodyMargin = 8;
constexpr int kUnbounded = 1 << 26;  // the width content is measured at
constexpr int kMaxLength = 100000;   // the largest length an attribute may ask for
constexpr COLORREF kRuleColor = RGB(128, 128, 128);

enum class TAlign { Left, Center, Right };

struct TStyle {
  TFontKey Key;
  int Font = 0;
  COLORREF Color = RGB(0, 0, 0);
  int Link = -1;
  bool Pre = false;
  int Element = -1;  // the innermost element the content sits in
};

struct TLength {
  int Value = 0;
  bool Percent = false;
  int Of(int total) const { return Percent ? static_cast<int>(static_cast<long long>(total) * Value / 100) : Value; }
};

// "120", "120px" or "50%", as browsers read them: the leading digits count.
std::optional<TLength> ReadLength(const TNode& node, std::wstring_view name);
// A length in pixels; fallback when absent, unreadable or a percentage.
int Pixels(const TNode& node, std::wstring_view name, int fallback);
// An attribute in lower case, "" when absent.
std::wstring Keyword(const TNode& node, std::wstring_view name);
TAlign AlignOf(const TNode& node, TAlign inherited);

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

// Where a flow starts: the body's margin collapses with the first block's; a table cell
// drops the margins at its edges, as browsers do in the mode old pages are shown in.
enum class TEdge { Body, Cell };

class TFlow {
public:
  TFlow(TContext& context, int left, int right, int top, bool measuring, TEdge edge, TAlign align);

  void Children(int node, const TStyle& style);
  // Records a block's border box, left to right; its top waits for the first content placed
  // in it (margins collapse through it), its bottom for Close. Null while measuring.
  RECT* Open(std::optional<RECT>& box, int left, int right);
  void Close(RECT* box);
  // The y below the last line; margins still pending are left to the owner.
  int Finish();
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
    int Element = -1;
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

  void Node(int index, const TStyle& inherited);
  void Block(const TNode& node, int index, const TStyle& style);
  void Anchor(const TNode& node);
  void BeginBlock(int margin);
  void EndBlock(int margin);
  void Advance();
  void Text(const std::wstring& text, const TStyle& style);
  void PreText(const std::wstring& text, const TStyle& style);
  void Word(std::wstring_view word, const TStyle& style);
  void Frame(const TNode& node, const TStyle& style);
  void Place(TPiece piece);
  void Split(TPiece piece, int available);
  void FlushLine(int emptyFont = -1);
  void EmitLine(int x, int baseline);
  void Extend(int element, const RECT& box);
  void Marker(int baseline);
  void Fill(RECT box, COLORREF color);
  void Outline(RECT box, int thickness, COLORREF color);
  void Rule(int index);
  void Table(int index, const TStyle& style);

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
  std::vector<RECT*> FUntopped;  // open blocks that nothing has been placed in yet
  int FMinContent = 0, FMaxContent = 0;
};

}  // namespace html
