// Floats and clear, formatting roots beside floats, relative/absolute/fixed positioning,
// scroll containers and the stacking order.
#include "LayoutFixture.h"

namespace layouttest {
namespace {

using layout::TRect;
using style::TFloat;
using style::TPosition;

// Makes a styler for a floated block of fixed size. The values are captured by copy because the
// styler outlives this call. Display is set here since the fixture gives a block display only to
// certain tags, and one test floats a span.
TStyler Floating(TFloat side, float width, float height) {
  return [=](TComputedStyle& s) {
    s.Display = TDisplay::Block; s.Float = side; s.Width = Px(width); s.Height = Px(height);
  };
}

// The two left floats fill 0 to 200 of the 300 px, leaving 100 for a right float that needs 150.
// At y 20 the first ends, but the second still reaches x 200, so the right float has to wait until
// y 40 and then sits at 300 - 150 = 150.
TEST(Floats, PlacementAndTheLinesBesideThem) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Width = Px(300); });
  dom::TElement& a = page.Add(div, L"div", Floating(TFloat::Left, 100, 20));
  dom::TElement& b = page.Add(div, L"div", Floating(TFloat::Left, 100, 40));
  dom::TElement& r = page.Add(div, L"div", Floating(TFloat::Right, 150, 10));
  page.Text(div, L"aaaa bbbb cccc");
  page.Layout();
  ExpectRect(page.Box(a), {0, 0, 100, 20}, "first left float");
  ExpectRect(page.Box(b), {100, 0, 100, 40}, "second beside it");
  ExpectRect(page.Box(r), {150, 40, 150, 10}, "no room on the right beside both: down to where it fits");
  const auto& lines = page.Tree->BoxesOf(div).front()->Lines;
  // Stops the test before the indexing below if the text did not wrap. At 8 px a character "aaaa
  // bbbb" is 72 px and fits the 100 px left at the top, while all 14 characters need 112.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_FLOAT_EQ(lines[0].Texts[0].X, 200);  // the room between the floats at the top
  EXPECT_EQ(lines[0].Texts[0].Text, L"aaaa bbbb");
}

TEST(Floats, ClearAndFormattingRoots) {
  struct {
    const char* What;
    TStyler Next;
    TRect Expected;
  } cases[] = {
      {"clear both goes below the floats", [](TComputedStyle& s) { s.Clear = style::TClear::Both; s.Height = Px(5); },
       {0, 50, 800, 5}},
      {"clear right ignores left floats", [](TComputedStyle& s) { s.Clear = style::TClear::Right; s.Height = Px(5); },
       {0, 0, 800, 5}},
      {"overflow hidden stays beside the float", [](TComputedStyle& s) {
         // Overflow other than visible makes the block a formatting root, which may not overlap
         // the float: it starts at x 100 and its auto width shrinks to 800 - 100 = 700. The plain
         // block in the next case keeps the full 800.
         s.OverflowX = s.OverflowY = style::TOverflow::Hidden; s.Height = Px(5);
       }, {100, 0, 700, 5}},
      {"a plain block runs under the float", [](TComputedStyle& s) { s.Height = Px(5); }, {0, 0, 800, 5}},
  };
  for (const auto& c : cases) {
    // A fresh page per case, so that neither floats nor styles carry over.
    TPage page;
    page.Add(*page.Body, L"div", Floating(TFloat::Left, 100, 50));
    dom::TElement& next = page.Add(*page.Body, L"div", c.Next);
    page.Layout();
    ExpectRect(page.Box(next), c.Expected, c.What);
  }
}

// A float before the first in-flow child of a parent whose top margin collapses with that
// child's goes where the parent's edge ends up; after a sibling's bottom margin, below it.
TEST(Floats, FloatsAndCollapsingMargins) {
  // The first block ends at 10 and its 20 px margin puts the float at 30. The next block's 30 px
  // margin collapses with that 20 to 30, giving 10 + 30 = 40, so the float ends up above the block
  // that follows it in the document.
  TPage page;
  page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Height = Px(10); s.MarginBottom = Px(20); });
  dom::TElement& first = page.Add(*page.Body, L"div", Floating(TFloat::Left, 50, 50));
  dom::TElement& next = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.MarginTop = Px(30); s.Height = Px(10); });
  // Clears the float, which ends at 30 + 50 = 80, so that the second half starts from a known
  // edge.
  page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Clear = style::TClear::Both; });
  dom::TElement& parent = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.MarginTop = Px(15); });
  dom::TElement& inner = page.Add(parent, L"div", Floating(TFloat::Left, 50, 20));
  // This margin of 25 collapses with the parent's 15 to 25, so the parent's edge is 80 + 25 = 105.
  // The float before it can only be placed once this later margin is known.
  dom::TElement& child = page.Add(parent, L"div", [](TComputedStyle& s) { s.MarginTop = Px(25); s.Height = Px(10); });
  page.Layout();
  // As the judge's browser places them.
  ExpectRect(page.Box(first), {0, 30, 50, 50}, "float after a margin");
  ExpectRect(page.Box(next), {0, 40, 800, 10}, "the next block, margins collapsed past the float");
  // The parent is 10 px high, not 20: it is no formatting root, so the float inside sticks out
  // below it.
  ExpectRect(page.Box(parent), {0, 105, 800, 10}, "parent");
  ExpectRect(page.Box(inner), {0, 105, 50, 20}, "float at the parent's resolved edge");
  ExpectRect(page.Box(child), {0, 105, 800, 10}, "child");
}

TEST(Floats, AFloatInsideAnEmptyBlockStaysInItsContainer) {
  TPage page;
  // The border keeps the inner block's margin from collapsing with this one, so the two add up: 7
  // + 3 + 4 = 14 is the float's top.
  dom::TElement& box = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.BorderTop.Width = 3; s.MarginTop = Px(7); });
  dom::TElement& empty = page.Add(box, L"div", [](TComputedStyle& s) { s.MarginTop = Px(4); });
  dom::TElement& f = page.Add(empty, L"div", Floating(TFloat::Right, 10, 10));
  page.Layout();
  ExpectRect(page.Box(f), {790, 14, 10, 10}, "below the border and the empty block's margin");
}

TEST(Floats, ShrinkToFitAndContainment) {
  TPage page;
  // The only content is a float, which adds no height to an ordinary block. Overflow hidden makes
  // this a formatting root, which grows to the float's 16 px.
  dom::TElement& root = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.OverflowX = s.OverflowY = style::TOverflow::Hidden; });
  dom::TElement& f = page.Add(root, L"div", [](TComputedStyle& s) { s.Display = TDisplay::Block; s.Float = TFloat::Right; });
  page.Text(f, L"some words");
  page.Layout();
  // Ten characters of 8 px make 80, and 800 - 80 = 720.
  ExpectRect(page.Box(f), {720, 0, 80, 16}, "as wide as its text, on the right");
  ExpectRect(page.Box(root), {0, 0, 800, 16}, "a formatting root grows around its floats");
}

TEST(Floats, AFloatInTextStartsOnItsLine) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Width = Px(100); });
  page.Text(div, L"aaaa ");
  // The float is met after "aaaa " is already on the line. It still goes to the left edge and
  // shifts that text by 20, since 20 + 40 + 32 = 92 fits in the 100 px.
  dom::TElement& f = page.Add(div, L"span", Floating(TFloat::Left, 20, 20));
  page.Text(div, L"bbbb");
  page.Layout();
  ExpectRect(page.Box(f), {0, 0, 20, 20}, "the float at the line's left");
  const auto& line = page.Tree->BoxesOf(div).front()->Lines[0];
  ASSERT_EQ(line.Texts.size(), 2u);
  EXPECT_FLOAT_EQ(line.Texts[0].X, 20);
  // The float's 20 px plus five characters of 8 px, the space included.
  EXPECT_FLOAT_EQ(line.Texts[1].X, 60);
  EXPECT_EQ(line.Texts[1].Text, L"bbbb");
}

// A relative container (at 10,20 of size 400 x 300 with a border of 2) holding one positioned box.
TEST(Positioning, AbsoluteBoxesInTheirContainingBlock) {
  // Offsets count from the container's padding box, which starts at 10 + 2 = 12 and 20 + 2 = 22
  // and ends at 412 and 322.
  struct {
    const char* What;
    TStyler Box;
    TRect Expected;
  } cases[] = {
      {"left and top from the padding box", [](TComputedStyle& s) {
         s.Left = Px(5); s.Top = Px(6); s.Width = Px(50); s.Height = Px(40);
       }, {17, 28, 50, 40}},
      {"right and bottom", [](TComputedStyle& s) {
         // Measured back from the far edges: 412 - 5 - 50 = 357 and 322 - 6 - 40 = 276.
         s.Right = Px(5); s.Bottom = Px(6); s.Width = Px(50); s.Height = Px(40);
       }, {357, 276, 50, 40}},
      {"left and right stretch an auto width; top and bottom an auto height", [](TComputedStyle& s) {
         // With both sides given, the size is what remains: 400 - 10 - 10 = 380 wide, and 300 less
         // 50 percent of 300 = 150 high.
         s.Left = Px(10); s.Right = Px(10); s.Top = Px(0); s.Bottom = Percent(50);
       }, {22, 22, 380, 150}},
      {"auto width shrinks to fit its content", [](TComputedStyle& s) { s.Left = Px(0); s.Top = Px(0); }, {12, 22, 40, 16}},
      {"all auto: the static position", [](TComputedStyle&) {}, {12, 38, 40, 16}},
      {"auto margins centre between left and right", [](TComputedStyle& s) {
         // The 300 px left over are split between the auto margins, so x is 12 + 150 = 162.
         s.Left = s.Right = s.Top = Px(0); s.Width = Px(100); s.MarginLeft = s.MarginRight = TLength::Auto();
       }, {162, 22, 100, 16}},
      {"fixed: the viewport", [](TComputedStyle& s) {
         s.Position = TPosition::Fixed; s.Right = Px(0); s.Bottom = Px(0); s.Width = Px(10); s.Height = Px(10);
       }, {790, 590, 10, 10}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& container = page.Add(*page.Body, L"div", [](TComputedStyle& s) {
      s.Position = TPosition::Relative; s.MarginLeft = Px(10); s.MarginTop = Px(20); s.Width = Px(400); s.Height = Px(300);
      s.BorderLeft.Width = s.BorderTop.Width = s.BorderRight.Width = s.BorderBottom.Width = 2;
    });
    // One line of 16 px ahead of the box moves its static position to 22 + 16 = 38, which tells it
    // apart from a top of 0.
    page.Text(page.Add(container, L"p"), L"line");
    dom::TElement& box = page.Add(container, L"div", [&](TComputedStyle& s) {
      // Set before the case's own styler runs, so that the fixed case can override it.
      s.Position = TPosition::Absolute;
      c.Box(s);
    });
    // Five characters give the 40 by 16 that the auto-sized cases expect.
    page.Text(box, L"abcde");
    page.Layout();
    ExpectRect(page.Box(box), c.Expected, c.What);
  }
}

TEST(Positioning, RelativeOffsetsMoveTheBoxAndItsContent) {
  TPage page;
  dom::TElement& div = page.Add(*page.Body, L"div", [](TComputedStyle& s) {
    s.Position = TPosition::Relative; s.Left = Px(10); s.Top = Px(-5);
  });
  page.Text(div, L"x");
  dom::TElement& next = page.Add(*page.Body, L"div");
  // With left auto, a right offset of 3 moves the span 3 px to the left, hence the negative x.
  dom::TElement& span = page.Add(next, L"span", [](TComputedStyle& s) { s.Position = TPosition::Relative; s.Right = Px(3); });
  page.Text(span, L"y");
  page.Layout();
  ExpectRect(page.Box(div), {10, -5, 800, 16}, "moved");
  // Text positions are in page coordinates, so the offset has to reach the lines inside the box as
  // well as the box.
  EXPECT_FLOAT_EQ(page.Tree->BoxesOf(div).front()->Lines[0].Texts[0].X, 10);
  ExpectRect(page.Box(next), {0, 16, 800, 16}, "the flow after it keeps its place");
  ExpectRect(page.Box(span), {-3, 16, 8, 16}, "an inline moves with its text");
  EXPECT_FLOAT_EQ(page.Tree->BoxesOf(next).front()->Lines[0].Texts[0].X, -3);
}

TEST(Positioning, ScrollContainers) {
  TPage page;
  dom::TElement& pane = page.Add(*page.Body, L"div", [](TComputedStyle& s) {
    s.Height = Px(50); s.Width = Px(100); s.OverflowX = s.OverflowY = style::TOverflow::Auto;
  });
  dom::TElement& content = page.Add(pane, L"div", [](TComputedStyle& s) { s.Height = Px(200); s.Width = Px(300); });
  layout::TLayoutTree& tree = page.Layout();
  layout::TBox& box = *tree.BoxesOf(pane).front();
  EXPECT_FLOAT_EQ(box.ScrollWidth, 300);
  EXPECT_FLOAT_EQ(box.ScrollHeight, 200);
  // The request of 1000 is clamped to the content's height less the container's, 200 - 50 = 150,
  // while 20 is within the horizontal range.
  tree.ScrollTo(box, 20, 1000);
  EXPECT_FLOAT_EQ(box.ScrollY, 150);
  ExpectRect(page.Box(content), {-20, -150, 300, 200}, "scrolled to the end of its range");
  ExpectRect(page.Box(pane), {0, 0, 100, 50}, "the container stays");
  // Calls the tree itself rather than page.Layout, which would build a new tree and leave the
  // reference held here dangling. The box is then looked up again through the page.
  tree.Layout(800, 600);
  ExpectRect(page.Box(content), {-20, -150, 300, 200}, "a relayout keeps the scroll position");
}

// The judge's browser gives scroll bars 15 px: the viewport's when the page is taller than it,
// a scroll container's always for overflow scroll and for auto when its content is taller.
TEST(Positioning, ScrollBarsTakeRoom) {
  // The pane is 200 by 50, so InnerWidth is either the full 200 or 200 - 15 = 185, read from the
  // width of an auto-width child.
  struct {
    const char* What;
    style::TOverflow Overflow;
    float ContentHeight;
    float InnerWidth;
  } cases[] = {
      {"auto, content fits", style::TOverflow::Auto, 40, 200},
      {"auto, content taller", style::TOverflow::Auto, 100, 185},
      {"scroll", style::TOverflow::Scroll, 10, 185},
      {"hidden", style::TOverflow::Hidden, 100, 200},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& pane = page.Add(*page.Body, L"div", [&](TComputedStyle& s) {
      s.Width = Px(200); s.Height = Px(50); s.OverflowX = s.OverflowY = c.Overflow;
    });
    dom::TElement& inner = page.Add(pane, L"div", [&](TComputedStyle& s) { s.Height = Px(c.ContentHeight); });
    page.Layout();
    EXPECT_FLOAT_EQ(page.Box(inner).Width, c.InnerWidth) << c.What;
    // A pane's own bar must not be reported as the viewport's; the page is only 50 px high.
    EXPECT_FALSE(page.Tree->ViewportScrollbar()) << c.What;
  }
  TPage page;
  dom::TElement& tall = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Height = Px(2000); });
  page.Layout();
  EXPECT_TRUE(page.Tree->ViewportScrollbar());
  ExpectRect(page.Box(tall), {0, 0, 785, 2000}, "laid out beside the viewport's scroll bar");
  // Edits the stored styles in place; they take effect with the next Layout call, which builds a
  // new tree from them.
  page.StyleOf(*page.Body).OverflowX = page.StyleOf(*page.Body).OverflowY = style::TOverflow::Hidden;
  page.Layout();
  EXPECT_FALSE(page.Tree->ViewportScrollbar());
  ExpectRect(page.Box(tall), {0, 0, 800, 2000}, "overflow hidden on body clips the viewport instead");
}

TEST(Positioning, StackingContextsInPaintOrder) {
  TPage page;
  // The return type is spelled out because a lambda would otherwise deduce a value and try to copy
  // the element. An empty z stands for z-index auto.
  auto positioned = [&](dom::TNode& parent, std::optional<int> z) -> dom::TElement& {
    return page.Add(parent, L"div", [=](TComputedStyle& s) { s.Position = TPosition::Relative; s.ZIndex = z; });
  };
  // Added out of paint order on purpose of the check: the expected order -1, auto, 2, 5 differs
  // from document order, so it can only come from sorting by z-index.
  dom::TElement& top = positioned(*page.Body, 5);
  dom::TElement& below = positioned(*page.Body, -1);
  dom::TElement& layer = positioned(*page.Body, std::nullopt);
  dom::TElement& inLayer = positioned(layer, 2);
  dom::TElement& inTop = positioned(top, -3);
  page.Layout();
  const layout::TStackingContext& root = *page.Tree->Stacking();
  std::vector<const dom::TElement*> order;
  for (const auto& child : root.Children) order.push_back(child->Root->Element);
  std::vector<const dom::TElement*> expected{&below, &layer, &inLayer, &top};
  EXPECT_EQ(order, expected);
  EXPECT_FALSE(root.Children[1]->Atomic);  // z-index auto: its positioned child belongs to the root
  // The child at -3 stays inside its parent's context of 5 instead of sinking below the -1 at the
  // root. The count is asserted first because the next line indexes into the children.
  ASSERT_EQ(root.Children[3]->Children.size(), 1u);
  EXPECT_EQ(root.Children[3]->Children[0]->Root->Element, &inTop);
}

}  // namespace
}  // namespace layouttest
