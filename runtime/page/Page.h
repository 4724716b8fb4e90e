// A page as the runtime's core sees it: the bytes of a document decoded and parsed, its style
// sheets and images fetched as sub-resources, styled, laid out in the frame's viewport and
// painted; with what the core asks of it (title, base, refresh, inner frames and their boxes,
// links and the link under a point, the focused link, anchors, every element's box).
// UI thread only, except Parse, which touches no GDI.
#pragma once
#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/page/Resources.h"
#include "runtime/script/Context.h"

namespace layout {
class TLayoutTree;
}
namespace selection {
class TSelection;
}
namespace forms {
class TFormState;
class TFormInput;
}

namespace page {

struct TLink {
  std::wstring Href;    // as written in the page (not resolved): the core resolves it
  std::wstring Target;  // target attribute, "" when none
};

// An element as laid out, for comparing layouts: its path in the document ("html/body/div[2]/p[1]":
// each step the tag name and, but for html, head and body, its place among same-named siblings)
// and its border box in page coordinates. Frame is its frame slot for <iframe>/<frame>, else -1.
struct TElementBox {
  std::wstring Path;
  RECT Box{};
  int Frame = -1;
};

struct TFrameSlot {  // an <iframe> or <frame>, in document order
  std::wstring Src;  // as written ("" when none)
  std::wstring Name;
  RECT Box{};        // where its content goes, in page coordinates; valid after Layout
  const dom::TElement* Element = nullptr;
};

class TPage {
public:
  // bytes as received; contentType is the HTTP header value ("text/html; charset=windows-1252",
  // "text/plain", or "" for file addresses: then sniffed as HTML); url is the page's address.
  // The charset comes from the header, else <meta charset> / http-equiv, else UTF-8 with
  // windows-1252 for bytes that are not valid UTF-8. Never throws for bad input.
  // scripted: an HTML page is only decoded here and parsed by RunScripts.
  static std::unique_ptr<TPage> Parse(std::string_view bytes, std::wstring_view contentType, std::wstring url,
                                      bool scripted = false);
  ~TPage();
  TPage(const TPage&) = delete;
  TPage& operator=(const TPage&) = delete;

  // Starts fetching the page's style sheets and images through loader (which must outlive
  // the page, or be replaced first); changed is called when something arrived that changes
  // what the page shows: at most once between two layouts, but for each arrival while the
  // page is parsed (when it is laid out only as LayoutDue says).
  void LoadResources(TResourceLoader* loader, std::function<void()> changed);
  // Parses a scripted page with its scripts run through host (which must outlive the page),
  // external ones fetched through the loader LoadResources gave; a page that is not scripted
  // is parsed already. The parser takes the first slice of the text now; more runs each time
  // it waits for the next one, which the owner feeds with ParseSlice from a task of its own.
  // parsed runs once the document is whole, maybe inside this call or ParseSlice; until then
  // a layout shows what is parsed so far.
  // settings are asked for when the page's script context is made: within this call when
  // contextFirst (once the first slice has asked for what it found), else when the page
  // first needs it or a script holds the parser, if ever.
  void RunScripts(script::TScriptHost& host, script::TWebStorage& storage,
                  std::function<script::TScriptSettings()> settings, bool contextFirst, std::function<void()> parsed,
                  std::function<void()> more);
  void ParseSlice();
  bool Parsed() const;
  // Before the document is parsed, after a slice or an arrival: whether to lay the page out
  // now. Always once the text is all parsed (its deferred scripts may still wait). While it
  // is parsed: once its style sheets are in, if at most half of the text is (so a page of
  // one slice is laid out whole only), then as it has grown fourfold while at most a quarter
  // is in; so all the layouts before the whole cost at most half of its own. What arrives
  // meanwhile waits for the next layout.
  bool LayoutDue() const;
  // After scripts changed the document: its title, links, frames and refresh read anew
  // (the focused link stays on its element); false when nothing changed since the last read.
  bool ReadChanges();
  // The scripts' context; null while the page has needed none.
  script::TScriptContext* Scripts();
  // The context made now, for a scripted page that had none (another document's script
  // reaches into it); loaded: its load event has been. Null for a page that runs no scripts.
  script::TScriptContext* MakeScripts(bool loaded);
  // An element's border box in page coordinates (all zero when it has none), after Layout.
  RECT BorderBox(const dom::TElement& element) const;
  // getComputedStyle's answer for one property of element as last styled and laid out ("" when
  // it has no style: not in the document, or the page not styled yet).
  std::wstring ComputedValue(const dom::TElement& element, std::wstring_view property) const;
  // An image a script made outside the document: fetched as the page's images are, with its
  // load or error event when it came.
  void WantImage(dom::TElement& image);
  // Sub-resources still wanted or under way.
  bool Loading() const;
  // Whether the page has been laid out (its style sheets hold that back until they arrive).
  bool Rendered() const;
  // For readers of the page (accessibility): the document, and its layout once laid out (else null).
  const dom::TDocument& Document() const;
  const layout::TLayoutTree* LayoutTree() const;

  const std::wstring& Title() const;
  const std::wstring& BaseHref() const;      // <base href>, "" when none
  int RefreshSeconds() const;                // -1 when no <meta http-equiv=refresh>
  const std::wstring& RefreshUrl() const;    // "" means the page itself
  const std::vector<TFrameSlot>& Frames() const;

  // Lays the page out in a viewport of the frame's size (its vertical scroll bar included);
  // returns the page's height.
  int Layout(int width, int height);
  // Device pixels per CSS pixel (1 at 100 %): the next Layout lays the page out as in a
  // viewport that many times smaller, every length, font and image that many times larger,
  // so text wraps anew. Boxes, heights and points stay in device pixels.
  void SetZoom(float zoom);
  float Zoom() const;
  int Height() const;
  // Whether the page shows a vertical scroll bar in that viewport (after Layout).
  bool Scrollbar() const;
  // Paints the part of the page under clip (client coordinates), scrolled down by scrollY,
  // through a back buffer; frame boxes are left for the owner's child windows.
  void Paint(HDC dc, const RECT& clip, int scrollY) const;

  // How far the frame shows the page scrolled down (0 at first): the points below are in page
  // coordinates, but fixed boxes stay in the viewport, so what is under a point depends on it.
  void SetScrollY(int scrollY);

  // Scroll containers (overflow auto or scroll): the innermost one under a point (page
  // coordinates) that can move that way is scrolled by dy pixels; false when none can, and
  // the frame scrolls the page instead.
  bool ScrollAt(POINT pagePoint, int dy);
  // The keys scroll the container under the reader's last click, while it can move.
  enum class TScrollKey { LineUp, LineDown, PageUp, PageDown, Top, Bottom };
  void SetScrollFocus(POINT pagePoint);
  bool ScrollFocused(TScrollKey key);

  // The reader's mouse, at a point in page coordinates (none: it left the window): the element
  // under it and its ancestors hover; pressing the left button makes that chain active until
  // it is released, wherever. What that changes is styled at once; the answer says what the
  // owner must do: nothing, paint again, or take the page's new height and paint.
  enum class TPointerChange { None, Repaint, Relayout };
  TPointerChange PointerAt(std::optional<POINT> pagePoint);
  TPointerChange PointerPressed(bool down);
  // The deepest element under the mouse as PointerAt last found it; null for none.
  dom::TElement* Hovered() const;

  size_t LinkCount() const;
  TLink Link(size_t index) const;
  // The element under a point in page coordinates (an image map's area there), or null.
  dom::TElement* ElementAt(POINT pagePoint);
  // The link under a point in page coordinates, or -1.
  int LinkAt(POINT pagePoint) const;
  // The system cursor over a point in page coordinates (IDC_ARROW, IDC_HAND, IDC_IBEAM, ...): the
  // style's of what is there, where auto means an I-beam over text.
  LPCWSTR CursorAt(POINT pagePoint) const;
  // The link that is element or holds it, or -1; the element of a link.
  int LinkOf(const dom::TElement& element) const;
  const dom::TElement* LinkElement(size_t index) const;
  // What the reader selected, from the first layout on (null before); after changing it,
  // SelectionChanged paints the highlight where it is now.
  selection::TSelection* Selection();
  void SelectionChanged();
  // The document's form controls (null until it is whole, but from its first script on for a
  // scripted page) and what the mouse and keys do to
  // them (null before the first layout); once a control shows otherwise, ControlsChanged has
  // the page styled and laid out again at the next Layout.
  forms::TFormState* Forms();
  forms::TFormInput* FormInput();
  void ControlsChanged();
  // Where the text caret of the focused text field or text area is, one pixel wide and a
  // line high, in page coordinates; none while no such field has the focus (after Layout).
  std::optional<RECT> CaretBox() const;
  // Keyboard focus ring on a link (-1: none); its box in page coordinates.
  void SetFocusedLink(int index);
  int FocusedLink() const;
  RECT LinkBox(size_t index) const;
  // Every element the last Layout gave a box, in document order.
  std::vector<TElementBox> ElementBoxes() const;
  // Where a fragment ("#name") points: the page y of the first element with that id or
  // <a name>, -1 when there is none (valid after Layout).
  int AnchorTop(std::wstring_view name) const;

private:
  TPage();
  class TContent;
  std::unique_ptr<TContent> FContent;
};

}  // namespace page
