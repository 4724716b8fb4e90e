// Hostile pages: whatever the text, the parser ends, no node sits deeper than the cap, and the
// tree has no more nodes than the page has characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "runtime/dom/Parser.h"

namespace {

// Walks without recursion, as a later stage must.
size_t MaxDepth(const dom::TNode& root) {
  size_t depth = 0, deepest = 0;
  const dom::TNode* n = &root;
  for (;;) {
    if (n->FirstChild()) {
      n = n->FirstChild();
      deepest = std::max(deepest, ++depth);
      continue;
    }
    while (n != &root && !n->NextSibling()) {
      n = n->Parent();
      --depth;
    }
    if (n == &root) return deepest;
    n = n->NextSibling();
  }
}

std::wstring Repeat(std::wstring_view text, size_t times) {
  std::wstring out;
  out.reserve(text.size() * times);
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

std::wstring ParagraphsEachWithANewBold(int count) {
  std::wstring out;
  for (int i = 0; i < count; ++i) out += L"<p><b id=" + std::to_wstring(i) + L">x</p>";
  return out;
}

// Markup and noise mixed: tags of every kind, references and random code units. (What swallows
// the rest of a page, like an unclosed comment or quote, has cases of its own.)
std::wstring Junk(size_t length, unsigned seed) {
  const wchar_t* pieces[] = {L"<b>", L"</b>", L"<table>", L"<tr>", L"<td>", L"</table>", L"<svg>", L"<math>",
                             L"<p>", L"</p>", L"<a href=", L"<select>", L"<template>", L"</template>",
                             L"-->", L"&amp", L"&#x", L"</script>", L"<frameset>", L"<div>", L"</div>", L"<i>",
                             L"<nobr>", L"<foreignObject>", L"<caption>", L"<col>", L"=", L">"};
  std::wstring out;
  unsigned state = seed;
  while (out.size() < length) {
    state = state * 1103515245 + 12345;
    unsigned r = state >> 16;
    if (r % 3)
      out += pieces[r % std::size(pieces)];
    else
      out += wchar_t(r);
  }
  return out;
}

TEST(DomBounds, HostilePagesStayWithinTheDepthCap) {
  struct {
    const char* Name;
    std::wstring Html;
  } cases[] = {
      {"a million open divs", Repeat(L"<div>", 1000000)},
      {"nested formatting", Repeat(L"<b>", 200000) + L"x"},
      {"formatting reopened after each paragraph", Repeat(L"<p><b id=1><i class=2>x</p>", 50000)},
      {"ever more formatting reopened after each paragraph", ParagraphsEachWithANewBold(20000)},
      {"links in blocks", Repeat(L"<a><div>", 50000)},
      {"misnested blocks in formatting", Repeat(L"<b><div></b><i><p></i>", 30000)},
      {"nested tables", Repeat(L"<table><tr><td>", 50000)},
      {"text foster-parented from nested tables", Repeat(L"<table>x<b>", 50000)},
      {"nested templates", Repeat(L"<template><tr>", 50000)},
      {"foreign content", Repeat(L"<svg><foreignObject><math><mi>", 50000)},
      {"selects in tables", Repeat(L"<table><tr><td><select><option>", 30000)},
      // Elements that change the insertion mode, met where the cap keeps them closed.
      {"table parts and a select at the cap", Repeat(L"<div>", 197) + L"<table><caption><select><tr><b>x"},
      {"tag soup and binary junk", Junk(2000000, 1)},
      {"more tag soup", Junk(300000, 2) + Junk(300000, 3) + Junk(300000, 4) + Junk(300000, 5)},
      {"one huge attribute", L"<p title='" + std::wstring(10000000, L'x') + L"'>"},
      {"many attributes", L"<p " + Repeat(L"a=1 b ", 100000) + L">"},
      {"a long reference-like run", L"&" + std::wstring(1000000, L'a') + L";"},
      {"an unclosed comment", L"<!--" + Repeat(L"-<!-", 500000)},
  };
  for (const auto& c : cases) {
    auto start = std::chrono::steady_clock::now();
    auto document = dom::ParseDocument(c.Html);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    size_t depth = MaxDepth(*document);
    for (const dom::TNode* n = document.get(); n; n = n->NextInTree(document.get()))
      if (auto* e = dynamic_cast<const dom::TElement*>(n); e && e->TemplateContent())
        depth = std::max(depth, MaxDepth(*e->TemplateContent()));
    std::printf("%-45s %6lld ms  %8zu nodes  depth %zu\n", c.Name, static_cast<long long>(ms), document->NodeCount(),
                depth);
    EXPECT_LE(depth, dom::kMaxDepth) << c.Name;
    EXPECT_LE(document->NodeCount(), c.Html.size()) << c.Name;
  }
}

// A script that writes a script that writes... stops at a nesting limit instead of the stack.
TEST(DomBounds, EndlesslyNestedWritesAreRefused) {
  struct TWriter : dom::TParserClient {
    int Refused = 0;
    bool ScriptEnded(dom::TParser& parser, dom::TElement&) override {
      if (!parser.Write(L"<script>again</script>")) ++Refused;
      return false;
    }
  } writer;
  dom::TDocument document;
  dom::TParser parser(document, &writer);
  parser.Feed(L"<script>first</script>");
  parser.Finish();
  EXPECT_TRUE(parser.Done());
  EXPECT_EQ(writer.Refused, 1);
}

}  // namespace
