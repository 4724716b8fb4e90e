/*
 * Decodes page bytes into a tree, lays the tree out into a display list, and answers painting,
 * hit-testing and element-box queries. Parse builds the tree once, while each Layout replaces the
 * whole list, so positions hold only until the next Layout. Links are known by their index in the
 * tree, which lets the focused link survive a new layout.
 */
#include "runtime/html/HtmlDocument.h"

#include <map>
#include <optional>

#include "runtime/html/Dom.h"
#include "runtime/html/Fonts.h"
#include "runtime/html/Layout.h"
#include "runtime/page/TextDecoding.h"
namespace html {
using namespace page;  // the decoding moved to the page
}

using namespace html;

// The parts depend on each other by index: List.Boxes runs parallel to Dom.Nodes, and link boxes
// carry indexes into Dom.Links. Fonts outlives each List, so a second layout reuses the fonts
// already made.
struct THtmlDocument::TContent {
  TDom Dom;
  TFontSet Fonts;
  TDisplayList List;
  int FocusedLink = -1;
};

namespace {

// The charset a page declares in <meta>, read from its start the way browsers pre-scan it:
// the bytes as windows-1252 (ASCII names read the same in either), tokenized so that a
// <meta> inside a comment or script does not count.
TCharset DeclaredCharset(std::string_view bytes) {
  constexpr size_t kScanned = 8192;  // more than the 1024 of the standard: help pages have long heads
  std::wstring head = Decode(bytes.substr(0, kScanned), TCharset::Windows1252);
  TTokenizer tokenizer(head);
  TToken token;
  while (tokenizer.Next(token)) {
    if (token.Kind != TToken::TKind::StartTag || token.Name != L"meta") continue;
    TNode meta;
    meta.Attributes = std::move(token.Attributes);
    TCharset charset = TCharset::Unknown;
    // The charset attribute comes first; the http-equiv form is consulted only if that gave
    // nothing known. A meta that yields no known charset does not end the scan.
    if (const std::wstring* label = meta.Attribute(L"charset")) charset = CharsetFromLabel(*label);
    const std::wstring* equiv = meta.Attribute(L"http-equiv");
    const std::wstring* content = meta.Attribute(L"content");
    bool contentType = equiv != nullptr && AsciiLower(TrimSpace(*equiv)) == L"content-type";
    if (charset == TCharset::Unknown && contentType && content != nullptr) charset = ParseContentType(*content).Charset;
    if (charset != TCharset::Unknown) return charset;
  }
  return TCharset::Unknown;
}

int ViewportHeight(HDC dc) {
  RECT box{};
  // A client rectangle starts at 0, so its bottom is the height. A DC without a window, such as a
  // memory DC, falls back to its clip box, which may start elsewhere.
  if (HWND window = WindowFromDC(dc); window != nullptr && GetClientRect(window, &box)) return box.bottom;
  GetClipBox(dc, &box);
  return box.bottom - box.top;
}

// The paths of the element-box report follow the tree of the HTML standard, which this tree
// leaves partly implied: html and body around the content (html alone around a frameset) and
// a tbody around each run of rows written straight into a table.
class TPathWriter {
public:
  TPathWriter(const TDom& dom, const TDisplayList& list, std::vector<THtmlElementBox>& out)
      : FDom(dom), FList(list), FOut(out) {}

  // Numbers siblings from 1 per element name, with implied and written tbody elements sharing one
  // counter. A table holding tr, tr, tbody gives tbody[1]/tr[1], tbody[1]/tr[2] and then tbody[2].
  void Children(int node, const std::wstring& path) {
    std::map<std::wstring, int> counts;
    std::optional<RECT> implied;  // the implied tbody of the run of rows being written
    std::wstring impliedPath;
    bool table = FDom.Nodes[node].Tag == TTag::Table;
    for (int child = FDom.Nodes[node].FirstChild; child >= 0; child = FDom.Nodes[child].Next) {
      const TNode& element = FDom.Nodes[child];
      // Skipped before the run check below, so white space between two rows does not split their
      // implied tbody.
      if (element.Tag == TTag::Text) continue;
      bool row = table && element.Tag == TTag::Tr;
      if (row && impliedPath.empty()) impliedPath = path + L"/tbody[" + std::to_wstring(++counts[L"tbody"]) + L"]";
      if (!row) EndRun(implied, impliedPath);
      if (row && FList.Boxes[child]) {
        if (implied) UnionRect(&*implied, &*implied, &*FList.Boxes[child]);
        else implied = FList.Boxes[child];
      }
      Element(child, (row ? impliedPath : path) + L"/" + element.Name + L"[" +
                         std::to_wstring(++counts[element.Name]) + L"]");
    }
    EndRun(implied, impliedPath);
  }

  // An element without a box is left out of the report, but its children are still written under
  // its path.
  void Element(int node, const std::wstring& path) {
    if (const std::optional<RECT>& box = FList.Boxes[node]) FOut.push_back({path, *box, FDom.Nodes[node].Frame});
    Children(node, path);
  }

private:
  // The implied tbody is written after its rows, since its box is their union and is known only
  // once the run ends. Clearing the path is what makes the next row start a new tbody; with no run
  // open this does nothing.
  void EndRun(std::optional<RECT>& implied, std::wstring& path) {
    if (implied) FOut.push_back({path, *implied, -1});
    implied.reset();
    path.clear();
  }

  const TDom& FDom;
  const TDisplayList& FList;
  std::vector<THtmlElementBox>& FOut;
};

}  // namespace

THtmlDocument::THtmlDocument() : FContent(std::make_unique<TContent>()) {}
// Defined here because destroying the content needs TContent to be a complete type.
THtmlDocument::~THtmlDocument() = default;

std::unique_ptr<THtmlDocument> THtmlDocument::Parse(std::string_view bytes, std::wstring_view contentType) {
  std::unique_ptr<THtmlDocument> document(new THtmlDocument());
  TContentType type = ParseContentType(contentType);
  TCharset charset = type.Charset;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") charset = TCharset::Utf8;  // a byte order mark outranks the header
  // Plain text returns before the meta scan, so markup in it cannot choose the charset.
  if (type.Mime == L"text/plain") {
    document->FContent->Dom = PlainTextDom(Decode(bytes, charset));
    return document;
  }
  // Reached with Unknown only when neither a byte order mark nor the content type settled the
  // charset.
  if (charset == TCharset::Unknown) charset = DeclaredCharset(bytes);
  document->FContent->Dom = BuildDom(Decode(bytes, charset));
  return document;
}

const std::wstring& THtmlDocument::Title() const { return FContent->Dom.Title; }
const std::wstring& THtmlDocument::BaseHref() const { return FContent->Dom.BaseHref; }
int THtmlDocument::RefreshSeconds() const { return FContent->Dom.RefreshSeconds; }
const std::wstring& THtmlDocument::RefreshUrl() const { return FContent->Dom.RefreshUrl; }
const std::vector<THtmlFrameSlot>& THtmlDocument::Frames() const { return FContent->Dom.Frames; }

int THtmlDocument::Layout(HDC dc, int width) { return Layout(dc, width, ViewportHeight(dc)); }

int THtmlDocument::Layout(HDC dc, int width, int viewportHeight) {
  FContent->List = LayoutDom(FContent->Dom, FContent->Fonts, dc, width, viewportHeight);
  return FContent->List.Height;
}

int THtmlDocument::Height() const { return FContent->List.Height; }

void THtmlDocument::Paint(HDC dc, const RECT& clip, int scrollY) const {
  PaintDisplayList(FContent->List, FContent->Fonts, FContent->Dom.Frames, dc, clip, scrollY, FContent->FocusedLink);
}

size_t THtmlDocument::LinkCount() const { return FContent->Dom.Links.size(); }

const THtmlLink& THtmlDocument::Link(size_t index) const {
  // Static, so the reference returned for an index out of range stays valid after the call.
  static const THtmlLink kNone;
  return index < FContent->Dom.Links.size() ? FContent->Dom.Links[index] : kNone;
}

// Takes document coordinates, so the scroll offset must already be added. The right and bottom
// edges lie outside a box, and the first matching box wins.
int THtmlDocument::LinkAt(POINT documentPoint) const {
  for (const TLinkBox& box : FContent->List.LinkBoxes)
    if (PtInRect(&box.Box, documentPoint)) return box.Link;
  return -1;
}

void THtmlDocument::SetFocusedLink(int index) {
  // An index out of range clears the focus.
  FContent->FocusedLink = index >= 0 && static_cast<size_t>(index) < LinkCount() ? index : -1;
}

int THtmlDocument::FocusedLink() const { return FContent->FocusedLink; }

// The match is exact, case included; of duplicate names the first in the list wins, and -1 means
// not found.
int THtmlDocument::AnchorTop(std::wstring_view name) const {
  for (const TAnchor& anchor : FContent->List.Anchors)
    if (anchor.Name == name) return anchor.Top;
  return -1;
}

// A link can own several boxes, for example when it wraps: (100,10,200,26) and (8,26,60,42) give
// (8,10,200,42). UnionRect ignores empty rectangles, so the zero start does not pull the result to
// the origin; a link with no boxes returns it unchanged.
RECT THtmlDocument::LinkBox(size_t index) const {
  RECT result{};
  for (const TLinkBox& box : FContent->List.LinkBoxes)
    if (static_cast<size_t>(box.Link) == index) UnionRect(&result, &result, &box.Box);
  return result;
}

std::vector<THtmlElementBox> THtmlDocument::ElementBoxes() const {
  const TDom& dom = FContent->Dom;
  const TDisplayList& list = FContent->List;
  std::vector<THtmlElementBox> out;
  // The writer indexes Boxes by node, so the sizes must agree before it runs.
  if (list.Boxes.size() != dom.Nodes.size()) return out;  // not laid out
  out.push_back({L"html", list.Page, -1});
  TPathWriter writer(dom, list, out);
  if (!list.Body) {  // a frameset page
    writer.Children(0, L"html");
    return out;
  }
  out.push_back({L"html/body", *list.Body, -1});
  writer.Children(0, L"html/body");
  return out;
}
