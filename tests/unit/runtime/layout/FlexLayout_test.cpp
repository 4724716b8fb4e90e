// Flex containers: grow and shrink from the flex basis, justify-content and auto margins,
// align-items with stretch, wrapping with gaps, columns, order and reversed directions.
#include "LayoutFixture.h"

namespace layouttest {
namespace {

using layout::TRect;
using style::TAlign;

TStyler Fixed(float width, float height) {
  return [=](TComputedStyle& s) { s.Width = Px(width); s.Height = Px(height); };
}

// A flex container styled per case with three items; where the items go.
TEST(FlexLayout, ItemsInTheirLines) {
  struct {
    const char* What;
    TStyler Container;
    TStyler Items[3];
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
         s.Width = Px(250); s.FlexWrap = style::TFlexWrap::Wrap; s.ColumnGap = Px(10); s.RowGap = Px(5);
       }, {Fixed(100, 10), Fixed(100, 20), Fixed(100, 10)},
       {{0, 0, 100, 10}, {110, 0, 100, 20}, {0, 25, 100, 10}}},
      {"order", {}, {Fixed(10, 10), [](TComputedStyle& s) { s.Width = Px(20); s.Height = Px(10); s.Order = -1; }, Fixed(30, 10)},
       {{20, 0, 10, 10}, {0, 0, 20, 10}, {30, 0, 30, 10}}},
      {"row-reverse", [](TComputedStyle& s) { s.FlexDirection = style::TFlexDirection::RowReverse; },
       {Fixed(10, 10), Fixed(20, 10), Fixed(30, 10)}, {{790, 0, 10, 10}, {770, 0, 20, 10}, {740, 0, 30, 10}}},
      {"a column of definite height grows its items", [](TComputedStyle& s) {
         s.FlexDirection = style::TFlexDirection::Column; s.Height = Px(200);
       }, {[](TComputedStyle& s) { s.Height = Px(50); }, [](TComputedStyle& s) { s.FlexGrow = 1; },
           [](TComputedStyle& s) { s.Width = Px(30); s.AlignSelf = TAlign::Center; }},
       {{0, 0, 800, 50}, {0, 50, 800, 150}, {385, 200, 30, 0}}},
  };
  for (const auto& c : cases) {
    TPage page;
    dom::TElement& flex = page.Add(*page.Body, L"div", [&](TComputedStyle& s) {
      s.Display = TDisplay::Flex;
      if (c.Container) c.Container(s);
    });
    dom::TElement* items[3];
    const wchar_t* texts[3] = {L"one", L"two", L""};
    for (int i = 0; i < 3; ++i) {
      items[i] = &page.Add(flex, L"div", c.Items[i]);
      if (*texts[i]) page.Text(*items[i], texts[i]);
    }
    page.Layout();
    for (int i = 0; i < 3; ++i) ExpectRect(page.Box(*items[i]), c.Expected[i], std::string(c.What) + " item " + std::to_string(i));
  }
}

TEST(FlexLayout, AnAutoHeightContainerTakesItsLines) {
  TPage page;
  dom::TElement& flex = page.Add(*page.Body, L"div", [](TComputedStyle& s) { s.Display = TDisplay::Flex; });
  page.Add(flex, L"div", Fixed(10, 30));
  page.Add(flex, L"div", Fixed(10, 50));
  dom::TElement& after = page.Add(*page.Body, L"div", Fixed(10, 10));
  page.Layout();
  ExpectRect(page.Box(flex), {0, 0, 800, 50}, "as tall as its tallest item");
  EXPECT_FLOAT_EQ(page.Box(after).Y, 50);
}

}  // namespace
}  // namespace layouttest
