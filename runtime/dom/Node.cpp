/*
 * Keeps the links of the document tree consistent and reports changes to it. Nodes are made by the
 * document, which owns them in FNodes; the parent, child and sibling pointers own nothing, so
 * taking a node out only unlinks it. InsertBefore and RemoveChild do the linking for the whole
 * tree. Changes to children, text, attributes and states pass through TDocument::Changed, which
 * counts them and returns the observer, and the observer is called once the new state is in place.
 */
#include "runtime/dom/Node.h"

#include <algorithm>

namespace dom {

namespace {
std::vector<std::wstring> SplitAtSpace(std::wstring_view text) {
  std::vector<std::wstring> parts;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsAsciiWhitespace(text[i])) ++i;
    size_t start = i;
    while (i < text.size() && !IsAsciiWhitespace(text[i])) ++i;
    // Trailing white space leaves start at the end of the text, so no empty part is added: " a  b
    // " gives "a" and "b".
    if (i > start) parts.emplace_back(text.substr(start, i - start));
  }
  return parts;
}
}  // namespace

bool IsAsciiWhitespace(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\n' || c == L'\f' || c == L'\r'; }

std::wstring StripAndCollapseWhitespace(std::wstring_view text) {
  std::wstring result;
  bool space = false;
  for (wchar_t c : text) {
    if (IsAsciiWhitespace(c)) {
      // A space is only noted here and written when another character follows, which drops it at
      // the end; at the start the empty result keeps it from being noted. "  a \n b " gives "a b".
      space = !result.empty();
      continue;
    }
    if (space) result += L' ';
    space = false;
    result += c;
  }
  return result;
}

// Null also when the parent is a document or a fragment.
TElement* TNode::ParentElement() const { return FParent && FParent->IsElement() ? static_cast<TElement*>(FParent) : nullptr; }

size_t TNode::Depth() const {
  size_t depth = 0;
  for (const TNode* n = FParent; n; n = n->FParent) ++depth;
  return depth;
}

// A node contains itself, and InsertBefore relies on that to refuse putting a node inside itself.
bool TNode::Contains(const TNode& other) const {
  for (const TNode* n = &other; n; n = n->FParent)
    if (n == this) return true;
  return false;
}

bool TNode::AppendChild(TNode& child) { return InsertBefore(child, nullptr); }

bool TNode::InsertBefore(TNode& child, TNode* reference) {
  if (&child.FDocument != &FDocument || child.Contains(*this) || child.FType == TNodeType::Document) return false;
  if (reference && reference->FParent != this) return false;
  // The child already stands where it is wanted. Going on would unlink it and then link it to
  // itself.
  if (&child == reference) return true;
  if (FType == TNodeType::Document && child.IsElement() && FDocument.DocumentElement() &&
      FDocument.DocumentElement() != &child)
    return false;
  // Must come before reference->FPrevious is read, since child may be that very sibling. With A,
  // B, C and A moving before C, removal first leaves B as C's previous, and A lands between them.
  // A move is thus reported twice, once for the removal and once for the insertion.
  if (child.FParent) child.FParent->RemoveChild(child);
  child.FParent = this;
  child.FNext = reference;
  child.FPrevious = reference ? reference->FPrevious : FLastChild;
  (child.FPrevious ? child.FPrevious->FNext : FFirstChild) = &child;
  (reference ? reference->FPrevious : FLastChild) = &child;
  if (TTreeObserver* observer = FDocument.Changed()) observer->ChildrenChanged(*this);
  return true;
}

void TNode::RemoveChild(TNode& child) {
  // A node that is not a child of this one is ignored, with no change counted.
  if (child.FParent != this) return;
  (child.FPrevious ? child.FPrevious->FNext : FFirstChild) = child.FNext;
  (child.FNext ? child.FNext->FPrevious : FLastChild) = child.FPrevious;
  // Cleared only after the neighbours were joined through these links. The child keeps its own
  // children.
  child.FParent = child.FPrevious = child.FNext = nullptr;
  if (TTreeObserver* observer = FDocument.Changed()) observer->ChildrenChanged(*this);
}

TNode* TNode::NextInTree(const TNode* root) const {
  if (FFirstChild) return FFirstChild;
  // Without children, climbs until some ancestor has a next sibling. Stopping at root keeps the
  // walk from leaving its subtree; a null root lets it run to the end of the tree.
  for (const TNode* n = this; n && n != root; n = n->FParent)
    if (n->FNext) return n->FNext;
  return nullptr;
}

std::wstring TNode::TextContent() const {
  // A comment returns its own data when asked directly, but comments below another node are left
  // out of that node's text.
  if (auto* data = dynamic_cast<const TCharacterData*>(this)) return data->Data();
  std::wstring text;
  for (const TNode* n = FFirstChild; n; n = n->NextInTree(this))
    if (n->IsText()) text += static_cast<const TText*>(n)->Data();
  return text;
}

// Reports even when the new data equals the old.
void TCharacterData::SetData(std::wstring data) {
  FData = std::move(data);
  if (TTreeObserver* observer = Document().Changed()) observer->DataChanged(*this);
}

void TCharacterData::AppendData(std::wstring_view data) {
  FData += data;
  if (TTreeObserver* observer = Document().Changed()) observer->DataChanged(*this);
}

TElement::TElement(TDocument& document, std::wstring localName, TNamespace ns)
    : TNode(TNodeType::Element, document), FLocalName(std::move(localName)), FNamespace(ns) {
  // Creating the fragment adds it to the document's nodes before this element is added, so one
  // template raises NodeCount by two.
  if (IsHtml(L"template")) FTemplateContent = &document.CreateFragment();
}

const std::wstring* TElement::Attribute(std::wstring_view name) const {
  for (const TAttribute& a : FAttributes)
    if (a.Name == name) return &a.Value;
  return nullptr;
}

void TElement::SetAttribute(std::wstring name, std::wstring value) {
  auto it = std::find_if(FAttributes.begin(), FAttributes.end(), [&](const TAttribute& a) { return a.Name == name; });
  if (it != FAttributes.end())
    it->Value = std::move(value);
  else
    it = FAttributes.insert(FAttributes.end(), TAttribute{std::move(name), std::move(value)});
  // Uses the stored name, because the parameter may have been moved from. An existing attribute
  // keeps its place in the order.
  AttributeChanged(it->Name);
}

void TElement::RemoveAttribute(std::wstring_view name) {
  auto it = std::find_if(FAttributes.begin(), FAttributes.end(), [&](const TAttribute& a) { return a.Name == name; });
  if (it == FAttributes.end()) return;
  // The name is saved before erasing, both for the report and because the caller's view may point
  // into this attribute.
  std::wstring removed = std::move(it->Name);
  FAttributes.erase(it);
  AttributeChanged(removed);
}

// The cached id and classes are refreshed before the observer is told, so it sees them matching
// the attributes. After a removal the lookup gives null and the cache is emptied.
void TElement::AttributeChanged(std::wstring_view name) {
  if (name == L"id") {
    const std::wstring* id = Attribute(L"id");
    FId = id ? *id : std::wstring();
  } else if (name == L"class") {
    const std::wstring* classes = Attribute(L"class");
    FClasses = classes ? SplitAtSpace(*classes) : std::vector<std::wstring>();
  }
  if (TTreeObserver* observer = Document().Changed()) observer->AttributeChanged(*this, name);
}

void TElement::SetState(unsigned state, bool on) {
  unsigned next = on ? (FState | state) : (FState & ~state);
  // Setting a state that already holds is not a change. With hover and active on (3), turning
  // active (2) off gives 1 and is reported; doing it again is not.
  if (next == FState) return;
  FState = next;
  if (TTreeObserver* observer = Document().Changed()) observer->StateChanged(*this);
}

TElement* TElement::FirstElementChild() const {
  for (TNode* n = FirstChild(); n; n = n->NextSibling())
    if (n->IsElement()) return static_cast<TElement*>(n);
  return nullptr;
}

TElement* TElement::NextElementSibling() const {
  for (TNode* n = NextSibling(); n; n = n->NextSibling())
    if (n->IsElement()) return static_cast<TElement*>(n);
  return nullptr;
}

TElement* TElement::PreviousElementSibling() const {
  for (TNode* n = PreviousSibling(); n; n = n->PreviousSibling())
    if (n->IsElement()) return static_cast<TElement*>(n);
  return nullptr;
}

TDocument::TDocument() : TNode(TNodeType::Document, *this) {}

// Nodes point at each other without owning; none is told of the others' end.
TDocument::~TDocument() { FObserver = nullptr; }

template <typename T, typename... A>
T& TDocument::Make(A&&... arguments) {
  auto node = std::make_unique<T>(*this, std::forward<A>(arguments)...);
  // The reference stays good as FNodes grows, since only the owning pointers move. A new node has
  // no parent, and making it is not counted as a change.
  T& made = *node;
  FNodes.push_back(std::move(node));
  return made;
}

TElement& TDocument::CreateElement(std::wstring localName, TNamespace ns) { return Make<TElement>(std::move(localName), ns); }
TText& TDocument::CreateText(std::wstring data) { return Make<TText>(std::move(data)); }
TComment& TDocument::CreateComment(std::wstring data) { return Make<TComment>(std::move(data)); }
TDocumentType& TDocument::CreateDocumentType(std::wstring name, std::wstring publicId, std::wstring systemId) {
  return Make<TDocumentType>(std::move(name), std::move(publicId), std::move(systemId));
}
TDocumentFragment& TDocument::CreateFragment() { return Make<TDocumentFragment>(); }

TElement* TDocument::DocumentElement() const {
  for (TNode* n = FirstChild(); n; n = n->NextSibling())
    if (n->IsElement()) return static_cast<TElement*>(n);
  return nullptr;
}

namespace {
// Looks at direct children only, and returns whichever of the two names comes first. An empty b
// means that only a is sought.
TElement* ChildOf(const TElement* parent, std::wstring_view a, std::wstring_view b = {}) {
  if (!parent) return nullptr;
  for (TElement* e = parent->FirstElementChild(); e; e = e->NextElementSibling())
    if (e->IsHtml(a) || (!b.empty() && e->IsHtml(b))) return e;
  return nullptr;
}
}  // namespace

// The result points into the attribute itself, so it must not be kept across changes to that
// element's attributes. Template contents are not searched, as they hang outside the tree.
const std::wstring* TDocument::BaseHref() const {
  for (const TNode* n = FirstChild(); n; n = n->NextInTree(this))
    // Every node of a long page is looked at: its type asked directly, not through a cast.
    if (n->IsElement() && static_cast<const TElement*>(n)->IsHtml(L"base"))
      if (const std::wstring* href = static_cast<const TElement*>(n)->Attribute(L"href")) return href;
  return nullptr;
}

// Before there is a document element, ChildOf receives null and passes it on.
TElement* TDocument::Head() const { return ChildOf(DocumentElement(), L"head"); }
TElement* TDocument::Body() const { return ChildOf(DocumentElement(), L"body", L"frameset"); }

}  // namespace dom
