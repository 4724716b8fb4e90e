/*
 * Turns the DOM and its layout into what a screen reader is told: which nodes count, how they
 * nest, and their role, name, value, description, states and place. KindOf comes first, sorting a
 * node by its type, boxes, visibility and tag; most other answers take that kind, which must be
 * the one found for the same node. Nodes of kind Generic drop out of the tree and their children
 * move up to the nearest ancestor that counts. Nothing is stored here, so each answer reflects the
 * DOM and layout passed in.
 */
#include "runtime/access/Semantics.h"

#include <windows.h>
#include <oleacc.h>

#include <algorithm>

#include "base/Text.h"
#include "runtime/dom/Node.h"

namespace accessibility {

namespace {

using dom::TElement;
using dom::TNode;

const TElement* AsElement(const TNode& node) {
  return node.IsElement() ? static_cast<const TElement*>(&node) : nullptr;
}

std::wstring AttributeOf(const TElement& element, std::wstring_view name) {
  const std::wstring* value = element.Attribute(name);
  return value ? *value : std::wstring();
}

std::wstring InputType(const TElement& input) { return LowerCase(AttributeOf(input, L"type")); }

bool IsVisible(const TElement& element, const layout::TLayoutTree& layout) {
  // An element without boxes is not visible; with several, the first one's style decides for all.
  const auto boxes = layout.BoxesOf(element);
  return !boxes.empty() && boxes.front()->Style && boxes.front()->Style->Visibility == style::TVisibility::Visible;
}

// Roles whose children say nothing more than the node itself: a reader gets no children.
bool IsLeaf(TKind kind) {
  switch (kind) {
    case TKind::Text: case TKind::Graphic: case TKind::TextField: case TKind::CheckBox:
    case TKind::RadioButton: case TKind::Button: case TKind::ComboBox: return true;
    default: return false;
  }
}

// Roles named by their contents: their text children would only repeat the name.
bool IsNamedByContents(TKind kind) {
  switch (kind) {
    case TKind::Link: case TKind::Heading: case TKind::Cell: case TKind::ColumnHeader: case TKind::RowHeader:
      return true;
    default: return false;
  }
}

bool IsControl(const TElement& element) {
  return element.IsHtml(L"input") || element.IsHtml(L"select") || element.IsHtml(L"textarea") ||
         element.IsHtml(L"button");
}

// The text inside a node as a reader names it: text, the alt text of images in their place, a
// line break as a space.
// The insides of form controls are left out (a label around a list does not read its options).
void AppendContents(const TNode& node, std::wstring& text) {
  // Only the children are tested, never the starting node, so a button can still be named by its
  // own contents though IsControl skips buttons found inside other nodes.
  for (const TNode* child = node.FirstChild(); child; child = child->NextSibling()) {
    if (child->IsText()) {
      text += static_cast<const dom::TText*>(child)->Data();
    } else if (const TElement* element = AsElement(*child)) {
      if (element->IsHtml(L"img")) {
        // The spaces keep the alt text from running into its neighbours; ContentsOf collapses the
        // surplus. "Go", an image with alt "home" and "now" give "Go home now".
        text += L' ' + AttributeOf(*element, L"alt") + L' ';
      } else if (element->IsHtml(L"br")) {
        text += L' ';
      } else if (!IsControl(*element) && !element->IsHtml(L"script") && !element->IsHtml(L"style")) {
        AppendContents(*element, text);
      }
    }
  }
}

std::wstring ContentsOf(const TNode& node) {
  std::wstring text;
  AppendContents(node, text);
  return dom::StripAndCollapseWhitespace(text);
}

// Searches the descendants in tree order, not root itself, and gives null when none matches.
const TElement* FindElement(const TNode& root, std::wstring_view localName) {
  for (const TNode* node = root.FirstChild(); node; node = node->NextInTree(&root))
    if (const TElement* element = AsElement(*node); element && element->IsHtml(localName))
      return element;
  return nullptr;
}

// The label of a form control: a label whose for names its id, else a label around it.
std::wstring LabelOf(const TElement& control) {
  // An empty id is skipped, since it would otherwise equal the empty string AttributeOf gives for
  // a label without a for attribute.
  if (!control.Id().empty()) {
    const TNode& document = control.Document();
    for (const TNode* node = document.FirstChild(); node; node = node->NextInTree(&document)) {
      const TElement* element = AsElement(*node);
      if (element && element->IsHtml(L"label") && AttributeOf(*element, L"for") == control.Id()) return ContentsOf(*element);
    }
  }
  // Reached only when no label names the id; the nearest enclosing label wins.
  for (const TElement* parent = control.ParentElement(); parent; parent = parent->ParentElement())
    if (parent->IsHtml(L"label")) return ContentsOf(*parent);
  return {};
}

std::wstring ButtonName(const TElement& button) {
  if (button.IsHtml(L"button")) return ContentsOf(button);
  const std::wstring type = InputType(button);
  if (type == L"image") return dom::StripAndCollapseWhitespace(AttributeOf(button, L"alt"));
  // A value attribute that is present decides even when empty: the default words below are then
  // not used, and NameOf goes on to the label and the title.
  if (const std::wstring* value = button.Attribute(L"value")) return dom::StripAndCollapseWhitespace(*value);
  if (type == L"reset") return L"Reset";
  if (type == L"submit") return L"Submit";
  return {};
}

const TElement* SelectedOption(const TElement& select) {
  const TElement* first = nullptr;
  // Walks the whole subtree, so options inside groups are found too. Without a selected attribute
  // the first option stands in; a list with no options gives null.
  for (const TNode* node = select.FirstChild(); node; node = node->NextInTree(&select)) {
    const TElement* element = AsElement(*node);
    if (!element || !element->IsHtml(L"option")) continue;
    if (element->HasAttribute(L"selected")) return element;
    if (!first) first = element;
  }
  return first;
}

bool IsDisabled(const TElement& element) {
  // The attribute is consulted only on controls, while the DOM's disabled state counts on any
  // element.
  return (element.State() & dom::StateDisabled) || (IsControl(element) && element.HasAttribute(L"disabled"));
}

int ColumnSpan(const TElement& cell) {
  // _wtoi gives 0 for a missing or non-numeric colspan, which becomes 1, as does a negative one.
  // Every cell thus takes at least one column and the counting in ColumnHeaderOf moves on.
  const int span = _wtoi(AttributeOf(cell, L"colspan").c_str());
  return span > 0 ? span : 1;
}

bool IsCell(const TElement& element) { return element.IsHtml(L"td") || element.IsHtml(L"th"); }

// The rows of a table in order: its own and those of its head, bodies and foot.
std::vector<const TElement*> RowsOf(const TElement& table) {
  std::vector<const TElement*> rows;
  // Looks only at direct children and those of the three section elements, so the rows of a table
  // nested in a cell are not mixed in.
  for (const TElement* child = table.FirstElementChild(); child; child = child->NextElementSibling()) {
    if (child->IsHtml(L"tr")) rows.push_back(child);
    if (child->IsHtml(L"thead") || child->IsHtml(L"tbody") || child->IsHtml(L"tfoot"))
      for (const TElement* row = child->FirstElementChild(); row; row = row->NextElementSibling())
        if (row->IsHtml(L"tr")) rows.push_back(row);
  }
  return rows;
}

// The text of the header cell above a data cell: the same column of the first row that has a th.
std::wstring ColumnHeaderOf(const TElement& cell) {
  const TElement* row = cell.ParentElement();
  if (!row || !row->IsHtml(L"tr")) return {};
  const TElement* table = row->ParentElement();
  // One step further up when the row sits in a head, body or foot instead of directly in the
  // table.
  if (table && !table->IsHtml(L"table")) table = table->ParentElement();
  if (!table || !table->IsHtml(L"table")) return {};
  int column = 0;
  // The column is the sum of the spans before the cell: after one cell with colspan 2, the next is
  // at column 2.
  for (const TElement* before = row->FirstElementChild(); before && before != &cell; before = before->NextElementSibling())
    if (IsCell(*before)) column += ColumnSpan(*before);
  for (const TElement* headerRow : RowsOf(*table)) {
    const TElement* header = nullptr;
    for (const TElement* c = headerRow->FirstElementChild(); c; c = c->NextElementSibling())
      if (c->IsHtml(L"th")) header = c;
    if (!header) continue;
    // The cell is in the header row itself, so there is no header above it.
    if (headerRow == row) return {};
    int at = 0;
    for (const TElement* c = headerRow->FirstElementChild(); c; c = c->NextElementSibling()) {
      if (!IsCell(*c)) continue;
      // The first cell whose span reaches past the column covers it. For column 2 under headers
      // spanning 2 and 1, the first fails (2 < 2), at becomes 2, and the second matches (2 < 3). A
      // td at that place gives no header.
      if (column < at + ColumnSpan(*c)) return c->IsHtml(L"th") ? ContentsOf(*c) : std::wstring();
      at += ColumnSpan(*c);
    }
    return {};
  }
  return {};
}

TKind ElementKind(const TElement& element) {
  // Elements of other namespaces are Generic, so a name they share with HTML gives them no role,
  // yet their children are still looked at.
  if (element.Namespace() != dom::TNamespace::Html) return TKind::Generic;
  const std::wstring& name = element.LocalName();
  if (name == L"a") return element.HasAttribute(L"href") ? TKind::Link : TKind::Generic;
  if (name.size() == 2 && name[0] == L'h' && name[1] >= L'1' && name[1] <= L'6') return TKind::Heading;
  if (name == L"p") return TKind::Paragraph;
  if (name == L"img") {
    const std::wstring* alt = element.Attribute(L"alt");
    // Only an alt that is present and blank hides the image; without the attribute it stays a
    // Graphic, which NameOf may still name by aria-label or title.
    return alt && dom::StripAndCollapseWhitespace(*alt).empty() ? TKind::Hidden : TKind::Graphic;  // alt="" marks decoration
  }
  if (name == L"ul" || name == L"ol" || name == L"menu") return TKind::List;
  if (name == L"li") return TKind::ListItem;
  if (name == L"table") return TKind::Table;
  if (name == L"tr") return TKind::Row;
  if (name == L"td") return TKind::Cell;
  if (name == L"th") return LowerCase(AttributeOf(element, L"scope")) == L"row" ? TKind::RowHeader : TKind::ColumnHeader;
  if (name == L"textarea") return TKind::TextField;
  if (name == L"select") return TKind::ComboBox;
  if (name == L"button") return TKind::Button;
  if (name == L"input") {
    const std::wstring type = InputType(element);
    if (type == L"hidden") return TKind::Hidden;
    if (type == L"checkbox") return TKind::CheckBox;
    if (type == L"radio") return TKind::RadioButton;
    if (type == L"submit" || type == L"reset" || type == L"button" || type == L"image") return TKind::Button;
    // Any other type, a missing one included, counts as a text field.
    return TKind::TextField;
  }
  return TKind::Generic;
}

}  // namespace

TKind KindOf(const TNode& node, const layout::TLayoutTree& layout) {
  switch (node.Type()) {
    case dom::TNodeType::Document: return TKind::Document;
    case dom::TNodeType::Text: {
      const TElement* parent = node.ParentElement();
      if (!parent || !IsVisible(*parent, layout)) return TKind::Hidden;
      // Whitespace between tags would otherwise become empty text objects.
      return dom::StripAndCollapseWhitespace(static_cast<const dom::TText&>(node).Data()).empty() ? TKind::Hidden : TKind::Text;
    }
    case dom::TNodeType::Element: {
      const TElement& element = static_cast<const TElement&>(node);
      // Hidden cuts off the whole subtree in CollectChildren, whereas Generic below lets the
      // search go on inside.
      if (layout.BoxesOf(element).empty()) return TKind::Hidden;
      if (!IsVisible(element, layout)) return TKind::Generic;  // visibility: hidden; a child may show again
      return ElementKind(element);
    }
    default: return TKind::Hidden;
  }
}

namespace {

// Appends the children in document order, putting a Generic child's own children in its place. A
// div holding two paragraphs thus gives the two paragraphs. dropText is passed down, so in a
// heading the text inside a span is dropped too, while a link there stays as a child.
void CollectChildren(const TNode& parent, const layout::TLayoutTree& layout, bool dropText,
                     std::vector<const TNode*>& children) {
  for (const TNode* child = parent.FirstChild(); child; child = child->NextSibling()) {
    const TKind kind = KindOf(*child, layout);
    if (kind == TKind::Hidden || (kind == TKind::Text && dropText)) continue;
    if (kind == TKind::Generic) {
      CollectChildren(*child, layout, dropText, children);
    } else {
      children.push_back(child);
    }
  }
}

}  // namespace

std::vector<const TNode*> ChildrenOf(const TNode& node, const layout::TLayoutTree& layout) {
  std::vector<const TNode*> children;
  const TKind kind = KindOf(node, layout);
  if (!IsLeaf(kind)) CollectChildren(node, layout, IsNamedByContents(kind), children);
  return children;
}

// The counterpart of CollectChildren: climbs past the Generic ancestors whose children were
// lifted, so a paragraph in a div in a list item has the list item as parent. The document has no
// parent and gives null.
const TNode* ParentOf(const TNode& node, const layout::TLayoutTree& layout) {
  for (const TNode* parent = node.Parent(); parent; parent = parent->Parent())
    if (parent->Type() == dom::TNodeType::Document || KindOf(*parent, layout) != TKind::Generic) return parent;
  return nullptr;
}

long RoleOf(TKind kind) {
  switch (kind) {
    case TKind::Document: return ROLE_SYSTEM_DOCUMENT;
    case TKind::Text: return ROLE_SYSTEM_STATICTEXT;
    case TKind::Link: return ROLE_SYSTEM_LINK;
    // Headings and paragraphs share a role; DescriptionOf tells a heading's level.
    case TKind::Heading: case TKind::Paragraph: return ROLE_SYSTEM_GROUPING;
    case TKind::Graphic: return ROLE_SYSTEM_GRAPHIC;
    case TKind::List: return ROLE_SYSTEM_LIST;
    case TKind::ListItem: return ROLE_SYSTEM_LISTITEM;
    case TKind::Table: return ROLE_SYSTEM_TABLE;
    case TKind::Row: return ROLE_SYSTEM_ROW;
    case TKind::Cell: return ROLE_SYSTEM_CELL;
    case TKind::ColumnHeader: return ROLE_SYSTEM_COLUMNHEADER;
    case TKind::RowHeader: return ROLE_SYSTEM_ROWHEADER;
    case TKind::TextField: return ROLE_SYSTEM_TEXT;
    case TKind::CheckBox: return ROLE_SYSTEM_CHECKBUTTON;
    case TKind::RadioButton: return ROLE_SYSTEM_RADIOBUTTON;
    case TKind::Button: return ROLE_SYSTEM_PUSHBUTTON;
    case TKind::ComboBox: return ROLE_SYSTEM_COMBOBOX;
    case TKind::Hidden: case TKind::Generic: break;
  }
  return ROLE_SYSTEM_GROUPING;
}

std::wstring NameOf(const TNode& node, TKind kind) {
  if (kind == TKind::Document) {
    // The cast relies on kind being what KindOf gave for this node, as only document nodes get
    // Document.
    const TElement* head = static_cast<const dom::TDocument&>(node).Head();
    const TElement* title = head ? FindElement(*head, L"title") : nullptr;
    return title ? ContentsOf(*title) : std::wstring();
  }
  if (kind == TKind::Text) return dom::StripAndCollapseWhitespace(static_cast<const dom::TText&>(node).Data());
  const TElement* element = AsElement(node);
  if (!element) return {};
  // A nonblank aria-label wins over every other source of an element's name, including its
  // contents.
  if (std::wstring label = dom::StripAndCollapseWhitespace(AttributeOf(*element, L"aria-label")); !label.empty()) return label;
  std::wstring name;
  switch (kind) {
    case TKind::Link: case TKind::Heading: case TKind::Cell: case TKind::ColumnHeader: case TKind::RowHeader:
      name = ContentsOf(*element);
      break;
    case TKind::Graphic: name = dom::StripAndCollapseWhitespace(AttributeOf(*element, L"alt")); break;
    case TKind::Table:
      // A caption counts only as the table's first element child.
      if (const TElement* caption = element->FirstElementChild(); caption && caption->IsHtml(L"caption"))
        name = ContentsOf(*caption);
      break;
    case TKind::Button:
      name = ButtonName(*element);
      if (name.empty()) name = LabelOf(*element);
      break;
    case TKind::TextField: case TKind::CheckBox: case TKind::RadioButton: case TKind::ComboBox:
      name = LabelOf(*element);
      // The placeholder comes after the label and before the title: an unlabelled field with
      // placeholder "Search" and title "Find" is named "Search".
      if (name.empty() && kind == TKind::TextField) name = dom::StripAndCollapseWhitespace(AttributeOf(*element, L"placeholder"));
      break;
    default: break;
  }
  // The title is the last resort. Paragraphs, lists, list items and rows do without it, so only an
  // aria-label names them.
  if (name.empty() && kind != TKind::Paragraph && kind != TKind::List && kind != TKind::ListItem && kind != TKind::Row)
    name = dom::StripAndCollapseWhitespace(AttributeOf(*element, L"title"));
  return name;
}

std::wstring ValueOf(const TNode& node, TKind kind) {
  const TElement* element = AsElement(node);
  if (!element) return {};
  if (kind == TKind::TextField) {
    if (element->IsHtml(L"textarea")) return element->TextContent();
    // A password's value is withheld; StatesOf marks the field as protected instead.
    return InputType(*element) == L"password" ? std::wstring() : AttributeOf(*element, L"value");
  }
  if (kind == TKind::ComboBox) {
    const TElement* option = SelectedOption(*element);
    return option ? ContentsOf(*option) : std::wstring();
  }
  return {};
}

std::wstring DescriptionOf(const TNode& node, TKind kind) {
  const TElement* element = AsElement(node);
  if (!element) return {};
  // Heading kinds come only from the names h1 to h6, so what follows the first letter is the
  // level: "h3" gives "heading level 3".
  if (kind == TKind::Heading) return L"heading level " + element->LocalName().substr(1);
  if (kind == TKind::Cell) return ColumnHeaderOf(*element);
  return {};
}

long StatesOf(const TNode& node, TKind kind) {
  const TElement* element = AsElement(node);
  long states = 0;
  switch (kind) {
    case TKind::Link: states = STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_LINKED; break;
    case TKind::TextField:
      states = STATE_SYSTEM_FOCUSABLE;
      // element is used without a null test here and for check boxes below, because KindOf gives
      // these kinds to elements only.
      if (InputType(*element) == L"password") states |= STATE_SYSTEM_PROTECTED;
      if (element->HasAttribute(L"readonly")) states |= STATE_SYSTEM_READONLY;
      break;
    case TKind::CheckBox: case TKind::RadioButton:
      states = STATE_SYSTEM_FOCUSABLE;
      if (element->State() & dom::StateChecked) states |= STATE_SYSTEM_CHECKED;
      break;
    case TKind::Button: case TKind::ComboBox: states = STATE_SYSTEM_FOCUSABLE; break;
    default: states = STATE_SYSTEM_READONLY; break;
  }
  // Runs last, so it corrects whatever the kind set: a checked but disabled box loses FOCUSABLE,
  // keeps CHECKED and gains UNAVAILABLE.
  if (element && IsDisabled(*element)) states = (states & ~STATE_SYSTEM_FOCUSABLE) | STATE_SYSTEM_UNAVAILABLE;
  return states;
}

std::optional<layout::TRect> PlaceOf(const TNode& node, const layout::TLayoutTree& layout) {
  // Text boxes do not name their text node, so a text has the place of the element it is in.
  const TElement* element = node.IsText() ? node.ParentElement() : AsElement(node);
  // A document is no element and has no place here.
  if (!element) return {};
  std::optional<layout::TRect> place;
  auto add = [&place](const layout::TRect& rect) {
    if (!place) {
      place = rect;
      return;
    }
    // Right and bottom are taken before X and Y change, since the new width and height are
    // measured from the new corner. Joining X 10, width 20 with X 5, width 10 gives right 30, X 5
    // and width 25.
    const float right = std::max(place->Right(), rect.Right()), bottom = std::max(place->Bottom(), rect.Bottom());
    place->X = std::min(place->X, rect.X);
    place->Y = std::min(place->Y, rect.Y);
    place->Width = right - place->X;
    place->Height = bottom - place->Y;
  };
  for (const layout::TBox* box : layout.BoxesOf(*element)) {
    if (box->Fragments.empty()) {
      add(box->Frame);
    } else {
      // An inline box can be split over lines, so a link that wraps gets the rectangle around all
      // its pieces. A box without fragments counts with its Frame.
      for (const layout::TInlineFragment& fragment : box->Fragments) add(fragment.BorderBox);
    }
  }
  // Still empty when the element has no boxes, which tells no place apart from a rectangle of size
  // zero.
  return place;
}

}  // namespace accessibility
