// The document tree: documents, elements, text and comments linked to their parent, children
// and siblings. Every node belongs to its document, which frees them all together, so a node
// taken out of the tree (by the parser's fix-ups, or later by a script) stays valid for as
// long as its document. Changes are reported to the document's observer so that the later
// stages redo only what changed. One thread at a time.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace dom {

enum class TNodeType : unsigned char { Document, DocumentType, DocumentFragment, Element, Text, Comment };
enum class TNamespace : unsigned char { Html, Svg, MathMl };
enum class TQuirksMode : unsigned char { NoQuirks, LimitedQuirks, Quirks };

struct TAttribute {
  std::wstring Name;  // lower case on HTML elements
  std::wstring Value;
};

// States of an element that selectors ask about and that the reader changes.
enum TElementState : unsigned {
  StateHover = 1, StateActive = 2, StateFocus = 4, StateChecked = 8, StateDisabled = 16,
};

class TDocument;
class TElement;

class TNode {
public:
  virtual ~TNode() = default;
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;

  TNodeType Type() const { return FType; }
  TDocument& Document() const { return FDocument; }
  TNode* Parent() const { return FParent; }
  TElement* ParentElement() const;
  TNode* FirstChild() const { return FFirstChild; }
  TNode* LastChild() const { return FLastChild; }
  TNode* PreviousSibling() const { return FPrevious; }
  TNode* NextSibling() const { return FNext; }
  bool IsElement() const { return FType == TNodeType::Element; }
  bool IsText() const { return FType == TNodeType::Text; }
  // Levels of ancestors: 0 for a node without parent.
  size_t Depth() const;

  // child leaves its old place first; inserting a node into itself or its own descendants is
  // refused (false), as is a second document element.
  bool AppendChild(TNode& child);
  bool InsertBefore(TNode& child, TNode* reference);
  void RemoveChild(TNode& child);
  // The text of this node and its descendants in tree order.
  std::wstring TextContent() const;
  bool Contains(const TNode& other) const;
  // The next node in tree order inside root (root's own descendants only), or null.
  TNode* NextInTree(const TNode* root) const;

protected:
  TNode(TNodeType type, TDocument& document) : FType(type), FDocument(document) {}

private:
  TNodeType FType;
  TDocument& FDocument;
  TNode* FParent = nullptr;
  TNode* FFirstChild = nullptr;
  TNode* FLastChild = nullptr;
  TNode* FPrevious = nullptr;
  TNode* FNext = nullptr;
};

class TCharacterData : public TNode {
public:
  const std::wstring& Data() const { return FData; }
  void SetData(std::wstring data);
  void AppendData(std::wstring_view data);

protected:
  TCharacterData(TNodeType type, TDocument& document, std::wstring data)
      : TNode(type, document), FData(std::move(data)) {}

private:
  std::wstring FData;
};

class TText : public TCharacterData {
public:
  TText(TDocument& document, std::wstring data) : TCharacterData(TNodeType::Text, document, std::move(data)) {}
};

class TComment : public TCharacterData {
public:
  TComment(TDocument& document, std::wstring data) : TCharacterData(TNodeType::Comment, document, std::move(data)) {}
};

class TDocumentType : public TNode {
public:
  TDocumentType(TDocument& document, std::wstring name, std::wstring publicId, std::wstring systemId)
      : TNode(TNodeType::DocumentType, document), Name(std::move(name)), PublicId(std::move(publicId)),
        SystemId(std::move(systemId)) {}
  const std::wstring Name, PublicId, SystemId;
};

class TDocumentFragment : public TNode {
public:
  explicit TDocumentFragment(TDocument& document) : TNode(TNodeType::DocumentFragment, document) {}
};

class TElement : public TNode {
public:
  TElement(TDocument& document, std::wstring localName, TNamespace ns);

  const std::wstring& LocalName() const { return FLocalName; }
  TNamespace Namespace() const { return FNamespace; }
  bool IsHtml(std::wstring_view localName) const {
    return FNamespace == TNamespace::Html && FLocalName == localName;
  }

  const std::vector<TAttribute>& Attributes() const { return FAttributes; }
  // Null when the element has no such attribute; name as stored (lower case on HTML elements).
  const std::wstring* Attribute(std::wstring_view name) const;
  bool HasAttribute(std::wstring_view name) const { return Attribute(name) != nullptr; }
  void SetAttribute(std::wstring name, std::wstring value);
  void RemoveAttribute(std::wstring_view name);
  // The id attribute and the class attribute split at white space, kept up to date.
  const std::wstring& Id() const { return FId; }
  const std::vector<std::wstring>& Classes() const { return FClasses; }

  unsigned State() const { return FState; }
  void SetState(unsigned state, bool on);

  TElement* FirstElementChild() const;
  TElement* NextElementSibling() const;
  TElement* PreviousElementSibling() const;
  // A <template>'s contents: a fragment that is not in the tree.
  TDocumentFragment* TemplateContent() const { return FTemplateContent; }

private:
  void AttributeChanged(std::wstring_view name);

  std::wstring FLocalName;
  TNamespace FNamespace;
  std::vector<TAttribute> FAttributes;
  std::wstring FId;
  std::vector<std::wstring> FClasses;
  unsigned FState = 0;
  TDocumentFragment* FTemplateContent = nullptr;
};

// Told of every change to a document's tree after it happened.
class TTreeObserver {
public:
  virtual ~TTreeObserver() = default;
  virtual void ChildrenChanged(TNode& parent) = 0;
  virtual void AttributeChanged(TElement& element, std::wstring_view name) = 0;
  virtual void DataChanged(TCharacterData& node) = 0;
  virtual void StateChanged(TElement& element) = 0;
};

class TDocument : public TNode {
public:
  TDocument();
  ~TDocument() override;

  TQuirksMode Mode() const { return FMode; }
  void SetMode(TQuirksMode mode) { FMode = mode; }
  TElement* DocumentElement() const;
  TElement* Head() const;  // the html element's first head child
  TElement* Body() const;  // the html element's first body or frameset child
  // The href of the first base element that has one, in tree order; null for none.
  const std::wstring* BaseHref() const;

  TElement& CreateElement(std::wstring localName, TNamespace ns = TNamespace::Html);
  TText& CreateText(std::wstring data);
  TComment& CreateComment(std::wstring data);
  TDocumentType& CreateDocumentType(std::wstring name, std::wstring publicId, std::wstring systemId);
  TDocumentFragment& CreateFragment();
  size_t NodeCount() const { return FNodes.size(); }

  // One observer (the style and layout stages); null for none.
  void SetObserver(TTreeObserver* observer) { FObserver = observer; }
  TTreeObserver* Observer() const { return FObserver; }
  // Counts the changes to the tree (children, attributes, text, states), so that a reader of
  // the tree can tell whether to look again.
  unsigned long Changes() const { return FChanges; }

private:
  friend class TNode;
  friend class TCharacterData;
  friend class TElement;
  template <typename T, typename... A>
  T& Make(A&&... arguments);
  // A change was made: counted, and the observer to tell of it.
  TTreeObserver* Changed() {
    ++FChanges;
    return FObserver;
  }

  TQuirksMode FMode = TQuirksMode::NoQuirks;
  std::vector<std::unique_ptr<TNode>> FNodes;
  TTreeObserver* FObserver = nullptr;
  unsigned long FChanges = 0;
};

// ASCII white space, as the HTML standard means it: space, tab, line feed, form feed, return.
bool IsAsciiWhitespace(wchar_t c);
// The standard's "strip and collapse ASCII whitespace": each run made one space, none at
// either end (text as a reader says it, an option's label).
std::wstring StripAndCollapseWhitespace(std::wstring_view text);

template <typename T>
T* As(TNode* node) {
  return dynamic_cast<T*>(node);
}

}  // namespace dom
