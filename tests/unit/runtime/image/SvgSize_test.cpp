// The natural size of SVG images, read from the root element's width, height and viewBox.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/image/SvgSize.h"

namespace {

// One root element and what must be read from it; the size fields matter only when IsSvg is true.
struct TCase {
  const char* What;
  std::string File;
  bool IsSvg;
  // Empty means the file states no usable size, which differs from a stated 0: height="0" must
  // come back as 0, while "-3" and "100%" must come back empty.
  std::optional<double> Width, Height;
  // Width divided by height, taken from the viewBox when a dimension is missing: 200 by 100 gives
  // 2. 0 means no ratio is known.
  double Ratio;
};

TEST(SvgSize, TheRootGivesTheSize) {
  const TCase cases[] = {
      {"width and height in pixels", R"(<svg width="16" height="16" viewBox="0 0 32 32" fill="none">)", true, 16, 16, 1},
      {"after a declaration, a comment and a doctype with an internal subset",
       "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- a > b -->\n<!DOCTYPE svg [ <!ENTITY e \"x>\"> ]>\n"
       "<svg xmlns='http://www.w3.org/2000/svg'\n width='40px' height='20'/>",
       true, 40, 20, 2},
      {"absolute units and em of the default font", R"(<svg width="1in" height="2em">)", true, 96, 32, 3},
      {"a viewBox alone: a ratio and no size", R"(<svg viewBox="0,0 200 100">)", true, {}, {}, 2},
      {"one dimension and the viewBox's ratio", R"(<svg width="50" viewBox="0 0 200 100">)", true, 50, {}, 2},
      {"percentages are no size", R"(<svg width="100%" height="50%" viewBox="0 0 30 10">)", true, {}, {}, 3},
      {"nothing at all", R"(<svg><rect/></svg>)", true, {}, {}, 0},
      {"bad values and a flat viewBox", R"(<svg width="-3" height="wide" viewBox="0 0 10 0">)", true, {}, {}, 0},
      {"a zero height gives no ratio", R"(<svg width="10" height="0">)", true, 10, 0, 0},
      {"the name must be svg", R"(<svgfoo width="1" height="1">)", false, {}, {}, 0},
      {"another root element", R"(<html><svg width="1" height="1">)", false, {}, {}, 0},
      {"a comment never closed", "<!-- <svg width=\"1\" height=\"1\">", false, {}, {}, 0},
      {"a start tag cut short", R"(<svg width="16" height=)", false, {}, {}, 0},
      {"an unquoted value", R"(<svg width=16>)", false, {}, {}, 0},
      {"a PNG", "\x89PNG\r\n\x1A\n", false, {}, {}, 0},
  };
  for (const TCase& c : cases) {
    std::optional<image::TSvgSize> size = image::SvgSizeOf(c.File);
    // Fails for a wrongly accepted file as well as a wrongly refused one, and ends the test before
    // a missing size could be dereferenced.
    ASSERT_EQ(size.has_value(), c.IsSvg) << c.What;
    if (!size) continue;
    // Compares the optionals themselves, so an empty one matches only another empty one. A width
    // of 50 with ratio 2 must therefore leave the height empty, not filled in as 25.
    EXPECT_EQ(size->Width, c.Width) << c.What;
    EXPECT_EQ(size->Height, c.Height) << c.What;
    EXPECT_DOUBLE_EQ(size->Ratio, c.Ratio) << c.What;
  }
}

TEST(SvgSize, OnlyTheStartOfAFileIsRead) {
  // The comment is closed and the root is well formed, but the root starts beyond 100 KB, so only
  // its position can explain the refusal.
  std::string late = "<!--" + std::string(100 * 1024, ' ') + "--><svg width=\"1\" height=\"1\">";
  EXPECT_FALSE(image::SvgSizeOf(late)) << "the root must start within the first 64 KB";
}

}  // namespace
