// The document tree that a page's tokens build, tolerant the way a browser's tree builder is:
// implied end tags (p, li, dt/dd, table rows and cells), stray end tags ignored, unclosed tags
// closed at the end, and nesting capped so that nothing downstream recurses without bound.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/html/HtmlDocument.h"
#include "runtime/html/Tokenizer.h"

namespace html {

enum class TTag : unsigned char {
  Document, Text, Unknown,
  A, Address, Area, Article, Aside, B, Base, Big, Blockquote, Body, Br, Caption, Center, Cite,
  Code, Col, Colgroup, Dd, Dfn, Dir, Div, Dl, Dt, Em, Embed, Fieldset, Figcaption, Figure,
  Footer, Form, Frame, Frameset, H1, H2, H3, H4, H5, H6, Head, Header, Hr, Html, I, Iframe,
  Img, Input, Kbd, Li, Link, Listing, Main, Menu, Meta, Nav, Noframes, Ol, Option, P, Param,
  Pre, Samp, Script, Section, Select, Small, Source, Strong, Style, Table, Tbody, Td, Template,
  Textarea, Tfoot, Th, Thead, Title, Tr, Track, Tt, U, Ul, Var, Wbr, Xmp,
};

// Block-level elements: they start on a line of their own and close an open paragraph.
bool IsBlock(TTag tag);
bool IsHeading(TTag tag);

struct TNode {
  TTag Tag = TTag::Document;
  std::wstring Name;  // elements: lower-case tag name
  std::wstring Text;  // text nodes
  std::vector<TAttribute> Attributes;
  int Parent = -1, FirstChild = -1, LastChild = -1, Next = -1;
  int Link = -1;   // <a href>: its index in TDom::Links
  int Frame = -1;  // <iframe>, <frame>: its index in TDom::Frames

  const std::wstring* Attribute(std::wstring_view name) const;
};

struct TDom {
  std::vector<TNode> Nodes{TNode{}};  // [0] is the document
  std::vector<THtmlLink> Links;
  std::vector<THtmlFrameSlot> Frames;
  std::wstring Title;
  std::wstring BaseHref;
  int RefreshSeconds = -1;
  std::wstring RefreshUrl;
};

// No element ever sits deeper than this; start tags beyond it add no level.
constexpr size_t kMaxDepth = 200;

TDom BuildDom(std::wstring_view text);
// A text/plain document: the whole text as preformatted text.
TDom PlainTextDom(std::wstring text);

// The content of <meta http-equiv=refresh>: "5; url=next.html". False when it has no delay.
bool ParseRefresh(std::wstring_view content, int& seconds, std::wstring& url);

}  // namespace html
