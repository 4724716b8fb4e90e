#include "runtime/dom/Markup.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace dom {
namespace {

bool IsOneOf(const TElement& element, std::initializer_list<std::wstring_view> names) {
  if (element.Namespace() != TNamespace::Html) return false;
  return std::find(names.begin(), names.end(), element.LocalName()) != names.end();
}

// Text in these parents is written as it is (scripts are on, so noscript is raw text too).
bool HoldsRawText(const TNode* parent) {
  const auto* element = dynamic_cast<const TElement*>(parent);
  return element && IsOneOf(*element, {L"style", L"script", L"xmp", L"iframe", L"noembed", L"noframes",
                                       L"plaintext", L"noscript"});
}

}  // namespace

bool IsVoidElement(const TElement& element) {
  return IsOneOf(element, {L"area", L"base", L"basefont", L"bgsound", L"br", L"col", L"embed", L"frame",
                           L"hr", L"img", L"input", L"keygen", L"link", L"meta", L"param", L"source",
                           L"track", L"wbr"});
}

void AppendEscaped(std::wstring& out, std::wstring_view text, bool attribute) {
  for (wchar_t c : text) {
    switch (c) {
      case L'&': out += L"&amp;"; break;
      case 0xA0: out += L"&nbsp;"; break;
      case L'<': out += L"&lt;"; break;
      case L'>': out += L"&gt;"; break;
      case L'"': out += attribute ? L"&quot;" : L"\""; break;
      default: out += c;
    }
  }
}

void AppendStartTag(std::wstring& out, const TElement& element) {
  out += L'<';
  out += element.LocalName();
  for (const auto& attribute : element.Attributes()) {
    out += L' ';
    out += attribute.Name;
    out += L"=\"";
    AppendEscaped(out, attribute.Value, true);
    out += L'"';
  }
  out += L'>';
}

namespace {

// The start of a node (all of it, for a node that has no children of its own to write).
void Open(std::wstring& out, const TNode& node) {
  switch (node.Type()) {
    case TNodeType::Element:
      AppendStartTag(out, static_cast<const TElement&>(node));
      break;
    case TNodeType::Text: {
      const auto& data = static_cast<const TText&>(node).Data();
      if (HoldsRawText(node.Parent())) out += data;
      else AppendEscaped(out, data, false);
      break;
    }
    case TNodeType::Comment:
      out += L"<!--" + static_cast<const TComment&>(node).Data() + L"-->";
      break;
    case TNodeType::DocumentType:
      out += L"<!DOCTYPE " + static_cast<const TDocumentType&>(node).Name + L">";
      break;
    default:
      break;
  }
}

void Close(std::wstring& out, const TNode& node) {
  const auto* element = dynamic_cast<const TElement*>(&node);
  if (!element || IsVoidElement(*element)) return;
  out += L"</";
  out += element->LocalName();
  out += L'>';
}

// What is written inside a node: a template's contents in place of its children.
const TNode* FirstInside(const TNode& node) {
  const auto* element = dynamic_cast<const TElement*>(&node);
  if (element && IsVoidElement(*element)) return nullptr;
  if (element && element->TemplateContent()) return element->TemplateContent()->FirstChild();
  return node.FirstChild();
}

// Walks with a stack of its own: a script can build trees deeper than the native stack.
void WriteChildren(std::wstring& out, const TNode& root) {
  std::vector<const TNode*> open;  // the nodes whose insides are being written
  const TNode* node = FirstInside(root);
  while (node) {
    Open(out, *node);
    if (const TNode* inside = FirstInside(*node)) {
      open.push_back(node);
      node = inside;
      continue;
    }
    Close(out, *node);
    while (!node->NextSibling() && !open.empty()) {
      node = open.back();
      open.pop_back();
      Close(out, *node);
    }
    node = node->NextSibling();
  }
}

}  // namespace

std::wstring SerializeChildren(const TNode& node) {
  std::wstring out;
  WriteChildren(out, node);
  return out;
}

std::wstring SerializeNode(const TNode& node) {
  std::wstring out;
  Open(out, node);
  WriteChildren(out, node);
  Close(out, node);
  return out;
}

}  // namespace dom
