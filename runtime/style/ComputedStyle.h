// The computed style of an element or pseudo-element: every property the engine lays out and
// paints with, as CSS's cascade, inheritance and value computation leave it. Lengths are in
// CSS pixels; a percentage is kept beside the pixels (calc() mixes them) and is resolved by
// layout against the box it refers to. Each field's default is the property's initial value,
// so a default-made style is the root's style before any sheet applies.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dom {
class TElement;
}

namespace style {

// <length-percentage> | auto | none | the intrinsic keywords (min-/max-/fit-content).
struct TLength {
  enum class TKind : unsigned char { Fixed, Auto, None, MinContent, MaxContent, FitContent };
  TKind Kind = TKind::Fixed;
  float Px = 0;
  float Percent = 0;  // of the reference the property names (50 for 50%)

  static TLength Auto() { return {TKind::Auto}; }
  static TLength None() { return {TKind::None}; }
  static TLength Pixels(float px) { return {TKind::Fixed, px, 0}; }
  static TLength Percentage(float percent) { return {TKind::Fixed, 0, percent}; }
  bool IsAuto() const { return Kind == TKind::Auto; }
  bool IsNone() const { return Kind == TKind::None; }
  bool IsFixed() const { return Kind == TKind::Fixed; }
  bool HasPercent() const { return Kind == TKind::Fixed && Percent != 0; }
  float Resolve(float reference) const { return Px + Percent * reference / 100; }
  bool operator==(const TLength&) const = default;
};

struct TColor {
  uint8_t R = 0, G = 0, B = 0, A = 255;
  bool IsTransparent() const { return A == 0; }
  bool operator==(const TColor&) const = default;
};
constexpr TColor kTransparent{0, 0, 0, 0};

enum class TDisplay : unsigned char {
  None, Contents, Block, FlowRoot, Inline, InlineBlock, ListItem,
  Table, InlineTable, TableRowGroup, TableHeaderGroup, TableFooterGroup, TableRow,
  TableColumnGroup, TableColumn, TableCell, TableCaption, Flex, InlineFlex,
};
enum class TPosition : unsigned char { Static, Relative, Absolute, Fixed, Sticky };
enum class TFloat : unsigned char { None, Left, Right };
enum class TClear : unsigned char { None, Left, Right, Both };
enum class TBoxSizing : unsigned char { ContentBox, BorderBox };
enum class TOverflow : unsigned char { Visible, Hidden, Clip, Scroll, Auto };
enum class TVisibility : unsigned char { Visible, Hidden, Collapse };
enum class TBorderStyle : unsigned char { None, Hidden, Dotted, Dashed, Solid, Double, Groove, Ridge, Inset, Outset };

enum class TFontStyle : unsigned char { Normal, Italic, Oblique };
// CenterBlocks: centred text, and block-level children centred too (align=center, <center>).
enum class TTextAlign : unsigned char { Start, End, Left, Right, Center, Justify, CenterBlocks };
enum class TTextTransform : unsigned char { None, Capitalize, Uppercase, Lowercase };
enum TTextDecorationLine : unsigned char { DecorationNone = 0, Underline = 1, Overline = 2, LineThrough = 4 };
enum class TWhiteSpace : unsigned char { Normal, Pre, Nowrap, PreWrap, PreLine, BreakSpaces };
enum class TWordBreak : unsigned char { Normal, BreakAll, KeepAll, BreakWord };
enum class TOverflowWrap : unsigned char { Normal, BreakWord, Anywhere };
enum class TDirection : unsigned char { Ltr, Rtl };

struct TVerticalAlign {
  enum class TKind : unsigned char { Baseline, Sub, Super, TextTop, TextBottom, Middle, Top, Bottom, Length };
  TKind Kind = TKind::Baseline;
  TLength Length;  // Kind Length: raise by this (a percentage is of the line height)
  bool operator==(const TVerticalAlign&) const = default;
};

struct TLineHeight {
  enum class TKind : unsigned char { Normal, Number, Length };
  TKind Kind = TKind::Normal;
  float Value = 0;  // Number: times the font size; Length: pixels (percentages computed)
  bool operator==(const TLineHeight&) const = default;
};

enum class TListStyleType : unsigned char {
  None, Disc, Circle, Square, Decimal, DecimalLeadingZero, LowerAlpha, UpperAlpha,
  LowerRoman, UpperRoman, LowerGreek,
};
enum class TListStylePosition : unsigned char { Outside, Inside };

enum class TBackgroundRepeat : unsigned char { Repeat, RepeatX, RepeatY, NoRepeat, Space, Round };
enum class TBackgroundAttachment : unsigned char { Scroll, Fixed, Local };
enum class TBackgroundBox : unsigned char { BorderBox, PaddingBox, ContentBox };
struct TBackgroundSize {
  enum class TKind : unsigned char { Lengths, Cover, Contain };
  TKind Kind = TKind::Lengths;
  TLength Width = TLength::Auto(), Height = TLength::Auto();
  bool operator==(const TBackgroundSize&) const = default;
};
// One layer of background-image with its position, size and repeat.
struct TBackgroundLayer {
  std::wstring Image;  // the address, resolved against the sheet it came from; "" for none
  TLength X = TLength::Percentage(0), Y = TLength::Percentage(0);
  TBackgroundSize Size;
  TBackgroundRepeat Repeat = TBackgroundRepeat::Repeat;
  TBackgroundAttachment Attachment = TBackgroundAttachment::Scroll;
  TBackgroundBox Origin = TBackgroundBox::PaddingBox;
  TBackgroundBox Clip = TBackgroundBox::BorderBox;
  bool operator==(const TBackgroundLayer&) const = default;
};

// One shadow of box-shadow: offsets, blur radius and spread in pixels, currentColor resolved.
struct TBoxShadow {
  float X = 0, Y = 0, Blur = 0, Spread = 0;
  TColor Color;
  bool Inset = false;
  bool operator==(const TBoxShadow&) const = default;
};

struct TBorderSide {
  float Width = 0;  // computed: 0 when the style is none or hidden
  TBorderStyle Style = TBorderStyle::None;
  TColor Color;     // currentColor resolved
  bool operator==(const TBorderSide&) const = default;
};

// One item of the content property of ::before / ::after / ::marker.
struct TContentItem {
  enum class TKind : unsigned char { String, Attr, Counter, Counters, OpenQuote, CloseQuote, Image };
  TKind Kind = TKind::String;
  std::wstring Text;       // String: the text; Attr: the attribute name; Counter(s): the name; Image: the address
  std::wstring Separator;  // Counters
  TListStyleType Style = TListStyleType::Decimal;
  bool operator==(const TContentItem&) const = default;
};

struct TCounterChange {
  std::wstring Name;
  int Value = 0;
  bool operator==(const TCounterChange&) const = default;
};

enum class TFlexDirection : unsigned char { Row, RowReverse, Column, ColumnReverse };
enum class TFlexWrap : unsigned char { Nowrap, Wrap, WrapReverse };
enum class TAlign : unsigned char {  // justify-content, align-items/-self/-content
  Auto, Normal, Stretch, FlexStart, FlexEnd, Start, End, Center, Baseline,
  SpaceBetween, SpaceAround, SpaceEvenly,
};

enum class TTableLayout : unsigned char { Auto, Fixed };
enum class TCaptionSide : unsigned char { Top, Bottom };
enum class TCursor : unsigned char { Auto, Default, Pointer, Text, Move, NotAllowed, Help, Wait, Crosshair, Progress };

struct TComputedStyle {
  // Box
  TDisplay Display = TDisplay::Inline;
  TPosition Position = TPosition::Static;
  TFloat Float = TFloat::None;
  TClear Clear = TClear::None;
  TLength Top = TLength::Auto(), Right = TLength::Auto(), Bottom = TLength::Auto(), Left = TLength::Auto();
  std::optional<int> ZIndex;  // none: auto
  TLength Width = TLength::Auto(), Height = TLength::Auto();
  TLength MinWidth = TLength::Auto(), MinHeight = TLength::Auto();
  TLength MaxWidth = TLength::None(), MaxHeight = TLength::None();
  TLength MarginTop, MarginRight, MarginBottom, MarginLeft;
  // The user agent's top and bottom margins that quirks mode drops at the edges of the body and
  // of table cells (given in -quirk-em).
  bool MarginTopQuirky = false, MarginBottomQuirky = false;
  TLength PaddingTop, PaddingRight, PaddingBottom, PaddingLeft;
  TBorderSide BorderTop, BorderRight, BorderBottom, BorderLeft;
  TLength RadiusTopLeft, RadiusTopRight, RadiusBottomRight, RadiusBottomLeft;
  TBoxSizing BoxSizing = TBoxSizing::ContentBox;
  TOverflow OverflowX = TOverflow::Visible, OverflowY = TOverflow::Visible;
  TVisibility Visibility = TVisibility::Visible;
  float Opacity = 1;
  TBorderSide Outline;  // outline-style auto computes to solid
  float OutlineOffset = 0;
  std::vector<TBoxShadow> BoxShadows;  // the first is painted on top
  TCursor Cursor = TCursor::Auto;

  // Colours and backgrounds
  TColor Color;  // initial: canvastext, black
  TColor BackgroundColor = kTransparent;
  std::vector<TBackgroundLayer> Background;  // the first layer is painted on top

  // Fonts and text
  std::vector<std::wstring> FontFamily;  // as listed, generic names lower case ("serif", "monospace")
  float FontSize = 16;
  // How the size was given, for the size a change to or from monospace gives it: a keyword
  // (1 for xx-small to 8 for xxx-large, 0 for none) or, here or above, an absolute length.
  unsigned char FontSizeKeyword = 4;
  bool FontSizeAbsolute = false;
  int FontWeight = 400;
  TFontStyle FontStyle = TFontStyle::Normal;
  bool SmallCaps = false;
  TLineHeight LineHeight;
  TTextAlign TextAlign = TTextAlign::Start;
  TLength TextIndent;
  unsigned char TextDecoration = DecorationNone;  // TTextDecorationLine bits, this box's own
  TColor TextDecorationColor;                     // currentColor resolved
  TTextTransform TextTransform = TTextTransform::None;
  float LetterSpacing = 0, WordSpacing = 0;
  TWhiteSpace WhiteSpace = TWhiteSpace::Normal;
  TWordBreak WordBreak = TWordBreak::Normal;
  TOverflowWrap OverflowWrap = TOverflowWrap::Normal;
  TVerticalAlign VerticalAlign;
  TDirection Direction = TDirection::Ltr;

  // Lists and generated content
  TListStyleType ListStyleType = TListStyleType::Disc;
  TListStylePosition ListStylePosition = TListStylePosition::Outside;
  std::wstring ListStyleImage;  // the address, "" for none
  std::vector<TContentItem> Content;  // empty: normal / none (no box for ::before/::after)
  std::vector<TCounterChange> CounterReset, CounterIncrement, CounterSet;

  // Tables
  bool BorderCollapse = false;
  float BorderSpacingX = 0, BorderSpacingY = 0;
  TTableLayout TableLayout = TTableLayout::Auto;
  TCaptionSide CaptionSide = TCaptionSide::Top;
  bool EmptyCellsHidden = false;

  // Flex
  TFlexDirection FlexDirection = TFlexDirection::Row;
  TFlexWrap FlexWrap = TFlexWrap::Nowrap;
  TAlign JustifyContent = TAlign::Normal, AlignItems = TAlign::Normal, AlignSelf = TAlign::Auto,
         AlignContent = TAlign::Normal;
  float FlexGrow = 0, FlexShrink = 1;
  TLength FlexBasis = TLength::Auto();  // Kind MaxContent stands for the content keyword
  int Order = 0;
  TLength RowGap = TLength::Auto(), ColumnGap = TLength::Auto();  // auto: normal

  // The page's zoom, device pixels per CSS pixel, the same for every element: lengths above
  // are zoomed already; layout zooms what it sizes in CSS pixels itself (default sizes,
  // frameset tracks, size attributes).
  float Zoom = 1;

  bool operator==(const TComputedStyle&) const = default;
};

enum class TPseudo : unsigned char { None, Before, After, Marker };

// What the stages after style ask of it. The style of an element is computed for the whole
// document before layout asks; a pseudo-element that generates no box (content none, or an
// element with display none) answers null.
// An element's style with its ::before, ::after and ::marker styles, as StyleOf answers each.
struct TElementStyles {
  const TComputedStyle *Style = nullptr, *Before = nullptr, *After = nullptr, *Marker = nullptr;
};

class TStyleSource {
public:
  virtual ~TStyleSource() = default;
  virtual const TComputedStyle* StyleOf(const dom::TElement& element, TPseudo pseudo = TPseudo::None) const = 0;
  // All four at once, as the box tree asks for them; a source that keeps them together answers
  // with one look-up.
  virtual TElementStyles StylesOf(const dom::TElement& element) const {
    return {StyleOf(element), StyleOf(element, TPseudo::Before), StyleOf(element, TPseudo::After),
            StyleOf(element, TPseudo::Marker)};
  }
};

}  // namespace style
