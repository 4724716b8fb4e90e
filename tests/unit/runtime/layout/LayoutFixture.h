// What the layout tests build pages with: a document, styles given per element (inherited
// properties taken from the parent as the cascade would), a text measure of fixed metrics
// (every character half an em wide, ascent 3/4 em, descent 1/4 em, no line gap) and image
// sizes known by address.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "runtime/dom/Node.h"
#include "runtime/layout/Layout.h"

namespace layouttest {

using style::TComputedStyle;
using style::TDisplay;
using style::TLength;
using TStyler = std::function<void(TComputedStyle&)>;

class TFixedMeasure : public layout::TTextMeasure {
public:
  layout::TFontId Font(const layout::TFontRequest& request) override {
    for (size_t i = 0; i < FSizes.size(); ++i)
      if (FSizes[i] == request.Size) return static_cast<layout::TFontId>(i);
    FSizes.push_back(request.Size);
    return static_cast<layout::TFontId>(FSizes.size() - 1);
  }
  layout::TFontMetrics Metrics(layout::TFontId font) override {
    float size = FSizes[font];
    return {size * 3 / 4, size / 4, size / 2, 0, size / 2, size / 2};
  }
  float Advance(layout::TFontId font, std::wstring_view text) override {
    return FSizes[font] / 2 * static_cast<float>(text.size());
  }

private:
  std::vector<float> FSizes;
};

class TImages : public layout::TImageSizeSource {
public:
  std::optional<layout::TImageSize> SizeOf(const std::wstring& address) const override {
    auto found = Sizes.find(address);
    if (found == Sizes.end()) return {};
    return found->second;
  }
  std::map<std::wstring, layout::TImageSize> Sizes;
};

class TStyles : public style::TStyleSource {
public:
  const TComputedStyle* StyleOf(const dom::TElement& element, style::TPseudo pseudo) const override {
    auto found = FStyles.find({&element, pseudo});
    return found == FStyles.end() ? nullptr : found->second.get();
  }
  TComputedStyle& Set(const dom::TElement& element, style::TPseudo pseudo, TComputedStyle style) {
    auto& slot = FStyles[{&element, pseudo}];
    slot = std::make_unique<TComputedStyle>(std::move(style));
    return *slot;
  }

private:
  std::map<std::pair<const dom::TElement*, style::TPseudo>, std::unique_ptr<TComputedStyle>> FStyles;
};

inline TLength Px(float px) { return TLength::Pixels(px); }
inline TLength Percent(float percent) { return TLength::Percentage(percent); }

// A page of html > body (display block, no margins) with a viewport of 800 x 600 by default.
class TPage {
public:
  TPage() {
    Html = &Add(Document, L"html", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
    Body = &Add(*Html, L"body", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
  }

  // An element under parent: display block for div, p, ul, ol, li (list-item); inline otherwise.
  dom::TElement& Add(dom::TNode& parent, const wchar_t* name, const TStyler& styler = {}) {
    dom::TElement& element = Document.CreateElement(name);
    parent.AppendChild(element);
    TComputedStyle s = InheritedOf(parent);
    std::wstring n = name;
    if (n == L"div" || n == L"p" || n == L"ul" || n == L"ol") s.Display = TDisplay::Block;
    if (n == L"li") s.Display = TDisplay::ListItem;
    if (styler) styler(s);
    Styles.Set(element, style::TPseudo::None, std::move(s));
    return element;
  }
  dom::TText& Text(dom::TNode& parent, const wchar_t* text) {
    dom::TText& node = Document.CreateText(text);
    parent.AppendChild(node);
    return node;
  }
  // A ::before or ::after of element; its content set by styler.
  void Pseudo(const dom::TElement& element, style::TPseudo pseudo, const TStyler& styler) {
    TComputedStyle s = layout::InheritedStyle(*Styles.StyleOf(element, style::TPseudo::None));
    styler(s);
    Styles.Set(element, pseudo, std::move(s));
  }
  TComputedStyle& StyleOf(const dom::TElement& element) {
    return const_cast<TComputedStyle&>(*Styles.StyleOf(element, style::TPseudo::None));
  }

  layout::TLayoutTree& Layout(float width = 800, float height = 600) {
    Tree = std::make_unique<layout::TLayoutTree>(Document, Styles, Measure, Images);
    Tree->Layout(width, height);
    return *Tree;
  }
  layout::TRect Box(const dom::TElement& element) const {
    for (const layout::TElementBox& entry : Tree->BorderBoxes())
      if (entry.Element == &element) return entry.BorderBox;
    ADD_FAILURE() << "no such element";
    return {};
  }

  dom::TDocument Document;
  TStyles Styles;
  TFixedMeasure Measure;
  TImages Images;
  dom::TElement* Html = nullptr;
  dom::TElement* Body = nullptr;
  std::unique_ptr<layout::TLayoutTree> Tree;

private:
  TComputedStyle InheritedOf(const dom::TNode& parent) const {
    if (!parent.IsElement()) return {};
    return layout::InheritedStyle(*Styles.StyleOf(static_cast<const dom::TElement&>(parent), style::TPseudo::None));
  }
};

inline void ExpectRect(const layout::TRect& actual, const layout::TRect& expected, const std::string& what) {
  EXPECT_NEAR(actual.X, expected.X, 0.02) << what;
  EXPECT_NEAR(actual.Y, expected.Y, 0.02) << what;
  EXPECT_NEAR(actual.Width, expected.Width, 0.02) << what;
  EXPECT_NEAR(actual.Height, expected.Height, 0.02) << what;
}

}  // namespace layouttest
