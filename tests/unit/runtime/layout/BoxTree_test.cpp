// The box tree: anonymous blocks, inline boxes split around blocks, display none and
// contents, generated content with counters, list markers, replaced elements.
#include "LayoutFixture.h"

namespace layouttest {
namespace {

using layout::TBox;
using layout::TBoxKind;
using layout::TRect;

// The text runs of every line of a box and its descendants, joined, one line per "/".
std::wstring Shown(const TBox& box) {
  // The box's own lines come before those of its children, and children follow in tree order, so
  // the result also shows how boxes are ordered and nested.
  std::wstring text;
  for (const layout::TLineBox& line : box.Lines) {
    for (const layout::TTextFragment& f : line.Texts) text += f.Text;
    // The slash ends each line, even one without text, so the number of slashes is the number of
    // lines.
    text += L"/";
  }
  for (const auto& child : box.Children) text += Shown(*child);
  return text;
}

// Makes wide text comparable with plain string literals and readable in failure messages. Each
// character outside ASCII becomes one question mark, so bullets and typographic quotes appear as
// "?" in the expected strings.
std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out += c < 128 ? static_cast<char>(c) : '?';
  return out;
}

TEST(BoxTree, InlineContentBesideBlocksGoesInAnonymousBlocks) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div");
  page.Text(div, L"before ");
  dom::TElement& p = page.Add(div, L"p");
  page.Text(p, L"para");
  // This white space lands at the start of the second anonymous block's line and must collapse
  // away there: "after" is expected at x 0 and 5 * 8 = 40 wide.
  page.Text(div, L"\n  ");
  dom::TElement& after = page.Add(div, L"span");
  page.Text(after, L"after");
  page.Layout();
  const TBox& box = *page.Tree->BoxesOf(div).front();
  // Stops the test here if the count is wrong, since the children are indexed below.
  ASSERT_EQ(box.Children.size(), 3u);
  // Once a block stands among inline content, the inline runs are wrapped and the container holds
  // block-level children only.
  EXPECT_FALSE(box.ChildrenInline);
  // A null element is what marks an anonymous box: nothing in the document owns it.
  EXPECT_EQ(box.Children[0]->Element, nullptr);
  EXPECT_EQ(box.Children[2]->Element, nullptr);
  ExpectRect(page.Box(p), {0, 16, 800, 16}, "the paragraph between two anonymous blocks");
  ExpectRect(page.Box(after), {0, 32, 40, 16}, "after it");
}

TEST(BoxTree, WhiteSpaceBetweenBlocksMakesNoBox) {
  TPage page;
  page.Text(*page.Body, L"\n  ");
  page.Add(*page.Body, L"div");
  page.Text(*page.Body, L"\n  ");
  page.Add(*page.Body, L"div");
  page.Text(*page.Body, L"\n");
  page.Layout();
  // Only the two divs count. White space before, between and after them would otherwise add up to
  // three anonymous blocks.
  EXPECT_EQ(page.Tree->BoxesOf(*page.Body).front()->Children.size(), 2u);
}

TEST(BoxTree, ABlockInsideAnInlineSplitsIt) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div");
  dom::TElement& outer = page.Add(div, L"span");
  dom::TElement& inner = page.Add(outer, L"b");
  page.Text(inner, L"one");
  // Two inline levels, outer and inner, enclose this block, and both have to be split around it.
  dom::TElement& block = page.Add(inner, L"div", [](TComputedStyle& s) { s.Width = Px(100); });
  page.Text(block, L"two");
  page.Text(inner, L"three");
  page.Layout();
  // BoxesOf gives one box for each part, the one before the block and the one after it. The block
  // itself is not among them.
  EXPECT_EQ(page.Tree->BoxesOf(outer).size(), 2u);
  EXPECT_EQ(page.Tree->BoxesOf(inner).size(), 2u);
  ExpectRect(page.Box(block), {0, 16, 100, 16}, "the block at its container's level");
  // Around both of its parts and the block between them at its container's width, as the
  // judge's browser reports it.
  ExpectRect(page.Box(inner), {0, 0, 800, 48}, "the inline is around its parts and the block");
  // The order proves the block sits between the two parts, and the three slashes that each piece
  // has its own line. Three lines of 16 also give the 48 of the inline's rectangle.
  EXPECT_EQ(Narrow(Shown(*page.Tree->BoxesOf(div).front())), "one/two/three/");
}

TEST(BoxTree, DisplayNoneAndContents) {
  TPage page;
  dom::TElement& hidden = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Display = TDisplay::None; });
  page.Text(page.Add(hidden, L"p"), L"hidden");
  dom::TElement& contents = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Display = TDisplay::Contents; });
  dom::TElement& child = page.Add(contents, L"p", [](TComputedStyle& s) { s.Height = Px(10); });
  page.Layout();
  // The entries follow document order with html and body at 0 and 1, and elements without a box
  // keep their place. Adding an element earlier on this page would shift the indices below.
  auto boxes = page.Tree->BorderBoxes();
  EXPECT_FALSE(boxes[2].HasBox);  // the hidden div
  EXPECT_FALSE(boxes[3].HasBox);  // its paragraph
  EXPECT_FALSE(boxes[4].HasBox);  // contents makes no box of its own
  ExpectRect(page.Box(child), {0, 0, 800, 10}, "its child as a child of body");
  // With no box for the contents element, the paragraph's box hangs directly under the body's.
  EXPECT_EQ(page.Tree->BoxesOf(child).front()->Parent, page.Tree->BoxesOf(*page.Body).front());
}

TEST(BoxTree, GeneratedContentWithCounters) {
  using TItem = style::TContentItem;
  TPage page;
  // The reset on the list puts the three paragraphs in one counter's scope, so the increments
  // count 1, 2, 3 and do not start again in each paragraph.
  dom::TElement& list = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.CounterReset = {{L"n", 0}}; });
  std::vector<dom::TElement*> items;
  for (int i = 0; i < 3; ++i) {
    dom::TElement& item = page.Add(list, L"p", [](TComputedStyle& s) { s.CounterIncrement = {{L"n", 1}}; });
    item.SetAttribute(L"title", L"t" + std::to_wstring(i));
    page.Pseudo(item, style::TPseudo::Before, [](TComputedStyle& s) {
      // Four pieces are joined in order. For the first paragraph they give "I", a space, its title
      // "t0" and an opening quote.
      s.Content = {{TItem::TKind::Counter, L"n", L"", style::TListStyleType::UpperRoman}, {TItem::TKind::String, L" ", L""},
                   {TItem::TKind::Attr, L"title", L""}, {TItem::TKind::OpenQuote, L"", L""}};
    });
    page.Pseudo(item, style::TPseudo::After, [](TComputedStyle& s) { s.Content = {{TItem::TKind::CloseQuote, L"", L""}}; });
    page.Text(item, L"x");
    items.push_back(&item);
  }
  // A nested reset makes a counter inside the first; counters() shows both.
  dom::TElement& nested = page.Add(*items[2], L"span", [](TComputedStyle& s) {
    s.CounterReset = {{L"n", 7}};
  });
  page.Pseudo(nested, style::TPseudo::Before, [](TComputedStyle& s) {
    // Counters joins the values of all counters of this name in scope, outermost first, with the
    // given separator: the list's 3 and the nested 7 give "3.7".
    s.Content = {{TItem::TKind::Counters, L"n", L".", style::TListStyleType::Decimal}};
  });
  page.Layout();
  // The question marks are the quotes after Narrow. In the third paragraph the nested span comes
  // before the closing quote, because After content follows all the element's children.
  EXPECT_EQ(Narrow(Shown(*page.Tree->BoxesOf(list).front())), "I t0?x?/II t1?x?/III t2?x3.7?/");
}

TEST(BoxTree, ListMarkers) {
  using style::TListStyleType;
  struct {
    const char* What;
    const wchar_t* List;
    TListStyleType Type;
    // Null leaves the attribute off, and the numbering starts at 1.
    const wchar_t* Start;
    // The texts as Narrow gives them, including the space that separates marker and content. The
    // disc is outside ASCII and therefore reads as "?".
    std::vector<std::string> Markers;
  } cases[] = {
      {"decimal", L"ol", TListStyleType::Decimal, nullptr, {"1. ", "2. ", "3. "}},
      {"start", L"ol", TListStyleType::Decimal, L"9", {"9. ", "10. ", "11. "}},
      {"lower-alpha", L"ol", TListStyleType::LowerAlpha, nullptr, {"a. ", "b. ", "c. "}},
      {"upper-roman", L"ol", TListStyleType::UpperRoman, L"3", {"III. ", "IV. ", "V. "}},
      {"disc", L"ul", TListStyleType::Disc, nullptr, {"? ", "? ", "? "}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& list = page.Add(*page.Body, c.List, [&](TComputedStyle& s) {
      // The padding puts the items' content edge at x 40, which is where the markers have to end.
      s.ListStyleType = c.Type; s.PaddingLeft = Px(40);
    });
    if (c.Start) list.SetAttribute(L"start", c.Start);
    std::vector<dom::TElement*> items;
    // emplace_back returns a reference to the stored pointer, so the item is created, kept and
    // filled in one step.
    for (int i = 0; i < 3; ++i) page.Text(*(items.emplace_back(&page.Add(list, L"li"))), L"item");
    page.Layout();
    for (size_t i = 0; i < 3; ++i) {
      // The marker is the first child of the item's box, ahead of the item's text.
      const TBox& marker = *page.Tree->BoxesOf(*items[i]).front()->Children.front();
      ASSERT_EQ(marker.Kind, TBoxKind::Marker) << c.What;
      EXPECT_EQ(Narrow(marker.Text), c.Markers[i]) << c.What;
      // Outside: its end at the item's content edge, on the first line's baseline.
      EXPECT_FLOAT_EQ(marker.Frame.Right(), 40) << c.What;
      // The baseline is 12 below the top of a 16-high line and each item is one line, so the
      // markers stand at 12, 28 and 44.
      EXPECT_FLOAT_EQ(marker.Lines[0].Baseline, 12 + 16.f * i) << c.What;
    }
  }
}

TEST(BoxTree, ImageMarkersStandOnTheBaseline) {
  TPage page;
  // Only dot.png gets a size. late.png has no entry and so counts as not arrived yet.
  page.Images.Sizes[L"dot.png"] = {6, 6};
  dom::TElement& list = page.Add(*page.Body, L"ul", [](TComputedStyle& s) { s.PaddingLeft = Px(40); });
  dom::TElement& known = page.Add(list, L"li", [](TComputedStyle& s) { s.ListStyleImage = L"dot.png"; });
  page.Text(known, L"a");
  dom::TElement& late = page.Add(list, L"li", [](TComputedStyle& s) { s.ListStyleImage = L"late.png"; });
  page.Text(late, L"b");
  page.Layout();
  const TBox& image = *page.Tree->BoxesOf(known).front()->Children.front();
  // From the content edge at 40, the space of 8 and the image's 6 lead back to x 26. With its
  // bottom on the baseline at 12, the top is at 6.
  ExpectRect(image.Frame, {40 - 6 - 8, 12 - 6, 6, 6}, "the image, a space before the content, its bottom on the baseline");
  // An image marker has no text lines, unlike the fallback checked next.
  EXPECT_TRUE(image.Lines.empty());
  // Until the image arrives the list-style-type stands in.
  EXPECT_EQ(page.Tree->BoxesOf(late).front()->Children.front()->Lines[0].Texts[0].Text, L"\u2022 ");
}

TEST(BoxTree, InsideMarkersAndValueAttributes) {
  TPage page;
  dom::TElement& list = page.Add(*page.Body, L"ol", [](TComputedStyle& s) {
    // Inside, the marker is part of the item's first line, which is why Shown returns it together
    // with the text.
    s.ListStyleType = style::TListStyleType::Decimal; s.ListStylePosition = style::TListStylePosition::Inside;
  });
  dom::TElement& first = page.Add(list, L"li");
  // The value attribute sets this item's number and the count goes on from it, so the second item
  // is 6 without an attribute of its own.
  first.SetAttribute(L"value", L"5");
  page.Text(first, L"a");
  page.Text(page.Add(list, L"li"), L"b");
  page.Layout();
  EXPECT_EQ(Narrow(Shown(*page.Tree->BoxesOf(list).front())), "5. a/6. b/");
}

TEST(BoxTree, ReplacedElementsTakeTheirIntrinsicSize) {
  struct {
    const char* What;
    const wchar_t* Tag;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> Attributes;
    TStyler Style;
    // Where only one dimension is given, the other follows the ratio: a.png is 40 by 20, so a
    // width of 80 gives a height of 40, and a height of 10 a width of 20.
    float Width, Height;
  } cases[] = {
      {"an image of known size", L"img", {{L"src", L"a.png"}}, {}, 40, 20},
      {"width given: height keeps the ratio", L"img", {{L"src", L"a.png"}}, [](TComputedStyle& s) { s.Width = Px(80); }, 80, 40},
      {"height given: width keeps the ratio", L"img", {{L"src", L"a.png"}}, [](TComputedStyle& s) { s.Height = Px(10); }, 20, 10},
      {"not arrived yet: its attributes", L"img", {{L"src", L"late.png"}, {L"width", L"30"}, {L"height", L"25"}}, {}, 30, 25},
      {"not arrived and no attributes: nothing", L"img", {{L"src", L"late.png"}}, {}, 0, 0},
      {"an iframe: the default object size", L"iframe", {}, {}, 300, 150},
      {"a percentage attribute is no natural size", L"iframe", {{L"width", L"100%"}}, {}, 300, 150},
      {"input type=image", L"input", {{L"type", L"image"}, {L"src", L"a.png"}}, {}, 40, 20},
      {"a checkbox", L"input", {{L"type", L"checkbox"}}, {}, 13, 13},
      {"a text field: its size in characters", L"input", {{L"size", L"10"}}, {}, 9 * 8 + 8, 16},
      {"a text field of no valid size: 20 characters", L"input", {{L"size", L"0"}}, {}, 20 * 8, 16},
      // At 15px the average width (7.5) is rounded, the "0" (7.5 too) is not.
      {"a text field: whole average widths and room for the widest glyph", L"input", {{L"size", L"10"}},
       [](TComputedStyle& s) { s.FontSize = 15; s.FontFamily = {L"Verdana"}; }, 10 * 8 + 7.5f - 8, 15},
      // At 12.5px the average width (6.25) is kept: the columns take 62.5, rounded up to 63.
      {"an average width less than half a pixel past a whole one is kept", L"input", {{L"size", L"10"}},
       [](TComputedStyle& s) { s.FontSize = 12.5f; s.FontFamily = {L"Verdana"}; }, 63, 12.5f},
      {"a family whose average width is not trusted: whole pixels of its \"0\"", L"input", {{L"size", L"10"}},
       [](TComputedStyle& s) { s.FontSize = 15; s.FontFamily = {L"Lucida Grande", L"Verdana"}; }, 75, 15},
      {"a text area: cols and rows", L"textarea", {{L"cols", L"10"}, {L"rows", L"3"}}, {}, 80, 48},
      {"a text area that scrolls keeps room for its scroll bar", L"textarea", {}, [](TComputedStyle& s) {
         // Without cols and rows the area is 20 characters by 2 lines, 160 by 32. The 15 for the
         // bar is added although there is no text to scroll.
         s.OverflowY = style::TOverflow::Auto;
       }, 20 * 8 + 15, 32},
      {"a failed image with alt: the icon and the text, whatever size it was given", L"img",
       {{L"src", L"gone.png"}, {L"alt", L"abc"}}, [](TComputedStyle& s) { s.Width = Px(80); }, 16 + 3 * 8, 16},
      {"no address at all, with alt", L"img", {{L"alt", L"ab"}}, {}, 16 + 2 * 8, 16},
      {"a failed image without alt: the broken-image icon", L"img", {{L"src", L"gone.png"}}, {}, 16, 16},
      {"a failed image with alt=\"\": nothing", L"img", {{L"src", L"gone.png"}, {L"alt", L""}}, {}, 0, 0},
      {"a failed image without alt keeps the size given", L"img", {{L"src", L"gone.png"}},
       [](TComputedStyle& s) { s.Width = Px(100), s.Height = Px(50); }, 100, 50},
      {"a ratio alone: the containing block's width", L"img", {{L"src", L"ratio.svg"}}, {}, 800, 400},
      {"one dimension and a ratio", L"img", {{L"src", L"wide.svg"}}, {}, 50, 25},
      {"neither size nor ratio: the default object size", L"img", {{L"src", L"plain.svg"}}, {}, 300, 150},
      {"neither, a width given: the default height", L"img", {{L"src", L"plain.svg"}},
       [](TComputedStyle& s) { s.Width = Px(50); }, 50, 150},
  };
  for (const auto& c : cases) {
    TPage page;
    page.Images.Sizes[L"a.png"] = {40, 20};
    // A failure differs from a missing entry: a failed image shows its icon or alt text, one that
    // has not arrived takes its attributes or nothing.
    page.Images.Sizes[L"gone.png"] = layout::TImageSize::Failure();
    // With a ratio and no dimension the width comes from the containing block: 800 wide, 800 / 2 =
    // 400 high.
    page.Images.Sizes[L"ratio.svg"].Ratio = 2;
    page.Images.Sizes[L"wide.svg"].Width = 50;
    page.Images.Sizes[L"wide.svg"].Ratio = 2;
    // An entry with neither dimensions nor ratio means the image has arrived and has no size to
    // offer, so it gets 300 by 150. Without the entry it would count as not arrived and take no
    // room.
    page.Images.Sizes[L"plain.svg"] = {};
    dom::TElement& div = page.Add(*page.Body, L"div");
    dom::TElement& element = page.Add(div, c.Tag, c.Style);
    // Size, type and source are read from the attributes, so they have to be in place before
    // Layout.
    for (const auto& [name, value] : c.Attributes) element.SetAttribute(name, value);
    page.Layout();
    TRect box = page.Box(element);
    EXPECT_FLOAT_EQ(box.Width, c.Width) << c.What;
    EXPECT_FLOAT_EQ(box.Height, c.Height) << c.What;
  }
}

TEST(BoxTree, SelectsTakeTheirWidestOptionAndTheirRows) {
  struct {
    const char* What;
    std::vector<std::pair<const wchar_t*, const wchar_t*>> Attributes;
    // The drop-down is 64 + 20 = 84 by 16 + 2 = 18. The list boxes are 64 + 4 + 15 = 83 wide, and
    // their height depends on the number of rows and not of options: three rows make 60.6 and four
    // make 80.8, with only two options present.
    float Width, Height;
  } cases[] = {
      // The widest option is 8 characters of 8px; a row is 1.2em (19.2px) and a pixel.
      {"a drop-down: the text, the arrow and a pixel above and below", {}, 64 + 20, 16 + 2},
      {"size 1: still a drop-down", {{L"size", L"1"}}, 84, 18},
      {"a list box of three rows beside its scroll bar", {{L"size", L"3"}}, 64 + 4 + 15, 3 * 20.2f},
      {"multiple: four rows", {{L"multiple", L""}}, 83, 4 * 20.2f},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& select = page.Add(*page.Body, L"select");
    for (const auto& [name, value] : c.Attributes) select.SetAttribute(name, value);
    // "customer" has 8 characters and "supply" 6, so the first sets the width: 8 * 8 = 64.
    for (const wchar_t* label : {L"customer", L"supply"}) page.Text(page.Add(select, L"option"), label);
    page.Layout();
    EXPECT_FLOAT_EQ(page.Box(select).Width, c.Width) << c.What;
    // The row height of 20.2 has no exact float value, so sums of rows are compared with a
    // tolerance.
    EXPECT_NEAR(page.Box(select).Height, c.Height, 0.01) << c.What;
  }
}

TEST(BoxTree, ACheckboxStandsOnTheBaselineWithItsBorderEdge) {
  TPage page;
  // Without a bottom margin the border edge and the margin edge would coincide, and the test could
  // not tell which of them stands on the baseline.
  dom::TElement& box = page.Add(*page.Body, L"input", [](TComputedStyle& s) { s.MarginBottom = Px(3); });
  box.SetAttribute(L"type", L"checkbox");
  page.Layout();
  const layout::TBox& laid = *page.Tree->BoxesOf(box).front();
  // The baseline value means something only when this flag is set.
  ASSERT_TRUE(laid.HasBaseline);
  EXPECT_FLOAT_EQ(laid.Baseline, laid.Frame.Bottom()) << "the bottom margin hangs below the baseline";
}

TEST(BoxTree, AButtonShowsItsValue) {
  TPage page;
  dom::TElement& button = page.Add(*page.Body, L"input", [](TComputedStyle& s) { s.Display = TDisplay::InlineBlock; });
  // No value attribute is given, so the label has to be the default one of a submit button:
  // "Submit", 6 * 8 = 48 wide.
  button.SetAttribute(L"type", L"submit");
  page.Layout();
  EXPECT_EQ(Narrow(Shown(*page.Tree->BoxesOf(button).front())), "Submit/");
  EXPECT_FLOAT_EQ(page.Box(button).Width, 48);
}

TEST(BoxTree, AButtonShownInlineKeepsTheWidthItIsGiven) {
  TPage page;
  // An ordinary inline box ignores its width. "Submit" would take 48 and "Go" 16, so the 40 and 60
  // expected below can only come from the widths given.
  dom::TElement& input = page.Add(*page.Body, L"input", [](TComputedStyle& s) { s.Display = TDisplay::Inline; s.Width = Px(40); });
  input.SetAttribute(L"type", L"submit");
  dom::TElement& button = page.Add(*page.Body, L"button", [](TComputedStyle& s) { s.Display = TDisplay::Inline; s.Width = Px(60); });
  page.Text(button, L"Go");
  page.Layout();
  EXPECT_FLOAT_EQ(page.Box(input).Width, 40);
  EXPECT_FLOAT_EQ(page.Box(button).Width, 60);
}

}  // namespace
}  // namespace layouttest
