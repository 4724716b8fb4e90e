// Media queries against two viewports: a landscape desktop window and a narrow portrait one
// on a high-resolution screen.
#include <gtest/gtest.h>

#include "runtime/css/MediaQuery.h"
#include "runtime/css/Parser.h"

namespace {

// The two widths lie on either side of 600px, the limit used by many queries below, so those tell
// the viewports apart. The third and fourth numbers are the same in both, which is why
// (min-device-width: 1280px) holds for the two of them.
const css::TMediaEnvironment kDesktop{1024, 768, 1280, 1024, 1};
const css::TMediaEnvironment kNarrow{500, 800, 1280, 1024, 2};

// Runs the text through the whole chain: component values, then a query list, then the evaluation.
// A mistake at any stage shows up as a wrong answer here.
bool Matches(const wchar_t* text, const css::TMediaEnvironment& environment) {
  return css::Evaluate(css::ParseMediaQueryList(css::ParseComponentValues(text)), environment);
}

// An unknown feature is neither true nor false: "not (unknown-feature)" fails, yet
// "(unknown-feature) or (min-width: 0)" holds because the other side decides it. Mixing "and" with
// "or" at one level makes the query bad, so it fails on both viewports even where its parts hold.
TEST(CssMediaQuery, Evaluation) {
  // Several cases sit exactly on a limit to pin down that min- and max- include it: 64em is 64 *
  // 16 = 1024px, the desktop width; 31.25rem is 31.25 * 16 = 500px, the narrow width; and 1024 /
  // 768 is exactly 4/3.
  struct {
    const wchar_t* Query;
    bool Desktop, Narrow;
  } cases[] = {
      {L"", true, true},
      {L"all", true, true},
      {L"SCREEN", true, true},
      {L"print", false, false},
      {L"tv", false, false},
      {L"only screen", true, true},
      {L"not screen", false, false},
      {L"not print", true, true},
      {L"only", false, false},
      {L"not", false, false},
      {L"screen and", false, false},
      {L"screen and (min-width: 600px)", true, false},
      {L"screen and (min-width:600px)and (max-width: 2000px)", true, false},
      {L"(max-width: 600px)", false, true},
      {L"(min-width: 1024px)", true, false},
      {L"(min-width: 1025px)", false, false},
      {L"(width: 1024px)", true, false},
      {L"(min-width: 64em)", true, false},  // 16px an em
      {L"(max-width: 31.25rem)", false, true},
      {L"(max-width: 100vw)", true, true},
      {L"(min-width: 0)", true, true},
      {L"(min-width: 600)", false, false},  // a length needs its unit
      {L"(orientation: landscape)", true, false},
      {L"(orientation: portrait)", false, true},
      {L"(orientation)", true, true},
      {L"(min-orientation: portrait)", false, false},
      {L"(min-height: 700px) and (max-height: 790px)", true, false},
      {L"(width >= 600px)", true, false},
      {L"(600px <= width)", true, false},
      {L"(width < 600px)", false, true},
      {L"(width = 1024px)", true, false},
      {L"(400px < width < 600px)", false, true},
      {L"(600px > width > 400px)", false, true},
      {L"(400px < width > 600px)", false, false},
      {L"(width > = 600px)", false, false},
      {L"screen, print", true, true},
      {L"print, (max-width: 600px)", false, true},
      {L"bogus!, screen", true, true},  // a bad query is "not all" and the others stay
      {L"screen,", true, true},
      {L"(min-width: 600px) or (orientation: portrait)", true, true},
      {L"screen and (min-width: 600px) or (orientation: portrait)", false, false},
      {L"(min-width: 600px) and (color) or (grid)", false, false},
      {L"not (min-width: 600px)", false, true},
      {L"((min-width: 600px))", true, false},
      {L"((min-width: 600px) and (not (orientation: portrait)))", true, false},
      {L"not (unknown-feature)", false, false},
      {L"(unknown-feature) or (min-width: 0)", true, true},
      {L"(unknown: 1) and (min-width: 0)", false, false},
      {L"not screen and (unknown: 1)", false, false},
      {L"func(x) or (color)", true, true},
      {L"(min-resolution: 2dppx)", false, true},
      {L"(resolution: 96dpi)", true, false},
      {L"(max-resolution: 1x)", true, false},
      {L"(-webkit-min-device-pixel-ratio: 1.5)", false, true},
      {L"(min-aspect-ratio: 4/3)", true, false},
      {L"(max-aspect-ratio: 1 / 1)", false, true},
      {L"(min-aspect-ratio: 4/0)", false, false},
      {L"(max-device-width: 480px)", false, false},
      {L"(min-device-width: 1280px)", true, true},
      {L"(color) and (min-color: 8)", true, true},
      {L"(monochrome), (grid)", false, false},
      {L"(hover: hover) and (pointer: fine)", true, true},
      {L"(prefers-color-scheme: dark), (prefers-reduced-motion: reduce), (prefers-reduced-motion)", false, false},
      {L"(prefers-color-scheme: light)", true, true},
  };
  for (const auto& c : cases) {
    // EXPECT lets the table run on after a mismatch, and the query is printed because the line
    // number is the same for all cases.
    EXPECT_EQ(Matches(c.Query, kDesktop), c.Desktop) << c.Query;
    EXPECT_EQ(Matches(c.Query, kNarrow), c.Narrow) << c.Query;
  }
}

TEST(CssMediaQuery, QueriesOfMediaAndImportRules) {
  css::TStyleSheet sheet = css::ParseStyleSheet(
      L"@import url(wide.css) (min-width: 600px); @import 'all.css'; @media (max-width: 600px) { a{b:c} }");
  // Must stop the test on a mismatch, since the lines below index the rules.
  ASSERT_EQ(sheet.Rules.size(), 3u);
  EXPECT_TRUE(css::Evaluate(css::MediaQueriesOf(sheet.Rules[0]), kDesktop));
  EXPECT_FALSE(css::Evaluate(css::MediaQueriesOf(sheet.Rules[0]), kNarrow));
  // An import without conditions gives an empty list, and an empty list evaluates to true, as the
  // first case of the table above shows.
  EXPECT_TRUE(css::MediaQueriesOf(sheet.Rules[1]).empty());
  EXPECT_FALSE(css::Evaluate(css::MediaQueriesOf(sheet.Rules[2]), kDesktop));
  EXPECT_TRUE(css::Evaluate(css::MediaQueriesOf(sheet.Rules[2]), kNarrow));

  // The layer and supports parts stand before the media query and must not become part of it: the
  // first import still answers by the 600px limit, and a bare "layer" leaves an empty list instead
  // of being taken for a media type.
  sheet = css::ParseStyleSheet(L"@import 'l.css' layer(base) supports(display: grid) (min-width: 600px); @import 'm.css' layer;");
  ASSERT_EQ(sheet.Rules.size(), 2u);
  EXPECT_TRUE(css::Evaluate(css::MediaQueriesOf(sheet.Rules[0]), kDesktop));
  EXPECT_FALSE(css::Evaluate(css::MediaQueriesOf(sheet.Rules[0]), kNarrow));
  EXPECT_TRUE(css::MediaQueriesOf(sheet.Rules[1]).empty());
}

}  // namespace
