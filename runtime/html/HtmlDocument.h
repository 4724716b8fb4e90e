// The runtime's HTML engine: parses a page, lays it out for a width and paints it with GDI.
// This is the whole interface the runtime core uses (agreed; add members, never change these).
#pragma once
#include <windows.h>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct THtmlLink {
  std::wstring Href;    // as written in the page (not resolved): the core resolves it
  std::wstring Target;  // target attribute, "" when none
};

// An element as laid out, for comparing layouts: its path in the document ("html/body/div[2]/p[1]":
// each step the tag name and, but for html, head and body, its place among same-named siblings)
// and its border box in document coordinates. Frame is its frame slot for <iframe>/<frame>, else -1.
struct THtmlElementBox {
  std::wstring Path;
  RECT Box{};
  int Frame = -1;
};

struct THtmlFrameSlot {       // an <iframe> or <frame>, in document order
  std::wstring Src;           // as written ("" when none)
  std::wstring Name;
  RECT Box{};                 // in document coordinates, valid after Layout
};

// Parse touches no GDI and may run on any thread; a document is then used by one thread at
// a time (the one that lays it out and paints it).
class THtmlDocument {
public:
  // bytes as received; contentType is the HTTP header value ("text/html; charset=windows-1252",
  // "text/plain", or "" for file addresses: then sniffed as HTML). The charset comes from the
  // header, else <meta charset> / http-equiv, else UTF-8 with windows-1252 fallback for bytes
  // that are not valid UTF-8. Never throws for bad input (binary, huge, malformed).
  static std::unique_ptr<THtmlDocument> Parse(std::string_view bytes, std::wstring_view contentType);

  const std::wstring& Title() const;
  const std::wstring& BaseHref() const;          // <base href>, "" when none
  int RefreshSeconds() const;                    // -1 when no <meta http-equiv=refresh>
  const std::wstring& RefreshUrl() const;        // "" means the page itself
  const std::vector<THtmlFrameSlot>& Frames() const;

  // Lays the document out for a client width in pixels; returns the document height.
  int Layout(HDC dc, int width);
  // The same with the client height given: a frameset fills it (the form above takes it
  // from the DC's window, or from the DC's bounds when it has none).
  int Layout(HDC dc, int width, int viewportHeight);
  int Height() const;
  // Paints the part of the document under clip (client coordinates) with the document scrolled
  // by scrollY; frame boxes are left for the owner (it places child windows there).
  void Paint(HDC dc, const RECT& clip, int scrollY) const;

  size_t LinkCount() const;
  const THtmlLink& Link(size_t index) const;
  // The link under a point in document coordinates, or -1.
  int LinkAt(POINT documentPoint) const;
  // Keyboard focus ring on a link (-1: none); its box in document coordinates (for scrolling
  // it into view).
  void SetFocusedLink(int index);
  int FocusedLink() const;
  RECT LinkBox(size_t index) const;
  // Every element the last Layout placed, in document order: blocks with their block's box,
  // inline elements with the union of their pieces.
  std::vector<THtmlElementBox> ElementBoxes() const;
  // Where a fragment ("#name") points: the document y of the first element with that id or
  // <a name>, -1 when there is none (valid after Layout).
  int AnchorTop(std::wstring_view name) const;

  ~THtmlDocument();

private:
  THtmlDocument();
  struct TContent;
  std::unique_ptr<TContent> FContent;
};
