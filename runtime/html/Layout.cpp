/*
 * Turns a document tree into a display list in one of two ways. When a frameset stands directly
 * under the root node, the viewport is cut recursively into a grid of cells and no text is flowed.
 * Otherwise one flow runs over the tree between the body margins and fills the list through the
 * shared context. Frame boxes are written into the tree itself, element boxes into the list by
 * node index.
 */
#include "runtime/html/Layout.h"

#include <algorithm>

#include "runtime/html/Flow.h"
#include "runtime/page/TextDecoding.h"
namespace html {
using namespace page;  // the decoding moved to the page
}

namespace html {

namespace {

// The sizes of a frameset's rows or columns: "100,*,2*,25%" over total pixels.
std::vector<int> Split(const std::wstring* lengths, int total) {
  struct TPart {
    int Value;
    wchar_t Unit;  // 'p'ixels, '%' or '*'
  };
  std::vector<TPart> parts;
  std::wstring_view rest = lengths ? std::wstring_view(*lengths) : std::wstring_view();
  // A trailing comma adds no part, while an empty part between commas counts as 0 pixels.
  while (!rest.empty() && parts.size() < 100) {
    size_t comma = rest.find(',');
    std::wstring_view part = TrimSpace(rest.substr(0, comma));
    rest = comma == std::wstring_view::npos ? std::wstring_view() : rest.substr(comma + 1);
    int value = 0;
    size_t i = 0;
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
      value = std::min(value * 10 + (part[i] - '0'), kMaxLength);
    wchar_t unit = 'p';
    if (part.find('%') != std::wstring_view::npos) unit = '%';
    if (part.find('*') != std::wstring_view::npos) unit = '*';
    // A bare "*" weighs 1, but "0*" keeps its 0 and gets no room.
    if (unit == '*' && i == 0) value = 1;
    parts.push_back({value, unit});
  }
  // With no list there is one undivided cell, so the result is never empty, as the modulo in
  // Frameset needs.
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
  // For "100,*,2*,25%" over 1000, 350 is fixed and 650 is left for a weight of 3, giving 216 and
  // 433.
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
  // Divisions round down, so the last size takes the remainder: the example adds up to 999, and
  // its 250 becomes 251. It also takes the whole total when every size is 0.
  result.back() += static_cast<int>(total - sum);
  return result;
}

// Hands out cells row by row: with two columns, cell 3 is row 1, column 1. Children other than
// frames and framesets use up no cell, and frames beyond the last cell keep the empty box
// LayoutDom gave them.
void Frameset(TDom& dom, int index, RECT box, std::vector<std::optional<RECT>>& boxes) {
  const TNode& node = dom.Nodes[index];
  std::vector<int> heights = Split(node.Attribute(L"rows"), box.bottom - box.top);
  std::vector<int> widths = Split(node.Attribute(L"cols"), box.right - box.left);
  size_t cell = 0;
  size_t cells = heights.size() * widths.size();
  for (int child = node.FirstChild; child >= 0 && cell < cells; child = dom.Nodes[child].Next) {
    TTag tag = dom.Nodes[child].Tag;
    if (tag != TTag::Frame && tag != TTag::Frameset) continue;
    size_t row = cell / widths.size(), column = cell % widths.size();
    RECT part = box;
    for (size_t r = 0; r < row; ++r) part.top += heights[r];
    for (size_t c = 0; c < column; ++c) part.left += widths[c];
    part.bottom = part.top + heights[row];
    part.right = part.left + widths[column];
    if (tag == TTag::Frame) dom.Frames[dom.Nodes[child].Frame].Box = part;
    else Frameset(dom, child, part, boxes);
    boxes[child] = part;
    ++cell;
  }
}

}  // namespace

TDisplayList LayoutDom(TDom& dom, TFontSet& fonts, HDC dc, int width, int viewportHeight) {
  TDisplayList out;
  out.Boxes.resize(dom.Nodes.size());
  for (THtmlFrameSlot& frame : dom.Frames) frame.Box = {};
  for (int child = dom.Nodes[0].FirstChild; child >= 0; child = dom.Nodes[child].Next) {
    if (dom.Nodes[child].Tag == TTag::Frameset) {  // a frameset page is its frames and nothing else
      Frameset(dom, child, {0, 0, width, viewportHeight}, out.Boxes);
      out.Boxes[child] = RECT{0, 0, width, viewportHeight};
      out.Height = viewportHeight;
      out.Page = {0, 0, width, viewportHeight};
      return out;
    }
  }
  TContext context{dom, fonts, dc, out, {}, {}};
  TStyle style;
  style.Font = fonts.Index(dc, style.Key);
  TFlow flow(context, kBodyMargin, width - kBodyMargin, 0, false, TEdge::Body, TAlign::Left);
  RECT* body = flow.Open(out.Body, kBodyMargin, width - kBodyMargin);
  flow.Children(0, style);
  flow.Close(body);
  // The space below the content is the larger of the pending and the body margin, not their sum.
  out.Height = flow.Finish() + std::max(flow.PendingMargin(), kBodyMargin);
  out.Page = {0, 0, width, out.Height};
  return out;
}

}  // namespace html
