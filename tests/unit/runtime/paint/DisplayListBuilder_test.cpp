// The display list of small pages taken through parse, style and layout: the paint order of
// stacking contexts, floats and inline content, decorations carried to the text they decorate,
// clips for overflow, opacity groups, the canvas background, visibility, images and their alt
// boxes; and a few pixels of painted pages where the order shows.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "PaintPage.h"
#include "runtime/image/GdiObject.h"
#include "runtime/paint/Painter.h"
#include "runtime/paint/ScrollBars.h"
#include "runtime/paint/TextAdvances.h"

namespace {

// An index of -1, which the tests take for "not found", fails the expectation and then makes at()
// throw, since it turns into a huge size_t. An item of another type makes std::get throw. Either
// way the test ends there instead of reading a wrong item. The reference points into the page's
// list, so it must not be used after that list is replaced.
template <typename TItem>
const TItem& ItemAt(const TPaintPage& page, int index) {
  EXPECT_GE(index, 0);
  return std::get<TItem>(page.List.Items.at(static_cast<size_t>(index)));
}

// The separator follows the last word too, so a string compared with the result has to end in " |
// ".
std::string Joined(const std::vector<std::string>& words) {
  std::string all;
  for (const std::string& w : words) all += w + " | ";
  return all;
}

// Selected characters: the highlight behind them, their part of the run in the highlight's
// text colour, the rest of the run as it was; a run selected whole is drawn once.
TEST(DisplayListBuilder, SelectedTextIsHighlighted) {
  // The page is built once to get a laid-out tree, because the selection points at text fragments
  // inside that tree. The list is then built a second time from the same tree, now with the
  // selection passed in.
  TPaintPage page(L"<p id=a>partly</p><p id=b>whole</p>", L"p { color: #000000 }");
  page.Build();
  const layout::TTextFragment& partly = page.Box(L"#a").Lines.at(0).Texts.at(0);
  const layout::TTextFragment& whole = page.Box(L"#b").Lines.at(0).Texts.at(0);
  // The selected part starts 10 px into the fragment, is 12 px wide and as high as the line. That
  // leaves unselected text on both sides, so the run has to be drawn in three parts.
  const layout::TRect middle{partly.X + 10, page.Box(L"#a").Lines[0].Rect.Y, 12, page.Box(L"#a").Lines[0].Rect.Height};
  const layout::TRect all{whole.X, page.Box(L"#b").Lines[0].Rect.Y, whole.Width, page.Box(L"#b").Lines[0].Rect.Height};
  const paint::TSelectionPaint selection{{{&partly, middle}, {&whole, all}}, {0x33, 0x99, 0xff}, {0xff, 0xff, 0xff}};
  page.List = paint::BuildDisplayList(page.Tree, page.Measure, page.Images, &selection);
  const std::vector<std::string> words = page.Words();
  const int first = page.Find("fill #3399ff");
  ASSERT_GE(first, 0) << Joined(words);
  // Ten words cover the partly selected run: the highlight at first, then three groups of clip,
  // text and /clip. The texts therefore stand at first + 2, + 5 and + 8, and their clips at first
  // + 1, + 4 and + 7. The whole text is drawn each time and the clip picks the part that shows.
  const std::vector<std::string> partial(words.begin() + first, words.begin() + first + 10);
  EXPECT_EQ(Joined(partial), "fill #3399ff | clip | text:partly | /clip | clip | text:partly | /clip | clip | text:partly | /clip | ");
  EXPECT_EQ(ItemAt<paint::TTextItem>(page, first + 2).Color, (style::TColor{0, 0, 0})) << "before the selection";
  EXPECT_EQ(ItemAt<paint::TTextItem>(page, first + 5).Color, (style::TColor{0xff, 0xff, 0xff})) << "the selected part";
  EXPECT_EQ(ItemAt<paint::TTextItem>(page, first + 8).Color, (style::TColor{0, 0, 0})) << "after it";
  EXPECT_FLOAT_EQ(ItemAt<paint::TPushClipItem>(page, first + 4).Rect.X, middle.X);
  EXPECT_FLOAT_EQ(ItemAt<paint::TPushClipItem>(page, first + 4).Rect.Width, middle.Width);
  // The third clip begins exactly where the highlight ends, 22 px into the fragment, so no strip
  // of text is lost or drawn in both colours.
  EXPECT_FLOAT_EQ(ItemAt<paint::TPushClipItem>(page, first + 7).Rect.X, middle.Right());
  // The run selected whole needs no clips: its highlight is followed at once by a single text item
  // in the highlight's text colour.
  EXPECT_EQ(words.at(static_cast<size_t>(first) + 10), "fill #3399ff");
  EXPECT_EQ(words.at(static_cast<size_t>(first) + 11), "text:whole");
  EXPECT_EQ(ItemAt<paint::TTextItem>(page, first + 11).Color, (style::TColor{0xff, 0xff, 0xff}));
}

// Each box has a background colour of its own, so a fill word identifies one box. The source order
// differs from the paint order on purpose in places: #high comes before #low in the markup, yet
// has to be painted after it.
TEST(DisplayListBuilder, PaintsInStackingOrder) {
  TPaintPage page(LR"(<body><div id=context>
      <div id=negative>negative</div>
      <div id=block>in flow</div>
      <div id=float></div>
      <div id=auto>auto</div>
      <div id=high></div>
      <div id=low></div>
    </div>)",
                  LR"(body { margin: 0 }
      #context { position: relative; z-index: 0; background: #000001 }
      #negative { position: absolute; z-index: -1; background: #000002 }
      #block { background: #000003 }
      #float { float: left; width: 10px; height: 10px; background: #000004 }
      #auto { position: relative; background: #000005 }
      #high { position: absolute; z-index: 2; width: 5px; height: 5px; background: #000006 }
      #low { position: absolute; z-index: 1; width: 5px; height: 5px; background: #000007 })");
  page.Build();
  const std::vector<std::string> expected = {
      "fill #000001",   // the context's root
      "fill #000002",   // negative z-index: over the root's background, under its blocks
      "text:negative",
      "fill #000003",   // in-flow blocks
      "fill #000004",   // floats over blocks
      "text:in flow",   // inline content over floats
      "fill #000005",   // positioned, z-index auto, over inline content
      "text:auto",
      "fill #000007",   // then positive z-index, lowest first
      "fill #000006",
  };
  // Starting at -1 makes a missing first word fail as well, since -1 is not greater than -1. Later
  // words must come strictly after the one before them.
  int last = -1;
  for (const std::string& word : expected) {
    const int at = page.Find(word);
    EXPECT_GT(at, last) << word << " in " << Joined(page.Words());
    last = at;
  }
}

// box-shadow as written, parsed: outer shadows under the background, inset ones over it and
// under the border, the first of a list on top; currentColor where no colour is given.
TEST(DisplayListBuilder, ShadowsPaintAroundTheBackground) {
  TPaintPage page(LR"(<div id=a></div><div id=b></div><div id=c></div>)",
                  LR"(div { width: 20px; height: 20px; border: 1px solid; background: #000001; color: #000002 }
      #a { box-shadow: 3px 4px 5px 6px #ff0000, inset 0 0 2px, 1px 1px blue }
      #b { box-shadow: inset 1px 1px 1px 1px 1px red }
      #c { box-shadow: none })");
  page.Build();
  std::vector<std::string> words = page.Words();
  // These point into the page's list and hold only until it is built again. They are gathered in
  // paint order, which is what the indexes below rely on.
  std::vector<const paint::TShadowItem*> shadows;
  for (const paint::TDisplayItem& item : page.List.Items)
    if (const auto* shadow = std::get_if<paint::TShadowItem>(&item)) shadows.push_back(shadow);
  // An assertion rather than an expectation, because the lines after it index three elements.
  ASSERT_EQ(shadows.size(), 3u) << "b's five lengths are not a shadow; c has none: " << Joined(words);
  // Outer shadows are painted from the end of the list to its start, so that the first one written
  // ends up on top: the blue one, third in the list, comes first here. Its blur and spread were
  // left out and count as 0.
  EXPECT_EQ(shadows[0]->Shadow, (style::TBoxShadow{1, 1, 0, 0, {0, 0, 255}, false})) << "the last listed first";
  EXPECT_EQ(shadows[1]->Shadow, (style::TBoxShadow{3, 4, 5, 6, {255, 0, 0}, false}));
  // The inset shadow comes last although it is second in the list, because it is painted after the
  // background and the outer ones before it. It names no colour, so it takes the element's own
  // #000002.
  EXPECT_EQ(shadows[2]->Shadow, (style::TBoxShadow{0, 0, 2, 0, {0, 0, 2}, true})) << "currentColor";
  const int background = page.Find("fill #000001");
  EXPECT_LT(page.Find("shadow"), background);
  EXPECT_GT(page.Find("inset shadow"), background);
  EXPECT_LT(page.Find("inset shadow"), page.Find("border"));
}

TEST(DisplayListBuilder, FloatsAndInlineBlocksPaintWhole) {
  // A float's own text comes before the blocks after it take their turn for inline content,
  // and a positioned box inside a float is painted with the positioned boxes of its context.
  TPaintPage page(LR"(<body><div id=float>floated<span id=inner>inner</span></div>
      <div id=after>after</div><span id=ib>block inside</span><span>tail</span>)",
                  LR"(#float { float: left; background: #000001 } #after { background: #000002 }
      #inner { position: relative } #ib { display: inline-block; background: #000003 })");
  page.Build();
  // The float comes first in the markup, yet the background of the block after it is painted
  // earlier: block backgrounds of the whole context go before its floats.
  EXPECT_LT(page.Find("fill #000002"), page.Find("fill #000001")) << "block backgrounds before floats";
  EXPECT_LT(page.Find("fill #000001"), page.Find("text:floated"));
  EXPECT_LT(page.Find("text:floated"), page.Find("text:after"));
  // The inner span is relatively positioned, so it leaves the float's own painting and waits for
  // the context's positioned boxes, after even the last inline text.
  EXPECT_GT(page.Find("text:inner"), page.Find("text:tail"));
  // Adjacent indexes show that the inline-block is painted as a unit: nothing comes between its
  // background and its text.
  EXPECT_EQ(page.Find("fill #000003") + 1, page.Find("text:block inside")) << "an inline-block's content at its place";
  EXPECT_LT(page.Find("text:block inside"), page.Find("text:tail"));
}

TEST(DisplayListBuilder, DecorationsReachTheTextTheyDecorate) {
  TPaintPage page(LR"(<body><p id=p>plain <b>bold <s>struck</s></b> <span class=ib>atomic</span>
      <span class=float>floated</span></p><div class=over><p>nested block</p></div><ul><li>item</li></ul>)",
                  LR"(#p { text-decoration: underline; color: rgb(255, 0, 0) }
      s { color: rgb(0, 0, 255) } .ib { display: inline-block } .float { float: right }
      .over { text-decoration: overline; color: rgb(0, 128, 0) } li { text-decoration: underline })");
  page.Build();
  struct {
    const char* Text;
    // Decorations are listed from the outermost box inwards. "struck" first has the paragraph's
    // red underline, then the blue line-through of its own element, and each keeps the colour of
    // the box that set it.
    std::vector<paint::TTextDecoration> Expected;
  } cases[] = {
      {"text:plain", {{style::Underline, {255, 0, 0}}}},
      {"text:bold", {{style::Underline, {255, 0, 0}}}},
      {"text:struck", {{style::Underline, {255, 0, 0}}, {style::LineThrough, {0, 0, 255}}}},
      {"text:atomic", {}},   // not into atomic inlines
      {"text:floated", {}},  // nor into floats
      {"text:nested block", {{style::Overline, {0, 128, 0}}}},  // through blocks, in the decorating box's colour
      {"text:item", {{style::Underline, {0, 0, 0}}}},
  };
  for (const auto& c : cases) {
    const paint::TTextItem& text = ItemAt<paint::TTextItem>(page, page.Find(c.Text));
    // The sizes must match before the loop indexes both vectors, and an expected empty vector
    // checks that no decoration was passed on.
    ASSERT_EQ(text.Decorations.size(), c.Expected.size()) << c.Text;
    for (size_t i = 0; i < c.Expected.size(); ++i) {
      EXPECT_EQ(text.Decorations[i].Lines, c.Expected[i].Lines) << c.Text;
      EXPECT_EQ(text.Decorations[i].Color, c.Expected[i].Color) << c.Text;
    }
  }
  // The list marker is not decorated with its item.
  for (const paint::TDisplayItem& item : page.List.Items) {
    const auto* text = std::get_if<paint::TTextItem>(&item);
    // The marker is text of its own in the list, recognised here by its bullet character. The
    // item's own text does get the underline, as the last case above expects.
    if (text && text->Text.find(L'\u2022') != std::wstring::npos) {
      EXPECT_TRUE(text->Decorations.empty());
    }
  }
}

TEST(DisplayListBuilder, TextGetsTheAdvancesLayoutPlacedItBy) {
  TPaintPage page(LR"(<body><p id=spaced>a b c</p><p>plain text</p>)",
                  L"#spaced { letter-spacing: 3px; word-spacing: 10px; font: 16px 'Liberation Sans' }");
  page.Build();
  const paint::TTextItem& spaced = ItemAt<paint::TTextItem>(page, page.Find("text:a b c"));
  ASSERT_EQ(spaced.Advances.size(), spaced.Text.size());
  // Letter-spacing is added after each of the 5 characters and word-spacing at each of the 2
  // spaces, so the run is 15 + 20 = 35 px wider than its plain measure.
  const float expected = page.Measure.Advance(spaced.Font, L"a b c") + 5 * 3 + 2 * 10;
  // The advances are whole pixels, yet their sum has to stay within half a pixel of the measured
  // width. Rounding each glyph on its own could drift further than that over a long run, and the
  // text would no longer fit the place layout gave it.
  EXPECT_NEAR(std::accumulate(spaced.Advances.begin(), spaced.Advances.end(), 0), expected, 0.5);
  EXPECT_GE(spaced.Advances[1], 10 + 3) << "the space carries word- and letter-spacing";
  // Plain text gets its advances where it is painted: there too the glyphs stand where layout
  // measured them, kerning included, not at the font's hinted advances.
  const paint::TTextItem& plain = ItemAt<paint::TTextItem>(page, page.Find("text:plain"));
  EXPECT_TRUE(plain.Advances.empty());
  // An empty vector in the item means that no spacing was applied, so the advances are worked out
  // from the same measurer that layout used. There is one for each character of the text.
  const std::vector<int> painted = paint::TextAdvances(page.Measure, plain.Font, plain.Text);
  ASSERT_EQ(painted.size(), plain.Text.size());
  EXPECT_NEAR(std::accumulate(painted.begin(), painted.end(), 0), page.Measure.Advance(plain.Font, plain.Text), 0.5);
}

TEST(DisplayListBuilder, OverflowClipsWhatItsContainingBlocksHold) {
  TPaintPage page(LR"(<body><div id=box>inside<div id=rel>relative</div><div id=abs>escapes</div></div>
      <div id=after>after</div>)",
                  LR"(body { margin: 0 }
      #box { overflow: hidden; width: 100px; height: 40px; border: 5px solid; border-radius: 15px; margin: 10px }
      #rel { position: relative } #abs { position: absolute; top: 300px })");
  page.Build();
  const int clip = page.Find("clip"), inside = page.Find("text:inside"), rel = page.Find("text:relative");
  const int close = page.Find("/clip");
  ASSERT_GE(clip, 0) << Joined(page.Words());
  const paint::TPushClipItem& push = ItemAt<paint::TPushClipItem>(page, clip);
  // The margin of 10 and the border of 5 put the padding box at 15 on both axes. The inner radius
  // is the outer one less the border: 15 - 5 = 10.
  EXPECT_FLOAT_EQ(push.Rect.X, 15);  // the padding box
  EXPECT_FLOAT_EQ(push.Rect.Y, 15);
  EXPECT_FLOAT_EQ(push.Rect.Width, 100);
  EXPECT_FLOAT_EQ(push.Rect.Height, 40);
  EXPECT_FLOAT_EQ(push.Radii.TopLeft.X, 10) << "the inner radius";
  EXPECT_LT(clip, inside);
  EXPECT_LT(inside, close);
  std::vector<std::string> words = page.Words();
  // Counts the clips opened and not yet closed before an index. Being later in the list than some
  // clip is not enough, since that clip may already have ended.
  auto clipped = [&](int at) {
    int depth = 0;
    for (int i = 0; i < at; ++i) depth += words[i] == "clip" ? 1 : words[i] == "/clip" ? -1 : 0;
    return depth > 0;
  };
  EXPECT_TRUE(clipped(rel)) << "a relative box is in the flow it is clipped with";
  // #box is not positioned, so it is not the containing block of #abs, and its overflow does not
  // clip that box although the markup nests it inside.
  EXPECT_FALSE(clipped(page.Find("text:escapes"))) << "its containing block is outside the box";
  EXPECT_FALSE(clipped(page.Find("text:after")));
  EXPECT_LT(page.Find("border"), clip) << "the box's own border is not clipped";
}

TEST(DisplayListBuilder, ScrolledContentMovesUnderItsClip) {
  TPaintPage page(LR"(<body><div id=pane><p>first</p><p style="height: 300px">tall</p></div>)",
                  L"#pane { overflow: auto; height: 100px }");
  page.Build();
  // The value is copied out, because the list it comes from is replaced by the second build.
  const float before = ItemAt<paint::TTextItem>(page, page.Find("text:first")).Baseline;
  // The content is more than 300 px high in a pane of 100, so a scroll of 30 lies within the range
  // and is not cut short. The list has to be built again for the new offset to show in it.
  page.Tree.ScrollTo(page.Box(L"#pane"), 0, 30);
  page.Build();
  const int first = page.Find("text:first");
  EXPECT_FLOAT_EQ(ItemAt<paint::TTextItem>(page, first).Baseline, before - 30);
  EXPECT_LT(page.Find("clip"), first);
}

TEST(DisplayListBuilder, OpacityGroupsTheWholeStackingContext) {
  TPaintPage page(LR"(<body><div id=faded>in<div id=up>positioned inside</div></div><p>out</p>)",
                  L"#faded { opacity: 0.5; background: #000001; height: 50px } #up { position: relative; z-index: 5 }");
  page.Build();
  const int open = page.Find("opacity"), close = page.Find("/opacity");
  ASSERT_GE(open, 0);
  const paint::TPushOpacityItem& group = ItemAt<paint::TPushOpacityItem>(page, open);
  EXPECT_FLOAT_EQ(group.Opacity, 0.5f);
  const layout::TRect faded = page.Box(L"#faded").Frame;
  // The bounds have to cover at least the whole box, for the group is composited as one picture
  // and whatever lies outside them could be lost.
  EXPECT_LE(group.Bounds.X, faded.X);
  EXPECT_GE(group.Bounds.Bottom(), faded.Bottom());
  EXPECT_LT(open, page.Find("fill #000001"));
  // Opacity below 1 makes #faded a stacking context, so the z-index of 5 only orders #up within it
  // and cannot lift it out of the group.
  EXPECT_LT(page.Find("text:positioned inside"), close) << "its positive z-index child is in the group";
  EXPECT_LT(page.Find("text:out"), open) << "in-flow content comes before the z-index 0 layer";

  // An inline box's group holds its text, which lies on its container's lines.
  TPaintPage inline_(L"<body><p>before <span style='opacity: 0.5'>faded text</span></p>");
  inline_.Build();
  const paint::TPushOpacityItem& span = ItemAt<paint::TPushOpacityItem>(inline_, inline_.Find("opacity"));
  const paint::TTextItem& text = ItemAt<paint::TTextItem>(inline_, inline_.Find("text:faded"));
  // The group's bounds must reach at least 5 px left of the text, 20 px above its baseline and 3
  // px below it. An inline box has no block of its own to take them from, so they have to be
  // derived from its text.
  EXPECT_LE(span.Bounds.X, text.X - 5) << "room for overhanging glyphs";
  EXPECT_GE(span.Bounds.Right(), text.X + 60);
  EXPECT_LE(span.Bounds.Y, text.Baseline - 20);
  EXPECT_GE(span.Bounds.Bottom(), text.Baseline + 3);
}

TEST(DisplayListBuilder, GroupsAndClipsNest) {
  // Clips that end inside opacity groups, boxes that escape their clips from inside a group, a
  // fixed box in a scroller in a group: every open item is closed, innermost first.
  TPaintPage page(LR"(<body><div class=scroll><div class=faded><div class=scroll>a<div class=abs>b</div>
      <div class=fixed>c<div class=scroll>d<span class=faded>e</span></div></div></div>f</div>
      <div class=rel>g<div class=scroll>h<div class=abs>i</div></div></div></div>)",
                  LR"(.scroll { overflow: hidden; height: 30px; border-radius: 4px } .faded { opacity: 0.5 }
      .abs { position: absolute; z-index: 1 } .fixed { position: fixed; top: 0 }
      .rel { position: relative; z-index: -1 })");
  page.Build();
  // A stack of the items still open, one letter each: c for clip, o for opacity, f for fixed.
  // After "clip" and "opacity" it holds "co"; "/opacity" has to match the o at its end and leaves
  // "c". This works because the three words start with different letters.
  std::string open;
  for (const std::string& word : page.Words()) {
    if (word == "clip" || word == "opacity" || word == "fixed") open += word[0];
    if (word[0] != '/') continue;
    // This has to stop the test, because back() and pop_back() on an empty string are undefined.
    ASSERT_FALSE(open.empty()) << Joined(page.Words());
    EXPECT_EQ(open.back(), word[1]) << Joined(page.Words());
    open.pop_back();
  }
  EXPECT_TRUE(open.empty());
  // Balanced nesting alone would also hold for a list that dropped boxes, so each text must still
  // be there.
  for (const char* text : {"text:a", "text:b", "text:c", "text:d", "text:e", "text:f", "text:g", "text:h", "text:i"})
    EXPECT_GE(page.Find(text), 0) << text;
}

TEST(DisplayListBuilder, CanvasTakesTheRootsOrTheBodysBackground) {
  // A null Canvas means that nothing but the white fill lies beneath the page. A null AtBody means
  // that the body's background is not painted at its own box, either because the canvas took it
  // over or because there is none.
  struct {
    const wchar_t* Css;
    const char* Canvas;
    const char* AtBody;  // painted at the body's own box, or null
  } cases[] = {
      {L"body { background: #00ff00 }", "fill #00ff00", nullptr},
      {L"html { background: #0000ff } body { background: #00ff00 }", "fill #0000ff", "fill #00ff00"},
      {L"html, body { background: transparent }", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    TPaintPage page(L"<body><p>text</p>", c.Css, 400, 300);
    page.Build();
    // The white fill is the first item whatever the style sheet says, so a canvas colour, where
    // there is one, is the second.
    const paint::TFillItem& white = ItemAt<paint::TFillItem>(page, 0);
    EXPECT_EQ(white.Color, (style::TColor{255, 255, 255})) << "the canvas is white beneath";
    EXPECT_GE(white.Rect.Width, 400);
    EXPECT_GE(white.Rect.Height, 300);
    if (c.Canvas) {
      const paint::TFillItem& canvas = ItemAt<paint::TFillItem>(page, 1);
      EXPECT_EQ(page.Words()[1], c.Canvas) << c.Css;
      EXPECT_FLOAT_EQ(canvas.Rect.X, 0);
      EXPECT_GE(canvas.Rect.Height, 300) << "the whole viewport, not the body's box";
    }
    const int body = c.AtBody ? page.Find(c.AtBody) : -1;
    if (c.AtBody) {
      ASSERT_GT(body, 1) << c.Css;
      // 8 px is the default body margin, which this style sheet leaves alone. It tells the body's
      // box from the canvas, which starts at 0.
      EXPECT_FLOAT_EQ(ItemAt<paint::TFillItem>(page, body).Rect.X, 8) << "the body's own box";
    }
    // The white fill and the text are there in every case, plus one item for each background
    // expected: 3, 4 and 2 items in the three rows. A body background painted both on the canvas
    // and at the body would give one too many.
    EXPECT_EQ(page.List.Items.size(), (c.Canvas ? 2u : 1u) + (c.AtBody ? 1u : 0u) + 1u) << Joined(page.Words());
  }
}

TEST(DisplayListBuilder, HiddenBoxesShowOnlyTheirVisibleDescendants) {
  TPaintPage page(LR"(<body><div id=hidden>hidden <span id=shown>shown</span><div id=inner>inner</div></div>)",
                  LR"(#hidden { visibility: hidden; background: #ff0000; border: 2px solid; outline: 1px solid }
      #shown { visibility: visible } #inner { background: #000001 })");
  page.Build();
  EXPECT_EQ(page.Find("fill #ff0000"), -1);
  EXPECT_EQ(page.Find("border"), -1);
  EXPECT_EQ(page.Find("text:hidden"), -1);
  EXPECT_EQ(page.Find("fill #000001"), -1) << "visibility is inherited";
  // The span sets visibility back to visible, so its text is painted although the box around it
  // shows neither background, border nor text.
  EXPECT_GE(page.Find("text:shown"), 0);
}

TEST(DisplayListBuilder, ImagesMarkersAndAltBoxes) {
  TPaintPage page(LR"(<body><img id=ready src="a.png"><img id=failed src="missing.png" alt="Missing picture" width=120 height=40>
      <img id=pending src="later.png" width=20 height=20><img id=decor src="gone.png" alt="" width=20 height=20>
      <ul><li>item</li></ul><div id=bg>x</div>)",
                  LR"(li { list-style-image: url(dot.png) }
      #bg { background: url(tile.png) no-repeat, url(under.png); height: 20px })");
  // The img elements are looked up by their src as written, the images named in the style sheet by
  // their resolved address. later.png is neither added nor failed, which leaves it pending.
  page.Images.Add(L"a.png", 30, 20, 0xFF00FF00);
  page.Images.Add(L"http://help.test/dot.png", 6, 6, 0xFF0000FF);
  page.Images.Add(L"http://help.test/tile.png", 4, 4, 0xFF0000FF);
  page.Images.Add(L"http://help.test/under.png", 4, 4, 0xFF00FF00);
  page.Images.Fail(L"missing.png");
  page.Images.Fail(L"gone.png");
  page.Build();
  const std::vector<std::string> words = page.Words();
  const int ready = page.Find("image");
  ASSERT_GE(ready, 0) << Joined(words);
  const paint::TImageItem& image = ItemAt<paint::TImageItem>(page, ready);
  const layout::TRect box = page.Box(L"#ready").ContentBox();
  EXPECT_FLOAT_EQ(image.Box.X, box.X);
  EXPECT_FLOAT_EQ(image.Box.Width, 30);
  EXPECT_FLOAT_EQ(image.Box.Height, 20);

  // The failed image: a thin border around its box, and its alt text clipped to it.
  const int alt = page.Find("text:Missing picture");
  // At least 3, so that the two items before the text, its clip and its border, can be indexed.
  ASSERT_GE(alt, 3) << Joined(words);
  EXPECT_EQ(words[alt - 2], "border");
  EXPECT_EQ(words[alt - 1], "clip");
  EXPECT_EQ(words[alt + 1], "/clip");
  const paint::TBorderItem& frame = ItemAt<paint::TBorderItem>(page, alt - 2);
  EXPECT_FLOAT_EQ(frame.Box.Width, 120);
  EXPECT_FLOAT_EQ(frame.Top.Width, 1);
  // One border for three images that have no picture: only the failed one with a non-empty alt
  // text gets a frame.
  EXPECT_EQ(std::count(words.begin(), words.end(), "border"), 1) << "nothing for the pending image nor for alt=\"\"";

  EXPECT_EQ(std::count(words.begin(), words.end(), "image"), 2) << "the image and the marker's image";
  // The search starts after the first image, so it finds the marker's one, which has to stand
  // directly before the text of its list item.
  EXPECT_EQ(page.Find("text:item") - 1, static_cast<int>(std::find(words.begin() + ready + 1, words.end(), "image") - words.begin()));

  const int under = page.Find("background image");
  ASSERT_GE(under, 0);
  EXPECT_EQ(ItemAt<paint::TBackgroundImageItem>(page, under).Layer.Image, L"http://help.test/under.png")
      << "the last layer is painted first";
  // The layers are painted from the last to the first, so tile.png, listed first, comes directly
  // after under.png and lies over it.
  EXPECT_EQ(ItemAt<paint::TBackgroundImageItem>(page, under + 1).Layer.Image, L"http://help.test/tile.png");
}

TEST(DisplayListBuilder, FixedBoxesAreFixedToTheViewport) {
  TPaintPage page(LR"(<body><div id=pane><div id=fixed>fixed</div>pane</div><div style="height: 2000px"></div>)",
                  L"#pane { overflow: hidden; height: 50px } #fixed { position: fixed; top: 0; right: 0 }");
  page.Build();
  const int open = page.Find("fixed"), text = page.Find("text:fixed");
  ASSERT_GE(open, 0);
  EXPECT_LT(open, text);
  EXPECT_LT(text, page.Find("/fixed"));
  int depth = 0;
  // Adds 1 for each clip opened before the text and takes 1 off for each one closed. The pane
  // clips its own content, so a fixed box painted together with that content would show a depth of
  // 1.
  for (int i = 0; i < text; ++i) depth += page.Words()[i] == "clip" ? 1 : page.Words()[i] == "/clip" ? -1 : 0;
  EXPECT_EQ(depth, 0) << "no clip of the scroll container it sits in";
}

TEST(DisplayListBuilder, ScrollContainersShowTheirBars) {
  TPaintPage page(LR"(<body><div id=pane><p id=tall>content</p></div><div id=fits>short</div>
      <div id=always>s</div><div id=hidden><p id=tall>hidden</p></div>)",
                  LR"(body { margin: 0 } #tall { height: 400px; margin: 0 }
      #pane, #hidden { overflow: auto; width: 200px; height: 100px; border: 2px solid }
      #hidden { overflow: hidden } #fits { overflow: auto; height: 100px }
      #always { overflow: scroll; width: 100px; height: 50px })");
  page.Build();
  layout::TBox& pane = page.Box(L"#pane");
  std::vector<paint::TScrollBar> bars = paint::ScrollBarsOf(pane);
  ASSERT_EQ(bars.size(), 1u);
  EXPECT_TRUE(bars[0].Vertical);
  // The pane starts at 0, so its content begins after the 2 px border, and the bar takes the
  // right-hand end of the 200 px inside it.
  EXPECT_FLOAT_EQ(bars[0].Track.X, 2 + 200 - layout::kScrollbarWidth);
  EXPECT_FLOAT_EQ(bars[0].Track.Height, 100);
  EXPECT_FLOAT_EQ(bars[0].Thumb.Y, 2) << "at the top before scrolling";
  // 100 px of 400 are in view, a quarter, so the thumb is a quarter of the 100 px track: 25 px.
  EXPECT_NEAR(bars[0].Thumb.Height, 100 * 100 / 400.f, 0.5) << "as long as the part in view";
  // Far more than the 400 - 100 = 300 px there are to scroll. The offset has to be limited to
  // that, or the thumb would leave its track. The bars are worked out afresh afterwards, as the
  // earlier vector still describes the old offset.
  page.Tree.ScrollTo(pane, 0, 1000);
  bars = paint::ScrollBarsOf(pane);
  EXPECT_FLOAT_EQ(bars[0].Thumb.Bottom(), bars[0].Track.Bottom()) << "at the bottom at the end";

  EXPECT_TRUE(paint::ScrollBarsOf(page.Box(L"#fits")).empty()) << "auto, and the content fits";
  // Its content overflows just as the pane's does, but overflow: hidden shows no bars.
  EXPECT_TRUE(paint::ScrollBarsOf(page.Box(L"#hidden")).empty());
  bars = paint::ScrollBarsOf(page.Box(L"#always"));
  ASSERT_EQ(bars.size(), 2u) << "scroll: both, always";
  EXPECT_EQ(bars[0].Thumb.Height, 0) << "nothing to scroll: no thumb";

  // In the list: over the content, outside the container's own clip.
  page.Build();
  const std::vector<std::string> words = page.Words();
  const int track = page.Find("fill #f1f1f1");
  ASSERT_GT(track, page.Find("text:content"));
  // The clip has to be closed before the track is drawn. The thumb then follows directly, so that
  // it lies over the track.
  EXPECT_EQ(words[track - 1], "/clip");
  EXPECT_EQ(words[track + 1], "fill #c1c1c1");
}

TEST(DisplayListBuilder, HiddenEmptyCellsShowNothing) {
  TPaintPage page(LR"(<body><table><tr><td id=empty> </td><td id=full>x</td></tr></table>)",
                  L"table { empty-cells: hide } #empty { background: #000001 } #full { background: #000002 }");
  page.Build();
  // A cell that holds nothing but white space counts as empty, so its background is left out.
  EXPECT_EQ(page.Find("fill #000001"), -1);
  EXPECT_GE(page.Find("fill #000002"), 0);
}

// A white bitmap the list is painted into; Pixel gives 0xRRGGBB.
class TBitmap {
public:
  // Nothing is filled here: the white comes from the canvas fill at the head of the list that is
  // painted.
  TBitmap(int width, int height) : FWidth(width), FDC(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows run from the top down, so that row 0 of the memory is the
    // top of the page, as Pixel assumes.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    // The pixel memory belongs to the bitmap, so FBits is valid only as long as FBitmap is.
    FBitmap.reset(CreateDIBSection(FDC.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    FBits = static_cast<uint32_t*>(bits);
    FOld = SelectObject(FDC.get(), FBitmap.get());
  }
  // The old bitmap is selected back before the members are destroyed, because GDI does not delete
  // a bitmap that is still selected into a device context.
  ~TBitmap() { SelectObject(FDC.get(), FOld); }
  void Paint(TPaintPage& page, POINT scroll = {}) {
    // The page is built anew on each call, so one page can be painted into several bitmaps at
    // different scroll offsets. The painted area is always 300 px high, which is the height the
    // bitmaps below are given.
    paint::PaintDisplayList(page.Build(), page.Fonts, {FDC.get(), {0, 0, FWidth, 300}, scroll, {FWidth, 300}});
  }
  uint32_t Pixel(int x, int y) const {
    // GDI may hold drawing calls back in a batch, and reading the memory directly does not flush
    // them. The top byte of a pixel carries no colour and is masked off. The coordinates are not
    // checked, so they must lie within the bitmap.
    GdiFlush();
    return FBits[y * FWidth + x] & 0xFFFFFF;
  }

private:
  int FWidth;
  image::TMemoryDC FDC;
  image::TGdiObject<HBITMAP> FBitmap;
  uint32_t* FBits = nullptr;
  HGDIOBJ FOld = nullptr;
};

TEST(DisplayListBuilder, PaintedPagesShowTheOrder) {
  TPaintPage page(LR"(<body><div id=top><div id=float></div><div id=over></div></div>
      <div id=context><div id=under></div><div id=block></div></div>
      <div id=clipper><div id=wide></div></div><div id=fixed></div><div style="height: 1000px"></div>)",
                  LR"(body { margin: 0 } div { height: 20px }
      #float { float: left; width: 40px; background: rgb(0, 255, 0) }
      #over { position: absolute; left: 20px; top: 0; width: 40px; background: rgb(255, 0, 0) }
      #top { height: 30px } #context { position: relative; z-index: 0 }
      #under { position: absolute; z-index: -1; width: 40px; background: rgb(255, 0, 0) }
      #block { width: 40px; background: rgb(0, 0, 255) }
      #clipper { overflow: hidden; width: 30px; border-radius: 10px }
      #wide { width: 60px; background: rgb(0, 0, 255) }
      #fixed { position: fixed; left: 100px; top: 0; width: 20px; background: rgb(255, 0, 255) })",
                  400, 300);
  TBitmap bitmap(400, 300);
  bitmap.Paint(page);
  // #top takes the rows 0 to 30, #context 30 to 50 and #clipper 50 to 70. The float covers x 0 to
  // 40 and the positioned box 20 to 60, so x = 10 shows the float alone and x = 30 the overlap.
  EXPECT_EQ(bitmap.Pixel(10, 10), 0x00FF00u) << "the float";
  EXPECT_EQ(bitmap.Pixel(30, 10), 0xFF0000u) << "the positioned box over the float";
  EXPECT_EQ(bitmap.Pixel(10, 40), 0x0000FFu) << "the block over its context's negative z-index child";
  EXPECT_EQ(bitmap.Pixel(15, 60), 0x0000FFu) << "inside the clip";
  // #wide reaches to x = 60 but its clipper only to 30, so a blue pixel here would mean that the
  // clip was not applied.
  EXPECT_EQ(bitmap.Pixel(45, 60), 0xFFFFFFu) << "outside the clip";
  // The corner's circle has its centre at (10, 60) and a radius of 10. This pixel is about 12 px
  // away from it, so it lies outside the curve though inside the rectangle.
  EXPECT_EQ(bitmap.Pixel(1, 51), 0xFFFFFFu) << "the rounded corner";
  EXPECT_EQ(bitmap.Pixel(110, 10), 0xFF00FFu);

  // Collapsed borders: one line of the wider border between two cells, not one from each.
  TPaintPage table(LR"(<body><table><tr><td id=a></td><td id=b></td></tr></table>)",
                   LR"(body { margin: 0 } table { border-collapse: collapse }
      td { border: 1px solid rgb(0, 0, 0); width: 30px; height: 20px } #b { border-left: 3px solid rgb(0, 0, 0) })",
                   400, 300);
  TBitmap cells(400, 300);
  cells.Paint(table);
  const layout::TRect a = table.Box(L"#a").Frame;
  // The row runs through the middle of the cell, away from its top and bottom borders, and the
  // edge is the one the two cells share.
  const int row = static_cast<int>(a.Y + a.Height / 2), edge = static_cast<int>(std::lround(a.Right()));
  int dark = 0;
  for (int x = edge - 6; x < edge + 6; ++x) dark += cells.Pixel(x, row) == 0;
  // The 12 pixels around the shared edge hold only the 3 px border. Drawing both cells' borders
  // side by side would give 1 + 3 = 4 dark pixels.
  EXPECT_EQ(dark, 3) << "the wider border, once";
  EXPECT_EQ(cells.Pixel(0, row), 0u) << "the outer border";

  TBitmap scrolled(400, 300);
  scrolled.Paint(page, {0, 200});
  EXPECT_EQ(scrolled.Pixel(110, 10), 0xFF00FFu) << "the fixed box stays where it is in the viewport";
  // This pixel now shows the page at y = 210, below the coloured boxes, which end at 70. Only the
  // tall block without a background is there, so the white canvas shows through.
  EXPECT_EQ(scrolled.Pixel(10, 10), 0xFFFFFFu) << "the rest scrolled away";
}

}  // namespace
