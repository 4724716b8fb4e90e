/*
 * Parses and styles a page on construction, then turns it into a display list on Build. Layout
 * runs once, on the first Build, so images whose sizes it should use have to be added before that.
 * Words and Find read the list the last Build left, and before any Build they see an empty one.
 */
#include "PaintPage.h"

#include <cstdio>
#include <stdexcept>

#include "runtime/css/Selector.h"
#include "runtime/css/SelectorMatch.h"
#include "runtime/dom/Parser.h"

void TPageImages::Add(const std::wstring& address, int width, int height, uint32_t pixel) {
  std::shared_ptr<image::TImage> made = image::TImage::Create(width, height);
  for (int i = 0; i < width * height; ++i) made->Pixels()[i] = pixel;
  // Replaces whatever the address had, a failed entry from Fail included.
  FImages[address] = {made, false};
}

// An unknown address and a failed one both give no size; ImageOf still tells them apart, since a
// failed entry comes back with its flag set.
std::optional<layout::TImageSize> TPageImages::SizeOf(const std::wstring& address) const {
  auto found = FImages.find(address);
  if (found == FImages.end() || !found->second.Image) return {};
  return layout::TImageSize{static_cast<float>(found->second.Image->Width()), static_cast<float>(found->second.Image->Height())};
}

paint::TFetchedImage TPageImages::ImageOf(const std::wstring& address) const {
  auto found = FImages.find(address);
  return found == FImages.end() ? paint::TFetchedImage{} : found->second;
}

// Tree is handed the other members, so the class declares it after them: members are built in
// declaration order, whatever the order here.
TPaintPage::TPaintPage(std::wstring_view html, std::wstring_view css, float width, float height)
    : Document(dom::ParseDocument(html)), Styles({width, height}, L"http://help.test/page.htm"),
      Tree(*Document, Styles, Measure, Images), FWidth(width), FHeight(height) {
  Styles.AddSheet(css, L"http://help.test/page.css");
  Styles.Update(*Document);
}

// The list is rebuilt on every call into the same member, so a reference from an earlier call
// shows the new contents.
const paint::TDisplayList& TPaintPage::Build() {
  if (!FLaidOut) Tree.Layout(FWidth, FHeight);
  FLaidOut = true;
  List = paint::BuildDisplayList(Tree, Measure, Images);
  return List;
}

namespace {

// std::visit needs an overload for each kind of item, so a new kind does not compile until it has
// a word here.
struct TWord {
  std::string operator()(const paint::TFillItem& item) const {
    // Alpha is left out: opaque and translucent red both read "fill #ff0000".
    char text[16];
    std::snprintf(text, sizeof(text), "fill #%02x%02x%02x", item.Color.R, item.Color.G, item.Color.B);
    return text;
  }
  std::string operator()(const paint::TBackgroundImageItem&) const { return "background image"; }
  std::string operator()(const paint::TBorderItem&) const { return "border"; }
  std::string operator()(const paint::TShadowItem& item) const { return item.Shadow.Inset ? "inset shadow" : "shadow"; }
  std::string operator()(const paint::TTextItem& item) const {
    std::string word = "text:";
    for (wchar_t c : item.Text) word += c < 128 ? static_cast<char>(c) : '?';
    return word;
  }
  std::string operator()(const paint::TImageItem&) const { return "image"; }
  std::string operator()(const paint::TControlItem& item) const {
    // Indexed by the enum's value unchecked, so the order must match it.
    static const char* const kParts[] = {"button", "checkbox", "radio", "field", "drop-down", "list box"};
    return std::string("control ") + kParts[static_cast<int>(item.Part)];
  }
  std::string operator()(const paint::TPushClipItem&) const { return "clip"; }
  std::string operator()(const paint::TPopClipItem&) const { return "/clip"; }
  std::string operator()(const paint::TPushOpacityItem&) const { return "opacity"; }
  std::string operator()(const paint::TPopOpacityItem&) const { return "/opacity"; }
  std::string operator()(const paint::TPushFixedItem&) const { return "fixed"; }
  std::string operator()(const paint::TPopFixedItem&) const { return "/fixed"; }
};

}  // namespace

std::vector<std::string> TPaintPage::Words() {
  std::vector<std::string> words;
  for (const paint::TDisplayItem& item : List.Items) words.push_back(std::visit(TWord{}, item));
  return words;
}

// The index is also the item's place in List.Items. "clip" does not match "/clip".
int TPaintPage::Find(std::string_view prefix) {
  std::vector<std::string> words = Words();
  for (size_t i = 0; i < words.size(); ++i)
    if (words[i].starts_with(prefix)) return static_cast<int>(i);
  return -1;
}

// A selector that does not parse and one that matches nothing throw alike.
dom::TElement& TPaintPage::Element(std::wstring_view selector) const {
  std::optional<css::TSelectorList> list = css::ParseSelectorList(selector);
  dom::TElement* element = list ? css::QuerySelector(*list, *Document) : nullptr;
  if (!element) throw std::runtime_error("no element for the selector");
  return *element;
}

layout::TBox& TPaintPage::Box(std::wstring_view selector) const {
  const auto boxes = Tree.BoxesOf(Element(selector));
  if (boxes.empty()) throw std::runtime_error("the element has no box");
  return *boxes.front();
}
