#include "runtime/script/Serializer.h"

#include <algorithm>
#include <vector>
#include <string_view>

namespace script {
namespace {

bool IsOneOf(const dom::TElement& element, std::initializer_list<std::wstring_view> names) {
  if (element.Namespace() != dom::TNamespace::Html) return false;
  return std::find(names.begin(), names.end(), element.LocalName()) != names.end();
}

bool IsVoid(const dom::TElement& element) {
  return IsOneOf(element, {L"area", L"base", L"basefont", L"bgsound", L"br", L"col", L"embed", L"frame",
                           L"hr", L"img", L"input", L"keygen", L"link", L"meta", L"param", L"source",
                           L"track", L"wbr"});
}

// Text in these parents is written as it is (scripts are on, so noscript is raw text too).
bool HoldsRawText(const dom::TNode* parent) {
  const auto* element = dynamic_cast<const dom::TElement*>(parent);
  return element && IsOneOf(*element, {L"style", L"script", L"xmp", L"iframe", L"noembed", L"noframes",
                                       L"plaintext", L"noscript"});
}

void Escape(std::wstring& out, std::wstring_view text, bool attribute) {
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

// The start of a node (all of it, for a node that has no children of its own to write).
void Open(std::wstring& out, const dom::TNode& node) {
  switch (node.Type()) {
    case dom::TNodeType::Element: {
      const auto& element = static_cast<const dom::TElement&>(node);
      out += L'<';
      out += element.LocalName();
      for (const auto& attribute : element.Attributes()) {
        out += L' ';
        out += attribute.Name;
        out += L"=\"";
        Escape(out, attribute.Value, true);
        out += L'"';
      }
      out += L'>';
      break;
    }
    case dom::TNodeType::Text: {
      const auto& data = static_cast<const dom::TText&>(node).Data();
      if (HoldsRawText(node.Parent())) out += data;
      else Escape(out, data, false);
      break;
    }
    case dom::TNodeType::Comment:
      out += L"<!--" + static_cast<const dom::TComment&>(node).Data() + L"-->";
      break;
    case dom::TNodeType::DocumentType:
      out += L"<!DOCTYPE " + static_cast<const dom::TDocumentType&>(node).Name + L">";
      break;
    default:
      break;
  }
}

void Close(std::wstring& out, const dom::TNode& node) {
  const auto* element = dynamic_cast<const dom::TElement*>(&node);
  if (!element || IsVoid(*element)) return;
  out += L"</";
  out += element->LocalName();
  out += L'>';
}

// What is written inside a node: a template's contents in place of its children.
const dom::TNode* FirstInside(const dom::TNode& node) {
  const auto* element = dynamic_cast<const dom::TElement*>(&node);
  if (element && IsVoid(*element)) return nullptr;
  if (element && element->TemplateContent()) return element->TemplateContent()->FirstChild();
  return node.FirstChild();
}

// Walks with a stack of its own: a script can build trees deeper than the native stack.
void WriteChildren(std::wstring& out, const dom::TNode& root) {
  std::vector<const dom::TNode*> open;  // the nodes whose insides are being written
  const dom::TNode* node = FirstInside(root);
  while (node) {
    Open(out, *node);
    if (const dom::TNode* inside = FirstInside(*node)) {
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

std::wstring SerializeChildren(const dom::TNode& node) {
  std::wstring out;
  WriteChildren(out, node);
  return out;
}

std::wstring SerializeNode(const dom::TNode& node) {
  std::wstring out;
  Open(out, node);
  WriteChildren(out, node);
  Close(out, node);
  return out;
}

}  // namespace script
