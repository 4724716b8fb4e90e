// Flex containers: grow and shrink from the flex basis within min and max sizes and the
// automatic minimum, justify-content and auto margins, align-items with stretch, wrapping
// with gaps, columns, order and reversed directions.
#include "LayoutFixture.h"

namespace layouttest {
namespace {

using layout::TRect;
using style::TAlign;

TStyler Fixed(float width, float height) {
  // The sizes are captured by copy because the returned function runs after this call has ended.
  // In a row the width serves as the flex basis, so such an item can still shrink, as 400 becomes
  // 200 in the shrink case.
  return [=](TComputedStyle& s) { s.Width = Px(width); s.Height = Px(height); };
}

// A flex container styled per case with three items; where the items go.
TEST(FlexLayout, ItemsInTheirLines) {
  // Growing adds shares of the free space to the base sizes: two items of 100 leave 600, which
  // factors 1 and 3 split into 150 and 450, for widths of 250 and 550. Factors that sum to less
  // than one hand out only their fraction: 0.25 of 600 is 150 each, and 300 stays free.
  struct {
    const char* What;
    // May be empty, in which case the container is a plain row filling the 800 of the body.
    TStyler Container;
    // An item that hits a limit is fixed there and the rest is shared anew. With 800 free and
    // factors 1, 1 and 2, the first would get 200 but stops at 100, and the other 700 is split 1
    // to 2 into 233.33 and 466.67. Likewise, an item held at 150 of 300 leaves 75 for each of the
    // other two.
    TStyler Items[3];
    // Listed in document order, not in visual order: in the order case the first item is expected
    // at x 20, behind the second. Shrinking is weighted by the base size: 1600 in 800 is 800 too
    // much, so 400, 400 and 800 lose 200, 200 and 400.
    TRect Expected[3];
  } cases[] = {
      {"max-content widths, then grow takes the rest", {},
       {{}, [](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Percent(0); }, Fixed(100, 10)},
       {{0, 0, 24, 16}, {24, 0, 676, 16}, {700, 0, 100, 10}}},
      {"grow shares by factor", {},
       {[](TComputedStyle& s) { s.FlexGrow = 1; s.Width = Px(100); }, [](TComputedStyle& s) { s.FlexGrow = 3; s.Width = Px(100); },
        Fixed(0, 0)},
       {{0, 0, 250, 16}, {250, 0, 550, 16}, {800, 0, 0, 0}}},
      {"shrink by factor times basis", {}, {Fixed(400, 10), Fixed(400, 10), Fixed(800, 10)},
       {{0, 0, 200, 10}, {200, 0, 200, 10}, {400, 0, 400, 10}}},
      {"shrink weighs the base size inside the padding", {},
       {[](TComputedStyle& s) { s.Width = Px(500); s.Height = Px(10); s.PaddingLeft = s.PaddingRight = Px(100); },
        Fixed(500, 10), Fixed(0, 0)},
       {{0, 0, 500, 10}, {500, 0, 300, 10}, {800, 0, 0, 0}}},
      {"a max size stops one item and the others share again", {},
       {[](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Px(0); s.MaxWidth = Px(100); },
        [](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Px(0); },
        [](TComputedStyle& s) { s.FlexGrow = 2; s.FlexBasis = Px(0); }},
       {{0, 0, 100, 16}, {100, 0, 233.33f, 16}, {333.33f, 0, 466.67f, 16}}},
      {"a min size stops shrinking and the others shrink more", [](TComputedStyle& s) { s.Width = Px(300); },
       {[](TComputedStyle& s) { s.Width = Px(200); s.Height = Px(10); s.MinWidth = Px(150); }, Fixed(200, 10), Fixed(200, 10)},
       {{0, 0, 150, 10}, {150, 0, 75, 10}, {225, 0, 75, 10}}},
      {"an automatic minimum keeps the content, whatever the basis", [](TComputedStyle& s) { s.Width = Px(30); },
       {[](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Px(0); }, [](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Px(0); },
        [](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Px(0); }},
       {{0, 0, 24, 16}, {24, 0, 24, 16}, {48, 0, 0, 16}}},
      {"an automatic minimum is no more than the item's own width", [](TComputedStyle& s) { s.Width = Px(30); },
       {[](TComputedStyle& s) { s.Width = Px(10); }, [](TComputedStyle& s) { s.Width = Px(100); }, Fixed(0, 0)},
       {{0, 0, 10, 16}, {10, 0, 24, 16}, {34, 0, 0, 0}}},
      {"grow factors below one hand out part of the space", {},
       {[](TComputedStyle& s) { s.FlexGrow = 0.25f; s.Width = Px(100); }, [](TComputedStyle& s) { s.FlexGrow = 0.25f; s.Width = Px(100); },
        Fixed(0, 0)},
       {{0, 0, 250, 16}, {250, 0, 250, 16}, {500, 0, 0, 0}}},
      {"justify center", [](TComputedStyle& s) { s.JustifyContent = TAlign::Center; },
       {Fixed(100, 10), Fixed(100, 10), Fixed(100, 10)}, {{250, 0, 100, 10}, {350, 0, 100, 10}, {450, 0, 100, 10}}},
      {"space-between", [](TComputedStyle& s) { s.JustifyContent = TAlign::SpaceBetween; },
       {Fixed(100, 10), Fixed(100, 10), Fixed(100, 10)}, {{0, 0, 100, 10}, {350, 0, 100, 10}, {700, 0, 100, 10}}},
      {"an auto margin takes the free space", {},
       {Fixed(100, 10), [](TComputedStyle& s) { s.Width = Px(100); s.Height = Px(10); s.MarginLeft = TLength::Auto(); },
        Fixed(100, 10)},
       {{0, 0, 100, 10}, {600, 0, 100, 10}, {700, 0, 100, 10}}},
      {"stretch across a definite height, or align", [](TComputedStyle& s) { s.Height = Px(100); },
       {[](TComputedStyle& s) { s.Width = Px(10); },
        [](TComputedStyle& s) { s.Width = Px(10); s.Height = Px(20); s.AlignSelf = TAlign::Center; },
        [](TComputedStyle& s) { s.Width = Px(10); s.Height = Px(20); s.AlignSelf = TAlign::FlexEnd; }},
       {{0, 0, 10, 100}, {10, 40, 10, 20}, {20, 80, 10, 20}}},
      {"wrapping with gaps", [](TComputedStyle& s) {
         // Two items and the gap take 100 + 10 + 100 = 210 of 250, and a third would need 320, so
         // it wraps. The first line is as high as its tallest item, 20, and the row gap of 5 puts
         // the second line at 25.
         s.Width = Px(250); s.FlexWrap = style::TFlexWrap::Wrap; s.ColumnGap = Px(10); s.RowGap = Px(5);
       }, {Fixed(100, 10), Fixed(100, 20), Fixed(100, 10)},
       {{0, 0, 100, 10}, {110, 0, 100, 20}, {0, 25, 100, 10}}},
      {"order", {}, {Fixed(10, 10), [](TComputedStyle& s) { s.Width = Px(20); s.Height = Px(10); s.Order = -1; }, Fixed(30, 10)},
       {{20, 0, 10, 10}, {0, 0, 20, 10}, {30, 0, 30, 10}}},
      {"row-reverse", [](TComputedStyle& s) { s.FlexDirection = style::TFlexDirection::RowReverse; },
       {Fixed(10, 10), Fixed(20, 10), Fixed(30, 10)}, {{790, 0, 10, 10}, {770, 0, 20, 10}, {740, 0, 30, 10}}},
      {"a column of definite height grows its items", [](TComputedStyle& s) {
         // The fixed 50 leaves 150 for the only item that grows. The third has no height and lands
         // at the very end, 200, centred across at (800 - 30) / 2 = 385.
         s.FlexDirection = style::TFlexDirection::Column; s.Height = Px(200);
       }, {[](TComputedStyle& s) { s.Height = Px(50); }, [](TComputedStyle& s) { s.FlexGrow = 1; },
           [](TComputedStyle& s) { s.Width = Px(30); s.AlignSelf = TAlign::Center; }},
       {{0, 0, 800, 50}, {0, 50, 800, 150}, {385, 200, 30, 0}}},
      {"a column's items keep their content height", [](TComputedStyle& s) {
         // A basis of 0 would give the two growing items 10 each, but the automatic minimum holds
         // them at their line of 16. They overflow the 20, and the third item starts at 32.
         s.FlexDirection = style::TFlexDirection::Column; s.Height = Px(20);
       }, {[](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Px(0); }, [](TComputedStyle& s) { s.FlexGrow = 1; s.FlexBasis = Px(0); },
           {}},
       {{0, 0, 800, 16}, {0, 16, 800, 16}, {0, 32, 800, 0}}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& flex = page.Add(*page.Body, L"div", [&](TComputedStyle& s) {
      s.Display = TDisplay::Flex;
      // An empty function must not be called. The display is set first, so the case only adds to a
      // flex container.
      if (c.Container) c.Container(s);
    });
    dom::TElement* items[3];
    // At 8 a character, "one" and "two" are 24 wide and 16 high, which are the content sizes in
    // the expected rectangles. The third item stays empty and has no size unless its style gives
    // one.
    const wchar_t* texts[3] = {L"one", L"two", L""};
    for (int i = 0; i < 3; ++i) {
      items[i] = &page.Add(flex, L"div", c.Items[i]);
      if (*texts[i]) page.Text(*items[i], texts[i]);
    }
    page.Layout();
    // The item's index goes into the message, since one case checks three rectangles.
    for (int i = 0; i < 3; ++i) ExpectRect(page.Box(*items[i]), c.Expected[i], std::string(c.What) + " item " + std::to_string(i));
  }
}

TEST(FlexLayout, AnAutoHeightContainerTakesItsLines) {
  TPage page;
  dom::TElement& flex = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Display = TDisplay::Flex; });
  // The items differ in height so that the container's 50 can only be the taller one's, not the
  // first's or the sum of 80.
  page.Add(flex, L"div", Fixed(10, 30));
  page.Add(flex, L"div", Fixed(10, 50));
  dom::TElement& after = page.Add(*page.Body, L"div", Fixed(10, 10));
  page.Layout();
  ExpectRect(page.Box(flex), {0, 0, 800, 50}, "as tall as its tallest item");
  // The block after the container shows that its auto height also counts in the flow around it.
  EXPECT_FLOAT_EQ(page.Box(after).Y, 50);
}

}  // namespace
}  // namespace layouttest
