/*
 * Turns a page's tokens into a flat vector of nodes linked by index, with the document at 0.
 * BuildDom feeds each token to a builder that keeps a stack of open elements: a start tag first
 * closes what it implies closed, then joins the tree under the top of the stack and, unless void,
 * is pushed; an end tag cuts the stack back to its match. Links, frames, title, base address and
 * refresh are gathered in the same pass. Nodes are never reordered or removed, so an index stays
 * valid while the vector grows.
 */
#include "runtime/html/Dom.h"

#include <algorithm>
#include <initializer_list>

#include "runtime/page/TextDecoding.h"
namespace html {
using namespace page;  // the decoding moved to the page
}

namespace html {

namespace {

struct TTagName {
  std::wstring_view Name;
  TTag Tag;
};

constexpr TTagName kTagNames[] = {
    {L"a", TTag::A}, {L"address", TTag::Address}, {L"area", TTag::Area},
    {L"article", TTag::Article}, {L"aside", TTag::Aside}, {L"b", TTag::B},
    {L"base", TTag::Base}, {L"big", TTag::Big}, {L"blockquote", TTag::Blockquote},
    {L"body", TTag::Body}, {L"br", TTag::Br}, {L"caption", TTag::Caption},
    {L"center", TTag::Center}, {L"cite", TTag::Cite}, {L"code", TTag::Code},
    {L"col", TTag::Col}, {L"colgroup", TTag::Colgroup}, {L"dd", TTag::Dd}, {L"dfn", TTag::Dfn},
    {L"dir", TTag::Dir}, {L"div", TTag::Div}, {L"dl", TTag::Dl}, {L"dt", TTag::Dt},
    {L"em", TTag::Em}, {L"embed", TTag::Embed}, {L"fieldset", TTag::Fieldset},
    {L"figcaption", TTag::Figcaption}, {L"figure", TTag::Figure}, {L"footer", TTag::Footer},
    {L"form", TTag::Form}, {L"frame", TTag::Frame}, {L"frameset", TTag::Frameset},
    {L"h1", TTag::H1}, {L"h2", TTag::H2}, {L"h3", TTag::H3}, {L"h4", TTag::H4},
    {L"h5", TTag::H5}, {L"h6", TTag::H6}, {L"head", TTag::Head}, {L"header", TTag::Header},
    {L"hr", TTag::Hr}, {L"html", TTag::Html}, {L"i", TTag::I}, {L"iframe", TTag::Iframe},
    {L"img", TTag::Img}, {L"input", TTag::Input}, {L"kbd", TTag::Kbd}, {L"li", TTag::Li},
    {L"link", TTag::Link}, {L"listing", TTag::Listing}, {L"main", TTag::Main},
    {L"menu", TTag::Menu}, {L"meta", TTag::Meta}, {L"nav", TTag::Nav},
    {L"noframes", TTag::Noframes}, {L"ol", TTag::Ol}, {L"option", TTag::Option},
    {L"p", TTag::P}, {L"param", TTag::Param}, {L"pre", TTag::Pre}, {L"samp", TTag::Samp},
    {L"script", TTag::Script}, {L"section", TTag::Section}, {L"select", TTag::Select},
    {L"small", TTag::Small}, {L"source", TTag::Source}, {L"strong", TTag::Strong},
    {L"style", TTag::Style}, {L"table", TTag::Table}, {L"tbody", TTag::Tbody},
    {L"td", TTag::Td}, {L"template", TTag::Template}, {L"textarea", TTag::Textarea},
    {L"tfoot", TTag::Tfoot}, {L"th", TTag::Th}, {L"thead", TTag::Thead},
    {L"title", TTag::Title}, {L"tr", TTag::Tr}, {L"track", TTag::Track}, {L"tt", TTag::Tt},
    {L"u", TTag::U}, {L"ul", TTag::Ul}, {L"var", TTag::Var}, {L"wbr", TTag::Wbr},
    {L"xmp", TTag::Xmp},
};
static_assert(std::is_sorted(std::begin(kTagNames), std::end(kTagNames),
                             [](const TTagName& a, const TTagName& b) { return a.Name < b.Name; }),
              "TagOf searches kTagNames by halves");

// The comparison is exact, so name must already be in lower case. An unknown element still enters
// the tree under its own name, and its end tag is matched by that name.
TTag TagOf(std::wstring_view name) {
  auto less = [](const TTagName& t, std::wstring_view n) { return t.Name < n; };
  auto it = std::lower_bound(std::begin(kTagNames), std::end(kTagNames), name, less);
  return it != std::end(kTagNames) && it->Name == name ? it->Tag : TTag::Unknown;
}

// Void elements are never pushed on the open stack, so what follows them becomes a sibling, not a
// child.
bool IsVoid(TTag tag) {
  switch (tag) {
    case TTag::Area: case TTag::Base: case TTag::Br: case TTag::Col: case TTag::Embed:
    case TTag::Frame: case TTag::Hr: case TTag::Img: case TTag::Input: case TTag::Link:
    case TTag::Meta: case TTag::Param: case TTag::Source: case TTag::Track: case TTag::Wbr:
      return true;
    default:
      return false;
  }
}

bool IsTableSection(TTag tag) { return tag == TTag::Tbody || tag == TTag::Thead || tag == TTag::Tfoot; }

using TTags = std::initializer_list<TTag>;
bool OneOf(TTag tag, TTags tags) { return std::find(tags.begin(), tags.end(), tag) != tags.end(); }

// Elements that end the search for an open element: a cell's content never closes what is
// open outside the cell.
constexpr TTags kScope = {TTag::Table, TTag::Td, TTag::Th, TTag::Caption, TTag::Template};
// A list item closes the open item of its own list only; dt and dd those of their own dl.
constexpr TTags kListScope = {TTag::Ul, TTag::Ol, TTag::Dir, TTag::Menu,
                              TTag::Table, TTag::Td, TTag::Th, TTag::Caption};
constexpr TTags kDefinitionScope = {TTag::Dl, TTag::Table, TTag::Td, TTag::Th, TTag::Caption};
constexpr TTags kRowParents = {TTag::Table, TTag::Tbody, TTag::Thead, TTag::Tfoot};
constexpr TTags kCellParents = {TTag::Tr, TTag::Table, TTag::Tbody, TTag::Thead, TTag::Tfoot};

// Trimming first means that a space is only ever pending between two characters: "  a \n b " gives
// "a b".
std::wstring CollapseSpace(std::wstring_view text) {
  std::wstring out;
  bool space = false;
  for (wchar_t c : TrimSpace(text)) {
    if (IsHtmlSpace(c)) {
      space = true;
      continue;
    }
    if (space) out += L' ';
    out += c;
    space = false;
  }
  return out;
}

// The open stack holds indices, not pointers, because FDom.Nodes reallocates as it grows. Its
// first entry is the document, which is never popped, so Top and Append have a parent at all
// times.
class TTreeBuilder {
public:
  explicit TTreeBuilder(TDom& dom) : FDom(dom) {}

  // Uses the token up: names, attributes and text are moved out of it into the tree.
  void Add(TToken& token) {
    switch (token.Kind) {
      case TToken::TKind::StartTag: StartTag(token); break;
      case TToken::TKind::EndTag: EndTag(token); break;
      case TToken::TKind::Text: Text(token.Text); break;
    }
  }

  void Finish() { FDom.Title = CollapseSpace(FDom.Title); }

private:
  TNode& Top() { return FDom.Nodes[FOpen.back()]; }

  int Append(TNode node) {
    int index = static_cast<int>(FDom.Nodes.size());
    int parent = FOpen.back();
    node.Parent = parent;
    FDom.Nodes.push_back(std::move(node));
    // Taken only after push_back, which may move the nodes and leave an earlier reference
    // dangling.
    TNode& p = FDom.Nodes[parent];
    if (p.LastChild < 0) p.FirstChild = index;
    else FDom.Nodes[p.LastChild].Next = index;
    p.LastChild = index;
    return index;
  }

  // At the cap the element is in the tree but does not become open, so its content goes to the
  // same parent as the element itself.
  void Push(int index) {
    if (FOpen.size() < kMaxDepth) FOpen.push_back(index);
  }

  int Element(TTag tag, std::wstring name, std::vector<TAttribute> attributes = {}) {
    TNode node;
    node.Tag = tag;
    node.Name = std::move(name);
    node.Attributes = std::move(attributes);
    return Append(std::move(node));
  }

  // Position in the open stack of the nearest open element matching, not looking past the
  // boundaries; 0 (the document) when there is none.
  template <class Match>
  size_t Find(Match match, TTags boundaries) const {
    for (size_t i = FOpen.size() - 1; i > 0; --i) {
      const TNode& node = FDom.Nodes[FOpen[i]];
      // The match is tested before the boundary, so an element that is itself a boundary, such as
      // a td, can still be found.
      if (match(node)) return i;
      if (OneOf(node.Tag, boundaries)) return 0;
    }
    return 0;
  }
  size_t Find(TTags tags, TTags boundaries) const {
    return Find([&](const TNode& n) { return OneOf(n.Tag, tags); }, boundaries);
  }

  // Cuts off the element at position together with all that was opened inside it. 0 means that
  // Find met no match, which is how a stray end tag comes to nothing.
  void CloseAt(size_t position) {
    if (position > 0) FOpen.resize(position);
  }
  void PopUntil(TTags tags) {
    while (FOpen.size() > 1 && !OneOf(Top().Tag, tags)) FOpen.pop_back();
  }

  void StartTag(TToken& token) {
    TTag tag = TagOf(token.Name);
    // These make no node: their attributes are dropped and what they contain lands under whatever
    // is open, usually the document.
    if (tag == TTag::Html || tag == TTag::Head || tag == TTag::Body || tag == TTag::Col ||
        tag == TTag::Colgroup)
      return;
    // In "<p>a<div>b" the div closes the paragraph and becomes its sibling. A paragraph outside an
    // enclosing cell stays open, since kScope stops the search at the cell.
    if (IsBlock(tag)) CloseAt(Find({TTag::P}, kScope));
    if (tag == TTag::Li) CloseAt(Find({TTag::Li}, kListScope));
    if (tag == TTag::Dd || tag == TTag::Dt) CloseAt(Find({TTag::Dd, TTag::Dt}, kDefinitionScope));
    if (IsHeading(tag) && IsHeading(Top().Tag)) FOpen.pop_back();
    if (tag == TTag::A) CloseAt(Find({TTag::A}, kScope));  // links do not nest
    if (tag == TTag::Tr || tag == TTag::Td || tag == TTag::Th || tag == TTag::Caption || IsTableSection(tag)) {
      if (Find({TTag::Table}, {}) == 0) return;  // table parts outside a table mean nothing
      // A table is known to be open here, so PopUntil stops at it at the latest. In
      // "<table><tr><td>x<tr>" it pops the td and the first tr and puts the new row under the
      // table.
      if (tag == TTag::Tr) PopUntil(kRowParents);
      else if (tag == TTag::Td || tag == TTag::Th) PopUntil(kCellParents);
      else PopUntil({TTag::Table});
      // A cell directly in a table or section gets a row of its own; the cells after it find that
      // row open and share it.
      if ((tag == TTag::Td || tag == TTag::Th) && Top().Tag != TTag::Tr) Push(Element(TTag::Tr, L"tr"));
    }

    bool selfContained = IsVoid(tag);
    int index = Element(tag, std::move(token.Name), std::move(token.Attributes));
    // Holds only as long as no node is appended; the branches below add to other vectors only.
    TNode& node = FDom.Nodes[index];
    if (tag == TTag::A) {
      // An <a> without href keeps Link at -1 and so is no link, though its name can still serve as
      // an anchor.
      if (const std::wstring* href = node.Attribute(L"href")) {
        const std::wstring* target = node.Attribute(L"target");
        node.Link = static_cast<int>(FDom.Links.size());
        FDom.Links.push_back({std::wstring(TrimSpace(*href)), target ? *target : std::wstring()});
      }
    } else if (tag == TTag::Iframe || tag == TTag::Frame) {
      const std::wstring* src = node.Attribute(L"src");
      const std::wstring* name = node.Attribute(L"name");
      // The slot is made even without a src, so every frame node has an entry in Frames.
      node.Frame = static_cast<int>(FDom.Frames.size());
      FDom.Frames.push_back({src ? std::wstring(TrimSpace(*src)) : std::wstring(), name ? *name : std::wstring(), {}});
    } else if (tag == TTag::Base) {
      const std::wstring* href = node.Attribute(L"href");
      // The first base with an href counts, even an empty one; a base without href leaves the
      // place open for a later one.
      if (href != nullptr && !FBaseSeen) FDom.BaseHref = TrimSpace(*href);
      FBaseSeen = FBaseSeen || href != nullptr;
    } else if (tag == TTag::Meta) {
      const std::wstring* equiv = node.Attribute(L"http-equiv");
      const std::wstring* content = node.Attribute(L"content");
      bool refresh = equiv != nullptr && AsciiLower(TrimSpace(*equiv)) == L"refresh";
      // RefreshSeconds stays -1 until a content parses, so a malformed refresh does not keep a
      // later good one from counting.
      if (refresh && content != nullptr && FDom.RefreshSeconds < 0)
        ParseRefresh(*content, FDom.RefreshSeconds, FDom.RefreshUrl);
    } else if (tag == TTag::Title && FTitle < 0) {
      // Only the first title is remembered, so text in later ones does not run into the document's
      // title.
      FTitle = index;
    }
    if (!selfContained) Push(index);
  }

  void EndTag(TToken& token) {
    TTag tag = TagOf(token.Name);
    if (tag == TTag::Br) {  // browsers read </br> as <br>
      token.Kind = TToken::TKind::StartTag;
      StartTag(token);
      return;
    }
    // Table parts are sought up to the nearest table only, so </td> in a nested table cannot close
    // the outer cell. The end tag of one heading level closes an open heading of another:
    // "<h2>a</h3>" ends the h2.
    if (tag == TTag::Table) CloseAt(Find({TTag::Table}, {}));
    else if (tag == TTag::Tr || tag == TTag::Td || tag == TTag::Th || tag == TTag::Caption || IsTableSection(tag))
      CloseAt(Find({tag}, {TTag::Table}));
    else if (tag == TTag::Li) CloseAt(Find({TTag::Li}, kListScope));
    else if (IsHeading(tag)) CloseAt(Find({TTag::H1, TTag::H2, TTag::H3, TTag::H4, TTag::H5, TTag::H6}, kScope));
    else CloseAt(Find([&](const TNode& n) { return n.Name == token.Name; }, kScope));
  }

  void Text(std::wstring& text) {
    TNode& top = Top();
    // The text is gathered raw, as it may come in several tokens; Finish collapses its spaces
    // once. It also becomes a text node below like other text.
    if (FOpen.back() == FTitle) FDom.Title += text;
    // A newline right after <pre> is part of the markup, not of the text.
    if ((top.Tag == TTag::Pre || top.Tag == TTag::Listing || top.Tag == TTag::Textarea) &&
        top.FirstChild < 0 && !text.empty() && text[0] == '\n')
      text.erase(0, 1);
    // Blanks between rows and cells are dropped, while other text there is kept as a child of the
    // table part.
    bool inTableRows = top.Tag == TTag::Table || top.Tag == TTag::Tr || IsTableSection(top.Tag);
    if (text.empty() || (inTableRows && TrimSpace(text).empty())) return;
    TNode node;
    node.Tag = TTag::Text;
    node.Text = std::move(text);
    Append(std::move(node));
  }

  TDom& FDom;
  std::vector<int> FOpen{0};
  int FTitle = -1;
  bool FBaseSeen = false;
};

}  // namespace

// Rows, cells and table sections are left out, so code that stops at blocks has to name them
// itself.
bool IsBlock(TTag tag) {
  switch (tag) {
    case TTag::Address: case TTag::Article: case TTag::Aside: case TTag::Blockquote:
    case TTag::Caption: case TTag::Center: case TTag::Dd: case TTag::Dir: case TTag::Div:
    case TTag::Dl: case TTag::Dt: case TTag::Fieldset: case TTag::Figcaption: case TTag::Figure:
    case TTag::Footer: case TTag::Form: case TTag::Frameset: case TTag::H1: case TTag::H2:
    case TTag::H3: case TTag::H4: case TTag::H5: case TTag::H6: case TTag::Header: case TTag::Hr:
    case TTag::Li: case TTag::Listing: case TTag::Main: case TTag::Menu: case TTag::Nav:
    case TTag::Ol: case TTag::P: case TTag::Pre: case TTag::Section: case TTag::Table:
    case TTag::Ul: case TTag::Xmp:
      return true;
    default:
      return false;
  }
}

// Relies on H1 to H6 standing next to each other and in order in TTag.
bool IsHeading(TTag tag) { return tag >= TTag::H1 && tag <= TTag::H6; }

// The first attribute of that name wins. The pointer leads into this node's own list, so it lasts
// only while the node stays where it is.
const std::wstring* TNode::Attribute(std::wstring_view name) const {
  for (const TAttribute& attribute : Attributes)
    if (attribute.Name == name) return &attribute.Value;
  return nullptr;
}

TDom BuildDom(std::wstring_view text) {
  TDom dom;
  TTreeBuilder builder(dom);
  TTokenizer tokenizer(text);
  TToken token;
  while (tokenizer.Next(token)) builder.Add(token);
  builder.Finish();
  return dom;
}

// Builds the three nodes by hand: document 0, pre 1, text 2. The links are fixed numbers, so the
// order of the two push_back calls must match them. The text never meets the tokenizer, so "<b>"
// in it stays as characters.
TDom PlainTextDom(std::wstring text) {
  TDom dom;
  TNode pre;
  pre.Tag = TTag::Pre;
  pre.Name = L"pre";
  pre.Parent = 0;
  TNode body;
  body.Tag = TTag::Text;
  body.Text = std::move(text);
  body.Parent = 1;
  dom.Nodes[0].FirstChild = dom.Nodes[0].LastChild = 1;
  pre.FirstChild = pre.LastChild = 2;
  dom.Nodes.push_back(std::move(pre));
  dom.Nodes.push_back(std::move(body));
  return dom;
}

// "5; url='next.html'" gives 5 and next.html; "5" alone gives 5 and an empty address. On false,
// seconds and url are left as they were, which StartTag counts on.
bool ParseRefresh(std::wstring_view content, int& seconds, std::wstring& url) {
  content = TrimSpace(content);
  size_t i = 0;
  long long delay = 0;
  // The cap keeps a long run of digits from overflowing and lets the result fit an int.
  for (; i < content.size() && content[i] >= '0' && content[i] <= '9'; ++i)
    delay = std::min<long long>(delay * 10 + (content[i] - '0'), 1000000000);
  // A delay may begin with a dot: ".5" passes and counts as 0, since fractions are skipped below.
  if (i == 0 && (content.empty() || content[0] != '.')) return false;
  while (i < content.size() && ((content[i] >= '0' && content[i] <= '9') || content[i] == '.')) ++i;
  std::wstring_view rest = TrimSpace(content.substr(i));
  if (!rest.empty() && (rest[0] == ';' || rest[0] == ',')) rest = TrimSpace(rest.substr(1));
  // "url" is dropped only when "=" follows, so in "5; urls.html" the address stays urls.html.
  if (rest.size() >= 3 && AsciiLower(rest.substr(0, 3)) == L"url") {
    std::wstring_view afterUrl = TrimSpace(rest.substr(3));
    if (!afterUrl.empty() && afterUrl[0] == '=') rest = TrimSpace(afterUrl.substr(1));
  }
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    // Without a closing quote the address runs to the end of the content.
    size_t close = rest.find(rest[0], 1);
    rest = rest.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1);
  }
  seconds = static_cast<int>(delay);
  url = TrimSpace(rest);
  return true;
}

}  // namespace html
