// Lays a document tree out for a width as a display list of positioned text runs, rules,
// list bullets and link boxes, the way a simple browser flows a page: blocks stacked with
// collapsing margins, words wrapped into lines, tables as rows of cells sized to their
// content, frames as boxes left empty for their own documents. Paint draws the list.
#pragma once
#include <windows.h>
#include <optional>
#include <string>
#include <vector>

#include "runtime/html/Dom.h"
#include "runtime/html/Fonts.h"

namespace html {

struct TPaintItem {
  enum class TKind { Text, Fill, Disc, Circle, Square };
  TKind Kind = TKind::Text;
  RECT Box{};  // document coordinates
  COLORREF Color = 0;
  int Font = -1;  // text
  std::wstring Text;
};

struct TLinkBox {
  int Link = -1;
  RECT Box{};
};

// A place a fragment address ("page.html#name") scrolls to: an id, or an <a name>.
struct TAnchor {
  std::wstring Name;
  int Top = 0;
};

struct TDisplayList {
  std::vector<TPaintItem> Items;
  // Per document node, the border box layout gave it (none for nodes it did not place); the
  // body, which the tree leaves implied, apart.
  std::vector<std::optional<RECT>> Boxes;
  std::optional<RECT> Body;
  RECT Page{};  // the root element's box
  std::vector<TLinkBox> LinkBoxes;
  std::vector<TAnchor> Anchors;
  int Height = 0;
};

// Also places dom.Frames (a frameset fills viewportHeight; frames not laid out get empty boxes).
TDisplayList LayoutDom(TDom& dom, TFontSet& fonts, HDC dc, int width, int viewportHeight);

// clip is in client coordinates; the document is scrolled by scrollY. Frame boxes stay untouched.
void PaintDisplayList(const TDisplayList& list, const TFontSet& fonts, const std::vector<THtmlFrameSlot>& frames,
                      HDC dc, const RECT& clip, int scrollY, int focusedLink);

}  // namespace html
