/*
 * Turns a document and its computed styles into a box tree, and can later refresh the styles of a
 * finished tree. Build walks the elements depth first; for each, AddElement makes the box, then
 * adds the marker, the ::before content, the children and the ::after content in that order. Place
 * decides where a new box really goes, adding anonymous blocks and tables or splitting inline
 * boxes around a block. Because of such splits, callers look up LastPart again before each
 * addition. Counters and quote depth are shared by the whole walk, so the order of the steps
 * decides the generated text.
 */
#include "runtime/layout/BoxTree.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "runtime/dom/Node.h"
#include "runtime/layout/ImageSizes.h"

namespace layout {

namespace {

using style::TDisplay;

// Whether text in style is only white space that collapses away.
bool CollapsesAway(std::wstring_view text, const style::TComputedStyle& style) {
  style::TWhiteSpace ws = style.WhiteSpace;
  // These modes keep every space, so even blank text makes a box. Pre-line is not among them: it
  // collapses spaces but keeps newlines, so there " " collapses away and " \n" does not.
  bool keepsSpaces = ws == style::TWhiteSpace::Pre || ws == style::TWhiteSpace::PreWrap ||
                     ws == style::TWhiteSpace::BreakSpaces;
  if (keepsSpaces) return false;
  for (wchar_t c : text)
    if (!(c == L' ' || c == L'\t' || c == L'\r' || c == L'\f' || (c == L'\n' && ws != style::TWhiteSpace::PreLine)))
      return false;
  // Empty text counts as collapsing too.
  return true;
}

bool CollapsesAway(const TBox& box) { return box.Kind == TBoxKind::Text && CollapsesAway(box.Text, *box.Style); }

bool IsAnonymousTable(const TBox& box) {
  return !box.Element && (box.Style->Display == TDisplay::Table || box.Style->Display == TDisplay::InlineTable);
}

bool IsAnonymousBlock(const TBox& box) {
  // Anonymous tables are left out because Place appends inline content to whatever passes this
  // test, and a table must not receive it.
  return box.Kind == TBoxKind::Container && !box.Element && !box.InlineLevel && !IsAnonymousTable(box);
}

// A table part whose parent is not the table box it belongs in: CSS tables make an anonymous
// table around it (rows and cells may also stand in row groups, cells in rows).
bool NeedsTable(const TBox& child, const TBox& parent) {
  // Anonymous boxes never need a table, which lets Place put its own wrappers without wrapping
  // them again.
  if (!child.Element || child.Kind != TBoxKind::Container) return false;
  auto is = [](const TBox& box, std::initializer_list<TDisplay> displays) {
    return std::find(displays.begin(), displays.end(), box.Style->Display) != displays.end();
  };
  const auto groups = {TDisplay::TableRowGroup, TDisplay::TableHeaderGroup, TDisplay::TableFooterGroup};
  if (!is(child, {TDisplay::TableRowGroup, TDisplay::TableHeaderGroup, TDisplay::TableFooterGroup, TDisplay::TableRow,
                  TDisplay::TableCell, TDisplay::TableCaption, TDisplay::TableColumn, TDisplay::TableColumnGroup}))
    return false;
  // Any part may stand directly in a table, even a cell without a row. The anonymous table made in
  // Place passes here as well, which ends the recursion there.
  if (is(parent, {TDisplay::Table, TDisplay::InlineTable})) return false;
  if (is(child, {TDisplay::TableRow, TDisplay::TableCell}) && is(parent, groups)) return false;
  if (is(child, {TDisplay::TableCell}) && is(parent, {TDisplay::TableRow})) return false;
  if (is(child, {TDisplay::TableColumn}) && is(parent, {TDisplay::TableColumnGroup})) return false;
  return parent.Kind == TBoxKind::Container || parent.Kind == TBoxKind::Inline;
}

// Boxes that sit in whatever formatting context they meet without splitting it.
bool StaysInPlace(const TBox& box) { return box.IsFloat() || box.IsOutOfFlow() || box.Kind == TBoxKind::Marker; }

// Each character maps to exactly one, so offsets into the result are also offsets into the node's
// data. wordStart carries the state from one character to the next: capitalizing "it's ok" gives
// "It's Ok", since an apostrophe does not start a word, and "3d" stays as it is because the digit
// already began the word.
std::wstring Transformed(std::wstring text, style::TTextTransform transform, bool& wordStart) {
  using style::TTextTransform;
  for (wchar_t& c : text) {
    bool letter = std::iswalnum(c) != 0;
    if (transform == TTextTransform::Uppercase || (transform == TTextTransform::Capitalize && letter && wordStart))
      c = static_cast<wchar_t>(std::towupper(c));
    else if (transform == TTextTransform::Lowercase)
      c = static_cast<wchar_t>(std::towlower(c));
    wordStart = !letter && c != L'\'' && c != L'\u2019';
  }
  return text;
}

bool IsReplaced(const dom::TElement& element) {
  if (element.Namespace() != dom::TNamespace::Html) return false;
  const std::wstring& name = element.LocalName();
  if (name == L"input") {
    const std::wstring* type = element.Attribute(L"type");
    std::wstring t = type ? *type : L"";
    std::transform(t.begin(), t.end(), t.begin(), ::towlower);
    // An input without a type, or with an unknown one, is replaced. The three excluded types are
    // the ones ButtonLabel answers for, so the two lists must stay in step.
    return t != L"submit" && t != L"reset" && t != L"button";
  }
  return name == L"img" || name == L"iframe" || name == L"frame" || name == L"embed" || name == L"video" ||
         name == L"canvas" || name == L"textarea" || name == L"select";
}

// input type=submit/reset/button: an inline-block holding its label.
const wchar_t* ButtonLabel(const dom::TElement& element) {
  if (!element.IsHtml(L"input")) return nullptr;
  const std::wstring* type = element.Attribute(L"type");
  if (!type) return nullptr;
  std::wstring t = *type;
  std::transform(t.begin(), t.end(), t.begin(), ::towlower);
  if (t == L"submit") return L"Submit";
  if (t == L"reset") return L"Reset";
  // Empty rather than null: null means the element is no such button, and MakeBox and AddElement
  // both test for that.
  if (t == L"button") return L"";
  return nullptr;
}

}  // namespace

// Content that follows a block inside an inline box belongs to the part after that block. A box
// that was never split is its own last part.
TBox& LastPart(TBox& box) {
  TBox* part = &box;
  while (part->Continuation) part = part->Continuation;
  return *part;
}

// Works from parent to child, because anonymous boxes and generated text read the style of a box
// above them, which must already be the new one. Only styles change: kinds, texts and the shape of
// the tree stay as built, so a change that would alter those needs a new Build. The elements must
// still have a style.
void TakeNewStyles(TBox& box, const style::TStyleSource& styles) {
  if (box.OwnStyle) {
    // Anonymous boxes, markers without a ::marker style and generated images: what they
    // inherit from the box they were made in.
    const style::TComputedStyle& from = box.Element ? *styles.StyleOf(*box.Element) : *box.Parent->Style;
    // InheritedStyle resets Display, and without it an anonymous table would turn into a plain
    // block. The style is overwritten in place, so box.Style goes on pointing at it.
    const TDisplay display = box.OwnStyle->Display;
    *box.OwnStyle = InheritedStyle(from);
    box.OwnStyle->Display = display;
  } else if (box.Element) {
    box.Style = styles.StyleOf(*box.Element, box.Pseudo);
  } else if (box.Kind == TBoxKind::Text) {
    // Text takes its parent element's style; generated text the style of the box it was made for.
    const TBox* owner = box.Parent;
    while (owner && !owner->Element) owner = owner->Parent;
    // The node's parent element is asked rather than the parent box, because under display:
    // contents the text sits in the box of an element further up.
    const dom::TElement* parent = box.Node ? box.Node->ParentElement() : nullptr;
    box.Style = parent ? styles.StyleOf(*parent) : owner->Style;
  }
  for (auto& child : box.Children) TakeNewStyles(*child, styles);
}

std::unique_ptr<TBox> TBoxTreeBuilder::Build(const dom::TDocument& document) {
  // Counters and quotes start afresh, so that a second Build gives the same numbers as the first.
  FCounters = {};
  FQuoteDepth = 0;
  const dom::TElement* root = document.DocumentElement();
  const style::TComputedStyle* rootStyle = root ? FStyles.StyleOf(*root) : nullptr;
  if (!rootStyle || rootStyle->Display == TDisplay::None) return nullptr;
  // The initial containing block holds the root's box; it is taken off once the root is built.
  TBox holder;
  style::TComputedStyle initial;
  holder.Style = &initial;
  // The root counts as block-level, since MakeBox makes a box inline-level only under a parent
  // element, so the holder is set up for block children.
  holder.ChildrenInline = false;
  AddElement(*root, holder, 0);
  if (holder.Children.empty()) return nullptr;
  std::unique_ptr<TBox> box = std::move(holder.Children.front());
  // The holder dies on return, and a null parent is also how IsScrollContainer recognizes the
  // root.
  box->Parent = nullptr;
  return box;
}

std::unique_ptr<TBox> TBoxTreeBuilder::MakeBox(const dom::TElement& element, const style::TComputedStyle& style) {
  auto box = std::make_unique<TBox>();
  box->Element = &element;
  box->Style = &style;
  // Floated and absolutely positioned boxes become block-level whatever their display. A floated
  // span thus has InlineLevel false below and stays a Container, though its Display is Inline.
  bool outside = style.Float != style::TFloat::None || style.Position == style::TPosition::Absolute ||
                 style.Position == style::TPosition::Fixed;
  bool inlineDisplay = style.Display == TDisplay::Inline || style.Display == TDisplay::InlineBlock ||
                       style.Display == TDisplay::InlineTable || style.Display == TDisplay::InlineFlex;
  box->InlineLevel = inlineDisplay && !outside && element.Parent() && element.Parent()->IsElement();
  if (element.IsHtml(L"br"))
    box->Kind = TBoxKind::LineBreak;
  else if (IsReplaced(element))
    box->Kind = TBoxKind::Replaced;
  else if (style.Display == TDisplay::Inline && box->InlineLevel && !ButtonLabel(element) && !element.IsHtml(L"button"))
    box->Kind = TBoxKind::Inline;  // a button stays one atomic box, sized as an inline-block
  if (box->Kind == TBoxKind::Replaced) box->Image = ImageName(element);
  return box;
}

void TBoxTreeBuilder::AddElement(const dom::TElement& element, TBox& parent, size_t depth) {
  const style::TElementStyles styles = FStyles.StylesOf(element);
  const style::TComputedStyle* style = styles.Style;
  // The depth limit drops deeper elements with all they contain, which bounds the recursion. These
  // exits come before FCounters.Enter, so they need no Leave.
  if (!style || style->Display == TDisplay::None || depth >= kMaxBoxDepth) return;
  if (element.IsHtml(L"input") && element.Attribute(L"type") && *element.Attribute(L"type") == L"hidden") return;
  // Has to come before the marker and the generated content, which read the counters.
  FCounters.Enter(*element.Parent(), *style, &element);
  if (style->Display == TDisplay::Contents) {
    // The element has no box, so its content goes straight into the parent's, while its text still
    // takes this element's style. LastPart is looked up anew at each step, since a block in the
    // content may have split an inline parent.
    TBox* part = &LastPart(parent);
    AddGenerated(element, style::TPseudo::Before, styles.Before, *part);
    AddChildren(element, *style, LastPart(*part), depth + 1);
    AddGenerated(element, style::TPseudo::After, styles.After, LastPart(*part));
    FCounters.Leave(element);
    return;
  }
  TBox& box = Place(MakeBox(element, *style), parent);
  if (style->Display == TDisplay::ListItem) AddMarker(element, styles.Marker, box);
  if (const wchar_t* label = ButtonLabel(element)) {
    // A value attribute wins over the default label even when it is empty; AddText then adds
    // nothing.
    const std::wstring* value = element.Attribute(L"value");
    AddText(value ? *value : label, *style, box);
  }
  if (box.Kind != TBoxKind::Replaced && box.Kind != TBoxKind::LineBreak) {
    AddGenerated(element, style::TPseudo::Before, styles.Before, box);
    // box is still the first part here; if ::before or a child split it, what follows belongs to
    // the last one.
    AddChildren(element, *style, LastPart(box), depth + 1);
    AddGenerated(element, style::TPseudo::After, styles.After, LastPart(box));
  }
  FCounters.Leave(element);
}

// textStyle is the style of the text's parent element, which under display: contents is not the
// style of box.
void TBoxTreeBuilder::AddChildren(const dom::TElement& parent, const style::TComputedStyle& textStyle, TBox& box,
                                  size_t depth) {
  // Room for a box per child at once, rather than growing the list child by child.
  size_t children = 0;
  for (const dom::TNode* child = parent.FirstChild(); child; child = child->NextSibling()) ++children;
  box.Children.reserve(box.Children.size() + children);
  for (const dom::TNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
    // Looked up for each child: in a span holding "a", a div and "b", the div splits the span, and
    // "b" has to go into the second part.
    TBox& part = LastPart(box);
    if (child->IsElement())
      AddElement(*static_cast<const dom::TElement*>(child), part, depth);
    else if (child->IsText())
      AddText(static_cast<const dom::TText*>(child)->Data(), textStyle, part, static_cast<const dom::TText*>(child));
  }
}

void TBoxTreeBuilder::AddText(std::wstring_view text, const style::TComputedStyle& style, TBox& parent,
                              const dom::TText* node) {
  if (text.empty()) return;
  // Collapsible white space beside blocks makes no line box; it is not given a box of its own
  // (text-transform leaves white space as it is).
  if (!parent.ChildrenInline && parent.Kind == TBoxKind::Container && CollapsesAway(text, style) &&
      (parent.Children.empty() || !IsAnonymousBlock(*parent.Children.back())))
    return;
  // White space that follows an anonymous block does get a box, since it may separate two words of
  // the same inline content.
  auto box = std::make_unique<TBox>();
  box->Kind = TBoxKind::Text;
  box->Node = node;
  box->InlineLevel = true;
  box->Style = &style;
  bool wordStart = true;
  box->Text = style.TextTransform == style::TTextTransform::None
                  ? std::wstring(text)
                  : Transformed(std::wstring(text), style.TextTransform, wordStart);
  Place(std::move(box), parent);
}

void TBoxTreeBuilder::AddContent(const dom::TElement& element, const std::vector<style::TContentItem>& items,
                                 const style::TComputedStyle& style, TBox& box) {
  using TKind = style::TContentItem::TKind;
  // Text is gathered over neighbouring items, so that a string, a counter and another string make
  // one text box. It is flushed before an image and at the end.
  std::wstring text;
  for (const style::TContentItem& item : items) {
    switch (item.Kind) {
      case TKind::String: text += item.Text; break;
      case TKind::Attr:
        if (const std::wstring* value = element.Attribute(item.Text)) text += *value;
        break;
      case TKind::Counter: text += FormatCounter(FCounters.Value(item.Text), item.Style); break;
      case TKind::Counters: {
        std::vector<int> values = FCounters.Values(item.Text);
        // A counter that is not in scope shows as 0.
        if (values.empty()) values.push_back(0);
        // The separator goes before every value but the first: values 1 and 2 with "." give "1.2".
        for (size_t i = 0; i < values.size(); ++i)
          text += (i ? item.Separator : L"") + FormatCounter(values[i], item.Style);
        break;
      }
      // Even depths take double quotes and odd ones single. From depth 0 an opening quote is
      // double and the next one single; closing counts down first, so from depth 2 it gives the
      // single and then the double one.
      case TKind::OpenQuote: text += FQuoteDepth++ % 2 ? L"\u2018" : L"\u201C"; break;
      case TKind::CloseQuote:
        // A closing quote without an open one adds nothing and keeps the depth from going below
        // zero.
        if (FQuoteDepth > 0) text += --FQuoteDepth % 2 ? L"\u2019" : L"\u201D";
        break;
      case TKind::Image: {
        // The exchange leaves text empty for what follows the image. AddText skips an empty
        // string, so an image that comes first gets no blank box before it.
        AddText(std::exchange(text, {}), style, LastPart(box));
        auto image = std::make_unique<TBox>();
        image->Kind = TBoxKind::Replaced;
        image->InlineLevel = true;
        image->OwnStyle = std::make_unique<style::TComputedStyle>(InheritedStyle(style));
        image->Style = image->OwnStyle.get();
        image->Image = item.Text;
        Place(std::move(image), LastPart(box));
        break;
      }
    }
  }
  AddText(std::move(text), style, LastPart(box));
}

void TBoxTreeBuilder::AddGenerated(const dom::TElement& element, style::TPseudo pseudo,
                                   const style::TComputedStyle* style, TBox& box) {
  if (!style || style->Display == TDisplay::None || style->Content.empty()) return;
  // Done before AddContent, whose counter items read FCounters.
  FCounters.Enter(element, *style, nullptr);
  auto generated = MakeBox(element, *style);
  // MakeBox chose the kind by the element, for instance a Container for a button; a
  // pseudo-element's kind depends on its display alone.
  generated->Kind = style->Display == TDisplay::Inline ? TBoxKind::Inline : TBoxKind::Container;
  generated->Pseudo = pseudo;
  TBox& placed = Place(std::move(generated), box);
  AddContent(element, style->Content, *style, placed);
}

void TBoxTreeBuilder::AddMarker(const dom::TElement& element, const style::TComputedStyle* markerStyle, TBox& item) {
  const style::TComputedStyle& itemStyle = *item.Style;
  auto marker = std::make_unique<TBox>();
  marker->Element = &element;
  marker->Pseudo = style::TPseudo::Marker;
  if (markerStyle) {
    marker->Style = markerStyle;
  } else {
    marker->OwnStyle = std::make_unique<style::TComputedStyle>(InheritedStyle(itemStyle));
    marker->Style = marker->OwnStyle.get();
  }
  bool outside = itemStyle.ListStylePosition == style::TListStylePosition::Outside;
  // With content of its own, the marker ignores the item's list-style-type.
  bool custom = markerStyle && !markerStyle->Content.empty();
  std::wstring text;
  if (!custom && itemStyle.ListStyleType != style::TListStyleType::None) {
    text = FormatCounter(FCounters.Value(L"list-item"), itemStyle.ListStyleType);
    using style::TListStyleType;
    bool bullet = itemStyle.ListStyleType == TListStyleType::Disc || itemStyle.ListStyleType == TListStyleType::Circle ||
                  itemStyle.ListStyleType == TListStyleType::Square;
    // A counter formatted as "3" becomes "3. ", while a bullet is followed by a space alone.
    text += bullet ? L" " : L". ";
  }
  // With no text, image or content there is nothing to show, and the marker is dropped.
  if (text.empty() && !custom && itemStyle.ListStyleImage.empty()) return;
  if (outside) {
    // Outside markers stand beside the first line and take no part in the item's flow.
    marker->Kind = TBoxKind::Marker;
    marker->Text = std::move(text);
    marker->Image = itemStyle.ListStyleImage;
    if (custom) {
      // An outside marker keeps its text in one string and has no child boxes, so the content is
      // built in a temporary box and the texts are joined from there.
      TBox scratch;
      scratch.Style = marker->Style;
      AddContent(element, markerStyle->Content, *markerStyle, scratch);
      for (const auto& child : scratch.Children) marker->Text += child->Text;
    }
    // This bypasses Place, so Parent is set by hand. Place later keeps the marker out of anonymous
    // blocks.
    item.Children.insert(item.Children.begin(), std::move(marker));
    item.Children.front()->Parent = &item;
    return;
  }
  marker->Kind = TBoxKind::Inline;
  marker->InlineLevel = true;
  // Taken before the marker is moved away. The move hands over the box and leaves the style object
  // where it is, so the reference stays valid.
  const style::TComputedStyle& style = *marker->Style;
  std::wstring image = itemStyle.ListStyleImage;
  TBox& placed = Place(std::move(marker), item);
  if (custom)
    AddContent(element, markerStyle->Content, *markerStyle, placed);
  else if (!image.empty())
    AddContent(element, {{style::TContentItem::TKind::Image, image, L""}}, style, placed);
  else
    AddText(std::move(text), style, placed);
}

// Returns the child's own box, never a wrapper around it, so that callers can go on filling it.
// The cases are tried in order: table parts, an inline parent, boxes that stay in place,
// inline-level children and, last, blocks.
TBox& TBoxTreeBuilder::Place(std::unique_ptr<TBox> child, TBox& parent) {
  if (NeedsTable(*child, parent)) {
    // One anonymous table for the parts that follow one another; inline in an inline box.
    TBox* table = !parent.Children.empty() && IsAnonymousTable(*parent.Children.back()) ? parent.Children.back().get() : nullptr;
    // In a div, two cells with white space between them share one table: AddText gives that space
    // no box, so the table is still the last child when the second cell arrives.
    if (!table) {
      auto wrapper = std::make_unique<TBox>();
      wrapper->OwnStyle = std::make_unique<style::TComputedStyle>(InheritedStyle(*parent.Style));
      wrapper->OwnStyle->Display = parent.Kind == TBoxKind::Inline ? TDisplay::InlineTable : TDisplay::Table;
      wrapper->Style = wrapper->OwnStyle.get();
      wrapper->InlineLevel = parent.Kind == TBoxKind::Inline;
      table = &Place(std::move(wrapper), parent);
    }
    return Place(std::move(child), *table);
  }
  if (StaysInPlace(*child) && parent.Kind == TBoxKind::Inline) return parent.Append(std::move(child));
  if (parent.Kind == TBoxKind::Inline) {
    if (child->InlineLevel) return parent.Append(std::move(child));
    // A block inside an inline box: the block goes up to the nearest block container, and the
    // inline boxes around it go on in new parts after it.
    std::vector<TBox*> chain;
    TBox* container = &parent;
    // Each box is put at the front, so the chain runs from the outermost inline box to the
    // innermost, the order in which the new parts must nest.
    for (; container->Kind == TBoxKind::Inline; container = container->Parent) chain.insert(chain.begin(), container);
    // The inline content may already sit in an anonymous block. The new block has to stand beside
    // that one, not in it.
    if (IsAnonymousBlock(*container) && container->Parent) container = container->Parent;
    // This may move the existing inline content into an anonymous block. The pointers in chain
    // stay valid, as only the owning pointers move.
    TBox& placed = Place(std::move(child), *container);
    TBox* outer = container;
    for (TBox* inner : chain) {
      auto part = std::make_unique<TBox>();
      part->Kind = TBoxKind::Inline;
      part->InlineLevel = true;
      part->Element = inner->Element;
      part->Pseudo = inner->Pseudo;
      part->Style = inner->Style;
      TBox* made = part.get();
      // Links the new part to the end of the chain, so that LastPart leads the caller's next
      // content into it.
      LastPart(*inner).Continuation = made;
      // The outermost part goes through Place, which opens an anonymous block after the placed
      // one; the others nest by Append. For a div in b in span, a new span part lands after the
      // div and holds a new b part.
      outer = outer == container ? &Place(std::move(part), *container) : &outer->Append(std::move(part));
      outer = made;
    }
    return placed;
  }
  if (StaysInPlace(*child)) {
    // Beside inline content it stays with that content, so that it is placed where it was met.
    if (!parent.ChildrenInline && !parent.Children.empty() && IsAnonymousBlock(*parent.Children.back()))
      return parent.Children.back()->Append(std::move(child));
    return parent.Append(std::move(child));
  }
  if (child->InlineLevel) {
    if (parent.ChildrenInline) return parent.Append(std::move(child));
    // Inline content that follows on shares one anonymous block; after a block-level child a new
    // one is started.
    if (parent.Children.empty() || !IsAnonymousBlock(*parent.Children.back())) {
      auto wrapper = std::make_unique<TBox>();
      wrapper->OwnStyle = std::make_unique<style::TComputedStyle>(InheritedStyle(*parent.Style));
      wrapper->Style = wrapper->OwnStyle.get();
      parent.Append(std::move(wrapper));
    }
    return parent.Children.back()->Append(std::move(child));
  }
  if (parent.ChildrenInline) {
    bool onlyBlank = true;
    // In a div that holds only a line break in its source and then a p, the blank text needs no
    // line, so it is dropped instead of wrapped. Floats, positioned boxes and markers do not count
    // as inline content either.
    for (const auto& c : parent.Children) onlyBlank = onlyBlank && (CollapsesAway(*c) || StaysInPlace(*c));
    std::vector<std::unique_ptr<TBox>> inlines = std::move(parent.Children);
    parent.Children.clear();
    // From here on the container holds blocks only, and later inline content takes the anonymous
    // block path above.
    parent.ChildrenInline = false;
    if (onlyBlank) {
      for (auto& c : inlines)
        if (!CollapsesAway(*c)) parent.Append(std::move(c));
    } else {
      auto wrapper = std::make_unique<TBox>();
      wrapper->OwnStyle = std::make_unique<style::TComputedStyle>(InheritedStyle(*parent.Style));
      wrapper->Style = wrapper->OwnStyle.get();
      TBox& w = parent.Append(std::move(wrapper));
      for (auto& c : inlines) {
        // The marker stays a direct child of the list item, at its front. The insertion shifts
        // only pointers, so w stays valid.
        if (c->Kind == TBoxKind::Marker) parent.Children.insert(parent.Children.begin(), std::move(c));
        else w.Append(std::move(c));
      }
      for (auto& c : parent.Children) c->Parent = &parent;
    }
  }
  return parent.Append(std::move(child));
}

}  // namespace layout
