/*
 * Turns a DOM tree into indented UTF-8 text that tests compare with an expected string. TreeDump
 * hands each child of the root to Dump, which walks depth first in document order and appends to
 * one shared string. An element writes its tag, then its sorted attributes, then any template
 * content, then its children. Dump calls itself for each level, so the stack it needs grows with
 * the depth of the tree.
 */
#include "TreeDump.h"

#include <algorithm>
#include <vector>

namespace {

std::string Utf8(std::wstring_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    // Joins a surrogate pair into one code point and steps past its second unit: D83D DE00 gives
    // 10000 + F400 + 200 = 1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
    if (c < 0x80) {
      out += char(c);
    } else if (c < 0x800) {
      // The lead byte carries the top bits and each following byte six more, so U+00E9 becomes C3
      // A9.
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xF0 | (c >> 18));
      out += char(0x80 | ((c >> 12) & 0x3F));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Foreign attributes in a namespace are written "prefix name".
std::string AttributeName(const dom::TElement& element, const std::wstring& name) {
  if (element.Namespace() != dom::TNamespace::Html) {
    size_t colon = name.find(L':');
    // Only these three prefixes are split, so xlink:href on an SVG element prints as "xlink href".
    // Other names keep their colon, as do all names on HTML elements.
    if (colon != std::wstring::npos && (name.starts_with(L"xlink:") || name.starts_with(L"xml:") ||
                                        name.starts_with(L"xmlns:")))
      return Utf8(name.substr(0, colon)) + " " + Utf8(name.substr(colon + 1));
  }
  return Utf8(name);
}

// Each level indents by two spaces after the bar. Doctypes, texts and comments return early;
// elements go on to the loop over children at the end.
void Dump(const dom::TNode& node, int depth, std::string& out) {
  std::string indent = "| " + std::string(size_t(depth) * 2, ' ');
  switch (node.Type()) {
    case dom::TNodeType::DocumentType: {
      auto& doctype = static_cast<const dom::TDocumentType&>(node);
      out += indent + "<!DOCTYPE " + Utf8(doctype.Name);
      // If either id is present both are printed, the empty one as "".
      if (!doctype.PublicId.empty() || !doctype.SystemId.empty())
        out += " \"" + Utf8(doctype.PublicId) + "\" \"" + Utf8(doctype.SystemId) + "\"";
      out += ">\n";
      return;
    }
    case dom::TNodeType::Text:
      out += indent + "\"" + Utf8(static_cast<const dom::TText&>(node).Data()) + "\"\n";
      return;
    case dom::TNodeType::Comment:
      out += indent + "<!-- " + Utf8(static_cast<const dom::TComment&>(node).Data()) + " -->\n";
      return;
    case dom::TNodeType::Element: {
      auto& element = static_cast<const dom::TElement&>(node);
      const char* prefix = element.Namespace() == dom::TNamespace::Svg      ? "svg "
                           : element.Namespace() == dom::TNamespace::MathMl ? "math "
                                                                            : "";
      out += indent + "<" + prefix + Utf8(element.LocalName()) + ">\n";
      std::vector<std::pair<std::string, std::string>> attributes;
      for (const dom::TAttribute& a : element.Attributes())
        attributes.emplace_back(AttributeName(element, a.Name), Utf8(a.Value));
      // Sorted by the printed name, so the order in the markup does not affect the dump.
      std::sort(attributes.begin(), attributes.end());
      for (const auto& [name, value] : attributes) out += indent + "  " + name + "=\"" + value + "\"\n";
      if (const dom::TDocumentFragment* content = element.TemplateContent()) {
        out += indent + "  content\n";
        // The "content" line takes the level below the element, so the template's nodes go two
        // levels down.
        for (const dom::TNode* child = content->FirstChild(); child; child = child->NextSibling())
          Dump(*child, depth + 2, out);
      }
      break;
    }
    default:
      break;
  }
  for (const dom::TNode* child = node.FirstChild(); child; child = child->NextSibling()) Dump(*child, depth + 1, out);
}

}  // namespace

// The root itself is not printed, so passing the body or a fragment gives just its contents at
// depth 0, and an empty root gives an empty string.
std::string TreeDump(const dom::TNode& root) {
  std::string out;
  for (const dom::TNode* child = root.FirstChild(); child; child = child->NextSibling()) Dump(*child, 0, out);
  return out;
}
