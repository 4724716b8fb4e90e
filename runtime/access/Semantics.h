// What the nodes of a laid-out page are to a screen reader: which nodes it sees (generic
// containers are passed through, their children taken up by the nearest node it sees), and
// each one's role, name, value, description, states and place on the page. Pure reads of the
// document and its layout; the COM objects in Accessible.h are built on top of these.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "runtime/layout/Layout.h"

namespace dom {
class TNode;
}

namespace accessibility {

enum class TKind : unsigned char {
  Hidden,   // not seen, nor anything inside it (no box, script, white space)
  Generic,  // not seen itself; its children are
  Document, Text, Link, Heading, Paragraph, Graphic, List, ListItem, Table, Row, Cell,
  ColumnHeader, RowHeader, TextField, CheckBox, RadioButton, Button, ComboBox,
};

TKind KindOf(const dom::TNode& node, const layout::TLayoutTree& layout);
// The nodes a reader sees directly below node, in tree order.
std::vector<const dom::TNode*> ChildrenOf(const dom::TNode& node, const layout::TLayoutTree& layout);
// The nearest ancestor a reader sees (the document at the top); null for the document.
const dom::TNode* ParentOf(const dom::TNode& node, const layout::TLayoutTree& layout);

long RoleOf(TKind kind);  // an MSAA ROLE_SYSTEM_ value
std::wstring NameOf(const dom::TNode& node, TKind kind);
// Links' values are their addresses, which the host resolves; this is every other value.
std::wstring ValueOf(const dom::TNode& node, TKind kind);
// Headings: "heading level N"; cells: the text of their column header.
std::wstring DescriptionOf(const dom::TNode& node, TKind kind);
// MSAA STATE_SYSTEM_ bits that follow from the document alone (not focus, not the viewport).
long StatesOf(const dom::TNode& node, TKind kind);
// The rectangle around the node's boxes in page coordinates; a text node has its element's.
std::optional<layout::TRect> PlaceOf(const dom::TNode& node, const layout::TLayoutTree& layout);

}  // namespace accessibility
