// Block formatting: widths and auto margins, box-sizing, min/max, percentages, and margins
// collapsing between siblings, through parents and through empty blocks.
#include "LayoutFixture.h"

namespace layouttest {
namespace {

using layout::TRect;

// Each case lays out one div as the body's only child and compares its border box, given as x, y,
// width and height, so padding and borders count in the expected size. The line it has to fill is
// 800 wide.
TEST(BlockLayout, WidthsFromTheContainingBlock) {
  struct {
    const char* What;
    TStyler Style;
    // Border box, not content box: a height of 40 with 5 of padding above and below is expected as
    // 50, and a left margin shows up as the x, as 10% of 800 gives 80.
    TRect Expected;
  } cases[] = {
      {"auto width fills the line", [](TComputedStyle&) {}, {0, 0, 800, 0}},
      {"auto margins centre", [](TComputedStyle& s) {
         // The border box is 200 + 20 of padding + 10 of borders = 230. The two auto margins halve
         // the 570 left of 800, which puts it at 285.
         s.Width = Px(200); s.PaddingLeft = s.PaddingRight = Px(10); s.BorderLeft.Width = s.BorderRight.Width = 5;
         s.MarginLeft = s.MarginRight = TLength::Auto();
       }, {285, 0, 230, 0}},
      {"left margin auto pushes right", [](TComputedStyle& s) { s.Width = Px(100); s.MarginLeft = TLength::Auto(); },
       {700, 0, 100, 0}},
      {"percentages of the containing block", [](TComputedStyle& s) { s.Width = Percent(50); s.MarginLeft = Percent(10); },
       {80, 0, 400, 0}},
      {"border-box counts padding and border", [](TComputedStyle& s) {
         // With border-box the 30 of padding and 10 of border come out of the 200, leaving 160 for
         // content. Counted outside it, they would make the box 240 wide.
         s.Width = Px(200); s.BoxSizing = style::TBoxSizing::BorderBox; s.PaddingLeft = Px(30); s.BorderLeft.Width = 10;
       }, {0, 0, 200, 0}},
      {"max-width caps", [](TComputedStyle& s) { s.Width = Percent(50); s.MaxWidth = Px(300); }, {0, 0, 300, 0}},
      {"min-width wins over max-width", [](TComputedStyle& s) { s.MaxWidth = Px(300); s.MinWidth = Px(500); },
       {0, 0, 500, 0}},
      {"min-width: min-content (a fieldset's) is its own content's", [](TComputedStyle& s) {
         // The minimum is a keyword that has to be resolved from content. This div has none, so
         // the minimum cannot exceed the auto width and the box still fills 800.
         s.MinWidth = TLength{TLength::TKind::MinContent};
       }, {0, 0, 800, 0}},
      {"height and padding", [](TComputedStyle& s) { s.Height = Px(40); s.PaddingTop = Px(5); s.PaddingBottom = Px(5); },
       {0, 0, 800, 50}},
      {"percentage height of an auto-height parent is auto", [](TComputedStyle& s) { s.Height = Percent(50); },
       {0, 0, 800, 0}},
      {"negative width and padding count as zero", [](TComputedStyle& s) { s.Width = Px(-50); s.PaddingTop = Px(-5); },
       {0, 0, 0, 0}},
      {"huge lengths are held finite", [](TComputedStyle& s) { s.Width = Px(1e30f); s.Height = Px(1e30f); },
       {0, 0, 33554428, 33554428}},
  };
  // A new page for each case keeps styles and boxes of one case from moving those of the next.
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& div = page.Add(*page.Body, L"div", c.Style);
    page.Layout();
    ExpectRect(page.Box(div), c.Expected, c.What);
  }
}

TEST(BlockLayout, ABlockLevelImageIsCentredByAutoMargins) {
  TPage page;
  // No width is styled on the image, so the 100 by 30 here is what the auto margins work from:
  // (800 - 100) / 2 = 350.
  page.Images.Sizes[L"a.png"] = {100, 30};
  dom::TElement& image = page.Add(*page.Body, L"img", [](TComputedStyle& s) {
    s.Display = TDisplay::Block; s.MarginLeft = s.MarginRight = TLength::Auto();
  });
  image.SetAttribute(L"src", L"a.png");
  // A sibling with no margins shows how much height the image takes up in the flow: it has to
  // start at 30.
  dom::TElement& next = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Height = Px(5); });
  page.Layout();
  ExpectRect(page.Box(image), {350, 0, 100, 30}, "image");
  ExpectRect(page.Box(next), {0, 30, 800, 5}, "below it");
}

// The counterpart of the auto-height case above: here the parent's height is definite, so the
// percentage resolves to 200 * 0.25 = 50. The min-height of 10 is below that and must not change
// it.
TEST(BlockLayout, PercentageHeightOfAFixedHeightParent) {
  TPage page;
  dom::TElement& outer = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Height = Px(200); });
  dom::TElement& inner = page.Add(outer, L"div", [](TComputedStyle& s) { s.Height = Percent(25); s.MinHeight = Px(10); });
  page.Layout();
  ExpectRect(page.Box(inner), {0, 0, 800, 50}, "25% of 200");
}

// Three blocks a, b, c inside body with the margins each case gives; where b and c end up.
TEST(BlockLayout, MarginsCollapse) {
  struct {
    const char* What;
    TStyler A, B, C;
    // BY and CY are measured from the top of the page, where a starts. In the first case b is at
    // 10 + max(20, 30) = 40 and c at 40 + 10 = 50. With a negative margin b is at 10 + (20 - 10) =
    // 20. For the empty block the margins 10, 20, 15 and 5 become a single 20, so b has no height
    // and shares y 30 with c. One pixel of padding splits them: b at 10 + 20 = 30, c at 31 + 15 =
    // 46.
    float BY, BHeight, CY;
  } cases[] = {
      {"siblings: the larger margin", [](TComputedStyle& s) { s.Height = Px(10); s.MarginBottom = Px(20); },
       [](TComputedStyle& s) { s.Height = Px(10); s.MarginTop = Px(30); }, [](TComputedStyle& s) { s.Height = Px(10); },
       40, 10, 50},
      {"negative margins add to the largest positive", [](TComputedStyle& s) { s.Height = Px(10); s.MarginBottom = Px(-10); },
       [](TComputedStyle& s) { s.Height = Px(10); s.MarginTop = Px(20); }, [](TComputedStyle& s) { s.Height = Px(10); },
       20, 10, 30},
      {"an empty block's margins collapse through it", [](TComputedStyle& s) { s.Height = Px(10); s.MarginBottom = Px(10); },
       [](TComputedStyle& s) { s.MarginTop = Px(20); s.MarginBottom = Px(15); },
       [](TComputedStyle& s) { s.Height = Px(10); s.MarginTop = Px(5); }, 30, 0, 30},
      {"an empty block with padding keeps them apart", [](TComputedStyle& s) { s.Height = Px(10); s.MarginBottom = Px(10); },
       [](TComputedStyle& s) { s.MarginTop = Px(20); s.MarginBottom = Px(15); s.PaddingTop = Px(1); },
       [](TComputedStyle& s) { s.Height = Px(10); s.MarginTop = Px(5); }, 30, 1, 46},
      {"min-height stops an empty block collapsing through", [](TComputedStyle& s) { s.Height = Px(10); },
       [](TComputedStyle& s) { s.MarginTop = Px(10); s.MarginBottom = Px(10); s.MinHeight = Px(5); },
       [](TComputedStyle& s) { s.Height = Px(10); }, 20, 5, 35},
  };
  for (const auto& c : cases) {
    TPage page;
    page.Add(*page.Body, L"div", c.A);
    // No text goes into b, so a case that gives it no height, min-height or padding really tests
    // an empty block.
    dom::TElement& b = page.Add(*page.Body, L"div", c.B);
    // Named cc because c is already the case of this loop.
    dom::TElement& cc = page.Add(*page.Body, L"div", c.C);
    page.Layout();
    EXPECT_FLOAT_EQ(page.Box(b).Y, c.BY) << c.What;
    EXPECT_FLOAT_EQ(page.Box(b).Height, c.BHeight) << c.What;
    // In the min-height case b starts at 10 + 10 = 20 and is 5 high, and its bottom margin then
    // counts separately: 25 + 10 = 35. Had the two margins met through it, c would not be pushed
    // down a second time.
    EXPECT_FLOAT_EQ(page.Box(cc).Y, c.CY) << c.What;
  }
}

// A parent with a margin-top of 10 and a child with margins of 20 (and a sibling after the parent).
TEST(BlockLayout, ParentAndChildMargins) {
  struct {
    const char* What;
    TStyler Parent;
    // For the plain parent the margins 10 and 20 meet as 20 above it, and the child's bottom 20
    // passes out below: 20 + 10 + 20 = 50 for the next block. With a top border the parent stays
    // at 10, the child sits at 10 + 1 + 20 = 31, the height is 1 + 20 + 10 = 31, and the next
    // block starts at 41 + 20 = 61.
    float ParentY, ParentHeight, ChildY, NextY;
  } cases[] = {
      {"through the top and bottom of a plain parent", [](TComputedStyle&) {}, 20, 10, 20, 50},
      {"a top border keeps the child's margin inside", [](TComputedStyle& s) { s.BorderTop.Width = 1; }, 10, 31, 31, 61},
      {"bottom padding keeps the child's bottom margin inside", [](TComputedStyle& s) { s.PaddingBottom = Px(2); },
       20, 32, 20, 52},
      {"overflow hidden makes a formatting root that keeps both", [](TComputedStyle& s) {
         // The parent keeps its own margin of 10 and holds both of the child's: the child is at 10
         // + 20 = 30, the height is 20 + 10 + 20 = 50, and the next block follows directly at 60.
         s.OverflowX = s.OverflowY = style::TOverflow::Hidden;
       }, 10, 50, 30, 60},
      {"a fixed height stops the bottom margin", [](TComputedStyle& s) { s.Height = Px(15); }, 20, 15, 20, 35},
  };
  for (const auto& c : cases) {
    TPage page;
    // The common margin is set before the case's own style runs, so a case could replace it. The
    // cases here only add borders, padding, overflow or a height.
    dom::TElement& parent = page.Add(*page.Body, L"div", [&](TComputedStyle& s) {
      s.MarginTop = Px(10);
      c.Parent(s);
    });
    dom::TElement& child = page.Add(parent, L"div", [](TComputedStyle& s) {
      s.Height = Px(10); s.MarginTop = Px(20); s.MarginBottom = Px(20);
    });
    // This block has no margin of its own, so a gap above it can only be a margin that came out of
    // the parent. With the fixed height of 15 there is none: 20 + 15 = 35.
    dom::TElement& next = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Height = Px(10); });
    page.Layout();
    EXPECT_FLOAT_EQ(page.Box(parent).Y, c.ParentY) << c.What;
    EXPECT_FLOAT_EQ(page.Box(parent).Height, c.ParentHeight) << c.What;
    EXPECT_FLOAT_EQ(page.Box(child).Y, c.ChildY) << c.What;
    EXPECT_FLOAT_EQ(page.Box(next).Y, c.NextY) << c.What;
  }
}

TEST(BlockLayout, TheRootDoesNotCollapseWithBody) {
  TPage page;
  // Only the top and left margins are set, so the body reaches the right edge and is 800 - 8 = 792
  // wide.
  page.StyleOf(*page.Body).MarginTop = Px(8);
  page.StyleOf(*page.Body).MarginLeft = Px(8);
  dom::TElement& h = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.MarginTop = Px(21); s.Height = Px(30); });
  page.Layout();
  // The body's 8 and the child's 21 meet as 21, but that margin stops at the root: html stays at 0
  // and is 21 + 30 = 51 high. If the root collapsed too, it would start at 21 and be only 30 high.
  ExpectRect(page.Box(*page.Html), {0, 0, 800, 51}, "html holds body's collapsed margin");
  ExpectRect(page.Box(*page.Body), {8, 21, 792, 30}, "body's margin collapses with its first child's");
  ExpectRect(page.Box(h), {8, 21, 792, 30}, "child");
}

// Pages without a doctype: the root fills the viewport and the body the root, less the
// margins collapsed at the body's top and those below it.
TEST(BlockLayout, TheRootAndBodyFillTheViewportInQuirksMode) {
  struct {
    const char* What;
    float ChildMarginTop;
    // The height comes from the viewport and not from the child, which is only 30 high: 600 - 8 -
    // 8 = 584, and with the child's margin of 20 winning at the top, 600 - 20 - 8 = 572. The width
    // is 800 - 16 = 784 in both.
    TRect Body;
  } cases[] = {
      {"the body's own margins", 0, {8, 8, 784, 584}},
      {"a child's larger margin collapsed through the body's top", 20, {8, 20, 784, 572}},
  };
  for (const auto& c : cases) {
    TPage page;
    // The mode has to be set before Layout, since it decides whether the root and the body
    // stretch.
    page.Document.SetMode(dom::TQuirksMode::Quirks);
    TComputedStyle& body = page.StyleOf(*page.Body);
    body.MarginTop = body.MarginRight = body.MarginBottom = body.MarginLeft = Px(8);
    page.Add(*page.Body, L"div", [&](TComputedStyle& s) { s.Height = Px(30); s.MarginTop = Px(c.ChildMarginTop); });
    page.Layout();
    ExpectRect(page.Box(*page.Html), {0, 0, 800, 600}, c.What);
    ExpectRect(page.Box(*page.Body), c.Body, c.What);
  }
}

// Pages without a doctype: the user agent's quirky margins are dropped at the top of the body
// and of a table cell (also through a child whose top they collapse with), and at the bottom of
// a cell; an author's margins stay.
TEST(BlockLayout, QuirkyMarginsAtTheEdgesOfBodyAndCells) {
  // Builds a paragraph with one 16-high line and margins of 10 at both ends, so a container that
  // keeps both margins is 10 + 16 + 10 = 36 high. The quirky flags travel beside the lengths: the
  // same 10 is dropped or kept depending on them alone.
  auto paragraph = [](TPage& page, dom::TNode& parent, bool quirky) {
    dom::TElement& p = page.Add(parent, L"p", [&](TComputedStyle& s) {
      s.MarginTop = s.MarginBottom = Px(10);
      s.MarginTopQuirky = s.MarginBottomQuirky = quirky;
    });
    page.Text(p, L"x");
    return &p;
  };
  struct {
    const char* What;
    bool InCell, Wrapped, Quirky;
    // Under the body a dropped margin leaves the body's own 8, while a kept one wins the collapse
    // as max(8, 10) = 10. In a cell a dropped margin leaves the paragraph at 0 and the cell 16
    // high.
    float ParagraphY, ContainerHeight;  // in quirks mode
  } cases[] = {
      {"at the top of the body", false, false, true, 8, 36},
      {"an author's margin stays", false, false, false, 10, 36},
      {"in a cell, top and bottom", true, false, true, 0, 16},
      {"in a cell through a child", true, true, true, 0, 16},
      {"in a cell, an author's margins", true, false, false, 10, 36},
  };
  // Every case runs in both modes. Without quirks the flags must have no effect, so the paragraph
  // is then expected at 10 and a cell at 36 high, whatever the case says.
  for (const auto& c : cases)
    for (bool quirks : {true, false}) {
      TPage page;
      if (quirks) page.Document.SetMode(dom::TQuirksMode::Quirks);
      dom::TElement* container = page.Body;
      if (c.InCell) {
        dom::TElement& table = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Display = TDisplay::Table; });
        dom::TElement& row = page.Add(table, L"div", [](TComputedStyle& s) { s.Display = TDisplay::TableRow; });
        container = &page.Add(row, L"div", [](TComputedStyle& s) { s.Display = TDisplay::TableCell; });
      } else {
        // The body's margin is smaller than the paragraph's 10 but not zero, so that the dropped
        // and the kept result differ (8 and 10).
        page.StyleOf(*page.Body).MarginTop = Px(8);
      }
      // The wrapper is a plain div without border or padding, so the paragraph's margins collapse
      // through it and reach the cell's edges.
      dom::TElement* p = paragraph(page, c.Wrapped ? page.Add(*container, L"div") : *container, c.Quirky);
      page.Layout();
      // Both conditions are needed: a flagged margin in a standards page stays, and so does an
      // unflagged one in a quirks page.
      bool dropped = quirks && c.Quirky;
      std::string what = std::string(c.What) + (quirks ? " (quirks)" : "");
      EXPECT_FLOAT_EQ(page.Box(*p).Y, dropped ? c.ParagraphY : 10) << what;
      if (c.InCell) EXPECT_FLOAT_EQ(page.Box(*container).Height, dropped ? c.ContainerHeight : 36) << what;
    }
}

// A scroll container whose height is its content's grows by the horizontal scroll bar when it
// shows one: always for scroll, for auto when what it holds is wider than it.
TEST(BlockLayout, RoomForTheHorizontalScrollBar) {
  using style::TOverflow;
  struct {
    const char* What;
    TOverflow Across;
    float ChildWidth;
    // Left empty, the height stays auto and the box can grow by the bar. Given as 50, the bar has
    // to fit inside it and the box stays 50.
    std::optional<float> Height;
    float Expected;
  } cases[] = {
      {"auto, wider content", TOverflow::Auto, 300, {}, 16 + layout::kScrollbarWidth},
      {"auto, content that fits", TOverflow::Auto, 100, {}, 16},
      {"scroll", TOverflow::Scroll, 100, {}, 16 + layout::kScrollbarWidth},
      {"hidden", TOverflow::Hidden, 300, {}, 16},
      {"a given height keeps it", TOverflow::Auto, 300, 50, 50},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& box = page.Add(*page.Body, L"div", [&](TComputedStyle& s) {
      // The children are 300 or 100 wide, so 200 makes one overflow and the other fit. Their
      // single line of text makes the content 16 high.
      s.Width = Px(200);
      s.OverflowX = c.Across;
      // Hidden down the page, so that only the horizontal bar can appear and the height is the
      // only size in question.
      s.OverflowY = TOverflow::Hidden;
      if (c.Height) s.Height = Px(*c.Height);
    });
    dom::TElement& child = page.Add(box, L"div", [&](TComputedStyle& s) { s.Width = Px(c.ChildWidth); });
    page.Text(child, L"x");
    page.Layout();
    EXPECT_FLOAT_EQ(page.Box(box).Height, c.Expected) << c.What;
  }
}

TEST(BlockLayout, FramesetsCutTheViewport) {
  TPage page;
  // The body must make no box, or it would stand in the root beside the outer frameset.
  page.StyleOf(*page.Body).Display = TDisplay::None;
  dom::TElement& outer = page.Add(*page.Html, L"frameset", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
  // The border of 6 is taken off before the star column gets the rest: 800 - 6 - 200 = 594,
  // starting at 200 + 6 = 206.
  outer.SetAttribute(L"cols", L"200,*");
  dom::TElement& a = page.Add(outer, L"frame", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
  dom::TElement& inner = page.Add(outer, L"frameset", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
  // The percentage is of the height without the border: 30% of 594 is 178.2, held as a whole 178.
  // The star row gets 594 - 178 = 416 and starts at 178 + 6 = 184. The space after the comma must
  // not matter.
  inner.SetAttribute(L"rows", L"30%, *");
  dom::TElement& b = page.Add(inner, L"frame", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
  dom::TElement& c = page.Add(inner, L"frame", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
  // A third frame for two rows and one column. It still gets a box, but an empty one at the inner
  // frameset's corner.
  dom::TElement& extra = page.Add(inner, L"frame", [](TComputedStyle& s) { s.Display = TDisplay::Block; });
  page.Layout();
  // As the judge's browser lays it out: borders of 6 between the cells.
  ExpectRect(page.Box(outer), {0, 0, 800, 600}, "outer frameset");
  ExpectRect(page.Box(a), {0, 0, 200, 600}, "a");
  ExpectRect(page.Box(inner), {206, 0, 594, 600}, "inner frameset");
  ExpectRect(page.Box(b), {206, 0, 594, 178}, "b");
  ExpectRect(page.Box(c), {206, 184, 594, 416}, "c");
  ExpectRect(page.Box(extra), {206, 0, 0, 0}, "a frame without a cell");
}

}  // namespace
}  // namespace layouttest
