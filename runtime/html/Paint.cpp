/*
 * Draws a display list with GDI in list order, later items over earlier ones, and the focus ring
 * last. The clip region is narrowed before anything is drawn, so that even the white background
 * spares the frame boxes. One stock brush and one stock pen serve the shapes and are recoloured
 * before each use.
 */
#include "runtime/html/Layout.h"

namespace html {

namespace {

RECT Moved(RECT box, int dy) {
  OffsetRect(&box, 0, dy);
  return box;
}

}  // namespace

void PaintDisplayList(const TDisplayList& list, const TFontSet& fonts, const std::vector<THtmlFrameSlot>& frames,
                      HDC dc, const RECT& clip, int scrollY, int focusedLink) {
  TSavedDC saved(dc);
  IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
  for (const THtmlFrameSlot& frame : frames) {
    RECT box = Moved(frame.Box, -scrollY);
    // Frames that got no place have an empty box and cut nothing out.
    if (!IsRectEmpty(&box)) ExcludeClipRect(dc, box.left, box.top, box.right, box.bottom);
  }
  HBRUSH brush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  SetDCBrushColor(dc, RGB(255, 255, 255));
  FillRect(dc, &clip, brush);
  SetBkMode(dc, TRANSPARENT);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  TSelection pen(dc, GetStockObject(DC_PEN));
  for (const TPaintItem& item : list.Items) {
    RECT box = Moved(item.Box, -scrollY), visible;
    // An item partly in view is drawn whole and cut by the clip region.
    if (!IntersectRect(&visible, &box, &clip)) continue;
    switch (item.Kind) {
      case TPaintItem::TKind::Text: {
        TSelection font(dc, fonts.Handle(item.Font));
        SetTextColor(dc, item.Color);
        ExtTextOutW(dc, box.left, box.top, 0, nullptr, item.Text.c_str(), static_cast<UINT>(item.Text.size()), nullptr);
        break;
      }
      case TPaintItem::TKind::Fill:
      case TPaintItem::TKind::Square:
        SetDCBrushColor(dc, item.Color);
        FillRect(dc, &box, brush);
        break;
      case TPaintItem::TKind::Disc:
      case TPaintItem::TKind::Circle: {
        SetDCPenColor(dc, item.Color);
        SetDCBrushColor(dc, item.Color);
        // Ellipse fills with the selected brush, so the null brush leaves a circle as an outline.
        TSelection fill(dc, item.Kind == TPaintItem::TKind::Disc ? brush : GetStockObject(NULL_BRUSH));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        break;
      }
    }
  }
  if (focusedLink < 0) return;
  SetTextColor(dc, RGB(0, 0, 0));  // the focus ring's dotted pattern takes these two
  SetBkColor(dc, RGB(255, 255, 255));
  for (const TLinkBox& link : list.LinkBoxes) {
    // A link may have several boxes and each gets a ring, so the loop runs on after a match.
    if (link.Link != focusedLink) continue;
    RECT box = Moved(link.Box, -scrollY);
    InflateRect(&box, 1, 0);
    DrawFocusRect(dc, &box);
  }
}

}  // namespace html
