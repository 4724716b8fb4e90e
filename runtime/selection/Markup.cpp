/*
 * Cuts a range out of the node tree as markup and packs such a fragment for the clipboard.
 * RangeMarkup finds the lowest node that holds both ends, lets TWriter write what lies between
 * them below it, then wraps the result in the tags of the ancestors. TWriter hands a boundary down
 * only the branch that holds it; a null boundary means that side is not cut. HtmlClipboardData
 * works on the finished fragment alone.
 */
#include "runtime/selection/Markup.h"

#include <algorithm>

#include "base/Text.h"
#include "runtime/dom/Markup.h"

namespace selection {

namespace {

// Elements whose meaning the selected text loses without them, kept around it when the
// selection lies inside them.
bool KeepsAround(const dom::TElement& e) {
  static const wchar_t* const names[] = {
      L"a",    L"abbr",  L"b",    L"big",  L"cite",  L"code",  L"dfn",   L"em",    L"font", L"i",     L"kbd",
      L"mark", L"q",     L"s",    L"samp", L"small", L"span",  L"strike", L"strong", L"sub", L"sup",   L"tt",
      L"u",    L"var",   L"pre",  L"ul",   L"ol",    L"dl",    L"table", L"thead", L"tbody", L"tfoot", L"tr"};
  for (const wchar_t* name : names)
    if (e.IsHtml(name)) return true;
  return false;
}

// Node has already returned for void elements, but RangeMarkup calls this directly.
void CloseTag(std::wstring& out, const dom::TElement& e) {
  if (dom::IsVoidElement(e)) return;
  out += L"</";
  out += e.LocalName();
  out += L'>';
}

// Children and Node call each other down the tree and append to one string. The index and that
// string are held by reference and must outlive the writer.
class TWriter {
public:
  TWriter(const TTextIndex& index, std::wstring& out) : FIndex(index), FOut(out) {}

  // The part of parent's children from the one holding start to the one holding end (null:
  // from the first, to the last).
  void Children(const dom::TNode& parent, const TPosition* start, const TPosition* end) {
    bool inside = !start;
    for (const dom::TNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
      // The boundary may be the child itself or lie anywhere below it.
      const bool holdsStart = start && (child == start->Node || child->Contains(*start->Node));
      const bool holdsEnd = end && (child == end->Node || child->Contains(*end->Node));
      inside = inside || holdsStart;
      if (inside) Node(*child, holdsStart ? start : nullptr, holdsEnd ? end : nullptr);
      // The child that holds the end is the last one written; later siblings lie outside the
      // range.
      if (holdsEnd) return;
    }
  }

  void Node(const dom::TNode& node, const TPosition* start, const TPosition* end) {
    if (node.IsText()) {
      const std::wstring& data = static_cast<const dom::TText&>(node).Data();
      // Offsets are clamped to the text, so one past its end selects nothing more. "Hello" with a
      // start of 2 and no end gives "llo".
      const size_t from = start ? std::min(start->Offset, data.size()) : 0;
      const size_t to = end ? std::min(end->Offset, data.size()) : data.size();
      if (to > from) dom::AppendEscaped(FOut, std::wstring_view(data).substr(from, to - from), false);
      return;
    }
    // Comments and other nodes that are neither text nor element leave nothing in the fragment.
    if (!node.IsElement()) return;
    const auto& element = static_cast<const dom::TElement&>(node);
    // Tested before the start tag is written, so an element that does not show drops out with its
    // whole subtree.
    if (!Shows(element)) return;
    dom::AppendStartTag(FOut, element);
    if (dom::IsVoidElement(element)) return;
    Children(element, start, end);
    CloseTag(FOut, element);
  }

private:
  // An element shows when it has a box, or when something inside it does (display: contents).
  bool Shows(const dom::TElement& element) const {
    if (!FIndex.Tree().BoxesOf(element).empty()) return true;
    for (const dom::TNode* child = element.FirstChild(); child; child = child->NextSibling()) {
      if (child->IsText() && FIndex.HasBox(static_cast<const dom::TText&>(*child))) return true;
      if (child->IsElement() && Shows(static_cast<const dom::TElement&>(*child))) return true;
    }
    return false;
  }

  const TTextIndex& FIndex;
  std::wstring& FOut;
};

// Climbs from a to the first node that is b or contains it. The result is a itself when both ends
// lie in one text node, and null when the two share no tree.
const dom::TNode* CommonAncestor(const dom::TNode& a, const dom::TNode& b) {
  for (const dom::TNode* n = &a; n; n = n->Parent())
    if (n == &b || n->Contains(b)) return n;
  return nullptr;
}

}  // namespace

std::wstring RangeMarkup(const TTextIndex& index, const TPosition& start, const TPosition& end) {
  std::wstring fragment;
  if (!start.Node || !end.Node) return fragment;
  const dom::TNode* common = CommonAncestor(*start.Node, *end.Node);
  if (!common) return fragment;
  TWriter writer(index, fragment);
  // A text node has no children to walk, so it takes both offsets itself.
  if (common->IsText())
    writer.Node(*common, &start, &end);
  else
    writer.Children(*common, &start, &end);
  // Up from the common ancestor, the elements that give the selection its meaning.
  for (const dom::TElement* e = common->IsElement() ? static_cast<const dom::TElement*>(common) : common->ParentElement();
       e && KeepsAround(*e); e = e->ParentElement()) {
    // Each pass wraps one level further out and the loop ends at the first element not in the
    // list: for text in an em inside a b inside a p, the em and the b are added, and nothing from
    // the p outward.
    std::wstring open;
    dom::AppendStartTag(open, *e);
    fragment.insert(0, open);
    CloseTag(fragment, *e);
  }
  return fragment;
}

std::string HtmlClipboardData(std::wstring_view fragment, std::wstring_view sourceUrl) {
  const std::string before = "<html>\r\n<body>\r\n<!--StartFragment-->";
  const std::string after = "<!--EndFragment-->\r\n</body>\r\n</html>";
  // Converted before anything is measured, because the offsets count UTF-8 bytes: a letter such as
  // é is one wide character but two bytes.
  const std::string body = WideToUtf8(fragment);
  // Part of the header, so its length moves all four offsets.
  const std::string source = sourceUrl.empty() ? "" : "SourceURL:" + WideToUtf8(sourceUrl) + "\r\n";
  // Every offset has ten digits, so the header's length is known before the offsets are.
  auto header = [&](size_t startHtml, size_t endHtml, size_t startFragment, size_t endFragment) {
    auto digits = [](size_t value) {
      std::string text = std::to_string(value);
      // 141 becomes 0000000141. The fixed width holds for values of up to ten digits.
      return std::string(text.size() < 10 ? 10 - text.size() : 0, '0') + text;
    };
    return "Version:0.9\r\nStartHTML:" + digits(startHtml) + "\r\nEndHTML:" + digits(endHtml) +
           "\r\nStartFragment:" + digits(startFragment) + "\r\nEndFragment:" + digits(endFragment) + "\r\n" + source;
  };
  // Without a source line the header takes 105 bytes. The opening markup takes 36, so a 5-byte
  // fragment runs from 141 to 146, and with the 36 bytes after it the document ends at 182.
  const size_t startHtml = header(0, 0, 0, 0).size();
  const size_t startFragment = startHtml + before.size();
  const size_t endFragment = startFragment + body.size();
  const size_t endHtml = endFragment + after.size();
  return header(startHtml, endHtml, startFragment, endFragment) + before + body + after;
}

}  // namespace selection
