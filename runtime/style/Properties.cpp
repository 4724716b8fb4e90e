/*
 * Turns CSS declarations into fields of a computed style. A table built on first use pairs each
 * property name with a parser and, for longhands, a copier that serves the CSS-wide keywords;
 * shorthands list their longhands instead. PropertyId finds the entry for a name, and
 * ApplyProperty either copies from the parent or the initial style or runs the parser, which
 * writes to the TStyleBuilder only once the whole value has proved valid. Background lists and
 * currentColor marks gather in the builder, so FinishStyle has to run after the last declaration.
 * Early properties, color and the font ones, must come before the others, which read them.
 */
#include "runtime/style/Properties.h"

#include <windows.h>
#include <shlwapi.h>
#include <wininet.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "runtime/style/Color.h"

namespace style {

using css::TComponentValue;
using TTokenKind = css::TToken::TKind;
using S = TComputedStyle;

namespace {

// Where a CSS-wide keyword takes a longhand's value from.
struct TSource {
  // For inherit this is the parent's style, for initial the default one. The references need to
  // last only for the one Copy call they are made for.
  const TComputedStyle& Style;
  const TBackgroundLists& Backgrounds;
  bool ColorsAreCurrent;  // initial: the currentColor defaults stay currentColor
};

using TParse = std::function<bool(TValueReader&, TStyleBuilder&)>;
using TCopy = std::function<void(TStyleBuilder&, const TSource&)>;

// One row of the property table. A longhand has a Copy and no Longhands, a shorthand the reverse,
// and a non-null Copy is how the rest of the file tells them apart.
struct TProperty {
  // A view, not a copy: the text has to live as long as the table, so names are literals or
  // strings of static storage.
  std::wstring_view Name;
  // Marks what the cascade has to apply first: font sizes and faces settle what em, ex and ch are
  // worth, and box-shadow reads the finished color.
  bool Early = false;
  // Decides whether unset means inherit or initial. ApplyKeyword looks at the flag of each
  // longhand, so a shorthand's own flag does not matter there.
  bool Inherited = false;
  TParse Parse;
  TCopy Copy;                              // longhands
  std::vector<std::wstring_view> Longhands;  // shorthands
};

// Clearing the bit matters as much as setting it. After "border-color: currentColor" a later
// "border-color: red" has to remove the mark, or FinishStyle would replace the red with the text
// colour.
void SetCurrentColor(TStyleBuilder& b, unsigned field, bool current) {
  b.CurrentColor = current ? (b.CurrentColor | field) : (b.CurrentColor & ~field);
}

// --- value readers shared by several properties --------------------------------------------

const TKeywords<TBorderStyle> kBorderStyles = {
    {L"none", TBorderStyle::None},     {L"hidden", TBorderStyle::Hidden}, {L"dotted", TBorderStyle::Dotted},
    {L"dashed", TBorderStyle::Dashed}, {L"solid", TBorderStyle::Solid},   {L"double", TBorderStyle::Double},
    {L"groove", TBorderStyle::Groove}, {L"ridge", TBorderStyle::Ridge},   {L"inset", TBorderStyle::Inset},
    {L"outset", TBorderStyle::Outset},
};

// In unzoomed pixels. This is what medium means, and the width a border shorthand sets when it
// names none.
constexpr float kMediumBorder = 3;

// A zoomed page's borders are whole device pixels, a thin one never thinner than one, as
// browsers draw them; at 100 % they stay as written.
float ZoomedBorder(float width, const TUnits& units) {
  // At a zoom of 1.5 a medium border is 4.5 and becomes 4; at 0.5 a thin one is 0.5 and is held at
  // 1. A width of 0 stays 0, so that zooming does not bring up a border where none was asked for.
  return units.Zoom == 1 || width <= 0 ? width : std::max(1.f, std::floor(width));
}

// The keywords are unzoomed pixels and are multiplied by the zoom here, whereas ReadPixels gets
// the zoom through the units. Both then pass through ZoomedBorder, so "thin" and "1px" end up
// alike.
std::optional<float> ReadBorderWidth(TValueReader& r, const TUnits& units) {
  static const TKeywords<float> keywords = {{L"thin", 1.f}, {L"medium", kMediumBorder}, {L"thick", 5.f}};
  std::optional<float> width = ReadKeyword(r, keywords);
  if (width) *width *= units.Zoom;
  else width = ReadPixels(r, units, false);
  if (width) *width = ZoomedBorder(*width, units);
  return width;
}

std::optional<std::wstring> ReadUrl(TValueReader& r, std::wstring_view base) {
  const TComponentValue* value = r.Peek();
  if (!value) return std::nullopt;
  std::wstring address;
  // The tokenizer gives two shapes for an address: unquoted url(a.png) is a single Url token,
  // while url("a.png") is a function holding a string. The function form is accepted only with
  // exactly one string inside.
  if (value->Kind == TComponentValue::TKind::Token && value->Token.Kind == TTokenKind::Url) {
    address = value->Token.Text;
  } else if (IsFunction(*value, L"url")) {
    TValueReader inner(value->Children);
    const TComponentValue* text = inner.Take();
    if (!text || text->Token.Kind != TTokenKind::String || !inner.AtEnd()) return std::nullopt;
    address = text->Token.Text;
  } else {
    return std::nullopt;
  }
  // The component is taken only after it has been accepted. On failure the reader stands where it
  // was, so callers can try another kind of value.
  r.Take();
  return ResolveUrl(base, address);
}

// Like ReadIdent below, it looks before it takes: a component of another kind stays in the reader
// for the next attempt.
std::optional<std::wstring> ReadString(TValueReader& r) {
  const TComponentValue* value = r.Peek();
  if (!value || value->Kind != TComponentValue::TKind::Token || value->Token.Kind != TTokenKind::String)
    return std::nullopt;
  r.Take();
  return value->Token.Text;
}

std::optional<std::wstring> ReadIdent(TValueReader& r) {
  const TComponentValue* value = r.Peek();
  if (!value || value->Kind != TComponentValue::TKind::Token || value->Token.Kind != TTokenKind::Ident)
    return std::nullopt;
  r.Take();
  return value->Token.Text;
}

// One to four values for the four sides, top, right, bottom, left, as margin and padding give them.
template <typename T, typename Read>
std::optional<std::array<T, 4>> ReadSides(TValueReader& r, Read read) {
  // Reads up to four values and demands the end after them, so a fifth value makes the whole
  // shorthand invalid.
  std::vector<T> values;
  while (values.size() < 4) {
    std::optional<T> value = read(r);
    if (!value) break;
    values.push_back(*value);
  }
  if (values.empty() || !r.AtEnd()) return std::nullopt;
  // Missing sides copy the opposite one, or the top: "1px 2px" gives 1, 2, 1, 2 and "1px 2px 3px"
  // gives 1, 2, 3, 2. The order is top, right, bottom, left, the one the write callbacks index by.
  T top = values[0], right = values.size() > 1 ? values[1] : top, bottom = values.size() > 2 ? values[2] : top;
  T left = values.size() > 3 ? values[3] : right;
  return std::array<T, 4>{top, right, bottom, left};
}

// Pointers to members in the order top, right, bottom, left. kSideColors and the sideNames in
// MakeProperties follow the same order, and loops index all three together.
TBorderSide S::*const kSides[4] = {&S::BorderTop, &S::BorderRight, &S::BorderBottom, &S::BorderLeft};
const unsigned kSideColors[4] = {ColorBorderTop, ColorBorderRight, ColorBorderBottom, ColorBorderLeft};

// width || style || color, as border, its sides and outline take them.
struct TBorderParts {
  // These defaults are what a shorthand resets the unnamed parts to: "border: solid" gives a
  // medium line in the text colour.
  float Width = kMediumBorder;
  TBorderStyle Style = TBorderStyle::None;
  TColorValue Color{{}, true};
};
std::optional<TBorderParts> ReadBorderParts(TValueReader& r, const TUnits& units) {
  TBorderParts parts;
  // The default width needs the same zoom treatment as a written one, since it may stand as the
  // final value.
  parts.Width = ZoomedBorder(parts.Width * units.Zoom, units);
  bool width = false, style = false, color = false;
  // The parts may come in whatever order, each at most once. Every round takes one part that is
  // still missing; a component that fits none of them, such as the second word of "solid solid",
  // makes the value invalid.
  while (!r.AtEnd()) {
    if (!width) {
      if (auto value = ReadBorderWidth(r, units)) {
        parts.Width = *value, width = true;
        continue;
      }
    }
    if (!style) {
      if (auto value = ReadKeyword(r, kBorderStyles)) {
        parts.Style = *value, style = true;
        continue;
      }
      if (r.TakeIdent(L"auto")) {  // outline-style auto
        parts.Style = TBorderStyle::Solid, style = true;
        continue;
      }
    }
    if (!color) {
      if (auto value = ReadColor(r)) {
        parts.Color = *value, color = true;
        continue;
      }
    }
    return std::nullopt;
  }
  // An empty value sets nothing and is refused instead of resetting the border.
  if (!width && !style && !color) return std::nullopt;
  return parts;
}

// Accepts every identifier, as unknown names become Decimal. Callers that mix it with other
// keywords have to try those first; ParseListStyle reads none and the position before calling it.
std::optional<TListStyleType> ReadListStyleType(TValueReader& r) {
  static const TKeywords<TListStyleType> keywords = {
      {L"none", TListStyleType::None},
      {L"disc", TListStyleType::Disc},
      {L"circle", TListStyleType::Circle},
      {L"square", TListStyleType::Square},
      {L"decimal", TListStyleType::Decimal},
      {L"decimal-leading-zero", TListStyleType::DecimalLeadingZero},
      {L"lower-alpha", TListStyleType::LowerAlpha},
      {L"lower-latin", TListStyleType::LowerAlpha},
      {L"upper-alpha", TListStyleType::UpperAlpha},
      {L"upper-latin", TListStyleType::UpperAlpha},
      {L"lower-roman", TListStyleType::LowerRoman},
      {L"upper-roman", TListStyleType::UpperRoman},
      {L"lower-greek", TListStyleType::LowerGreek},
  };
  if (auto type = ReadKeyword(r, keywords)) return type;
  // Other counter styles (armenian, cjk-decimal, ...) fall back to decimal, as an undefined
  // counter style does.
  if (ReadIdent(r)) return TListStyleType::Decimal;
  return std::nullopt;
}

std::optional<std::vector<std::wstring>> ReadFontFamily(TValueReader& r) {
  static const std::wstring_view generics[] = {L"serif", L"sans-serif", L"monospace", L"cursive", L"fantasy",
                                               L"system-ui", L"ui-monospace", L"ui-sans-serif", L"ui-serif"};
  std::vector<std::wstring> families;
  // A list of names split by commas. The continue after a quoted name jumps to the loop's
  // condition, so the comma is still checked. A trailing comma starts another round that finds no
  // name and fails.
  do {
    if (auto text = ReadString(r)) {
      families.push_back(*text);
      continue;
    }
    // Unquoted words are joined with single spaces, so Times New Roman without quotes is one
    // family.
    std::wstring name;
    while (auto word = ReadIdent(r)) name += (name.empty() ? L"" : L" ") + *word;
    if (name.empty()) return std::nullopt;
    // Generic names are brought to lower case, so that later code can compare them exactly, as
    // ScaleMonospaceSize does with monospace. Quoted names are kept as written.
    for (std::wstring_view generic : generics)
      if (EqualsIgnoringCase(name, generic)) name = generic;
    families.push_back(name);
  } while (r.TakeDelim(L','));
  if (!r.AtEnd()) return std::nullopt;
  return families;
}

// The absolute sizes in the whole pixels browsers use on a medium of 16px, and of 13px for
// monospace (CSS Fonts' scaling factors would give 14.2px for small where browsers draw 13px).
float KeywordFontSize(unsigned char keyword, bool monospace) {
  // The first row is for ordinary faces, the second for monospace. Keywords run from 1, xx-small,
  // to 8, xxx-large, so medium is 4 and gives 16 or 13; the clamp keeps a stray number inside the
  // table.
  static const float sizes[2][8] = {{9, 10, 13, 16, 18, 24, 32, 48}, {9, 10, 12, 13, 16, 20, 26, 39}};
  return sizes[monospace][std::clamp<int>(keyword, 1, 8) - 1];
}

struct TFontSize {
  // The size with zoom already applied, in pixels.
  float Px = 16;
  // The number of the size keyword, or 0 if the size came about in another way. ScaleMonospaceSize
  // uses it to look the size up again for another kind of face.
  unsigned char Keyword = 0;
  // Set for a size fixed by the author, which must not shrink or grow when the family switches to
  // or from monospace.
  bool Absolute = false;
};

// units: the parent's font size; absolute: whether the parent's was an absolute length.
std::optional<TFontSize> ReadFontSize(TValueReader& r, const TUnits& units, bool absolute) {
  static const TKeywords<unsigned char> keywords = {
      {L"xx-small", 1}, {L"x-small", 2}, {L"small", 3},    {L"medium", 4},
      {L"large", 5},    {L"x-large", 6}, {L"xx-large", 7}, {L"xxx-large", 8},
  };
  // The ordinary row is used even if the family is monospace, because the family may not be known
  // yet; ScaleMonospaceSize corrects the size afterwards from the keyword kept here.
  if (auto keyword = ReadKeyword(r, keywords)) return TFontSize{KeywordFontSize(*keyword, false) * units.Zoom, *keyword};
  // larger and smaller step by a factor of 1.2 from the parent's size: 20px becomes 24px. The
  // keyword is lost, while the parent's absolute mark carries over.
  if (r.TakeIdent(L"larger")) return TFontSize{std::min(units.FontSize * 1.2f, kMaxPixels), 0, absolute};
  if (r.TakeIdent(L"smaller")) return TFontSize{units.FontSize / 1.2f, 0, absolute};
  // Percentages and font-relative units keep the parent's kind.
  const TComponentValue* first = r.Peek();
  // Looks at the unit before ReadLength takes the component, since the returned length no longer
  // tells how it was written. An em size under a parent of 12px is as fixed as the parent, while
  // 12px itself is absolute from the start.
  bool relative = first && first->Kind == TComponentValue::TKind::Token &&
                  (first->Token.Kind == TTokenKind::Percentage ||
                   (first->Token.Kind == TTokenKind::Dimension &&
                    (EqualsIgnoringCase(first->Token.Text, L"em") || EqualsIgnoringCase(first->Token.Text, L"ex") ||
                     EqualsIgnoringCase(first->Token.Text, L"ch") || EqualsIgnoringCase(first->Token.Text, L"rem"))));
  std::optional<TLength> length = ReadLength(r, units, AllowPercent);
  if (!length) return std::nullopt;
  // Percentages resolve against units.FontSize, the parent's size here: 150% of 20px is 30px. The
  // limit keeps nested relative sizes from growing without bound.
  return TFontSize{std::min(length->Resolve(units.FontSize), kMaxPixels), 0, relative ? absolute : true};
}

// The three fields describe one size and have to change together; a leftover keyword would make
// ScaleMonospaceSize restore an old size.
void SetFontSize(TStyleBuilder& b, const TFontSize& size) {
  b.Style.FontSize = size.Px;
  b.Style.FontSizeKeyword = size.Keyword;
  b.Style.FontSizeAbsolute = size.Absolute;
}

// parent is the weight the relative words start from. bolder turns 400 into 700 and 600 into 900,
// lighter turns 700 into 400 and 400 into 100, and neither moves past the end of the scale.
std::optional<int> ReadFontWeight(TValueReader& r, int parent) {
  if (r.TakeIdent(L"normal")) return 400;
  if (r.TakeIdent(L"bold")) return 700;
  // CSS Fonts' table of relative weights.
  if (r.TakeIdent(L"bolder")) return parent < 350 ? 400 : parent < 550 ? 700 : std::max(parent, 900);
  if (r.TakeIdent(L"lighter")) return parent < 100 ? parent : parent < 550 ? 100 : parent < 750 ? 400 : 700;
  // A number outside 1 to 1000 goes back to the reader, because in the font shorthand it can be
  // something else: the 0 in "font: 0 Arial" is the size.
  size_t start = r.Position();
  std::optional<float> number = ReadNumber(r, false);
  if (!number || *number < 1 || *number > 1000) {
    r.Rewind(start);
    return std::nullopt;
  }
  return static_cast<int>(*number);
}

std::optional<TLineHeight> ReadLineHeight(TValueReader& r, const TUnits& units, float fontSize) {
  if (r.TakeIdent(L"normal")) return TLineHeight{};
  // A plain number is tried before a length and kept as a factor, so children inherit the factor
  // and apply it to their own font size. Lengths and percentages become pixels at once.
  if (auto number = ReadNumber(r, false)) return TLineHeight{TLineHeight::TKind::Number, *number};
  // The caller names the font size, as in the font shorthand the new size is not in the units yet.
  // With a size of 20px, both 1.5em and 150% give 30px.
  TUnits own = units;
  own.FontSize = fontSize;
  std::optional<TLength> length = ReadLength(r, own, AllowPercent);
  if (!length) return std::nullopt;
  return TLineHeight{TLineHeight::TKind::Length, std::min(length->Resolve(fontSize), kMaxPixels)};
}

const TKeywords<TFontStyle> kFontStyles = {
    {L"normal", TFontStyle::Normal}, {L"italic", TFontStyle::Italic}, {L"oblique", TFontStyle::Oblique}};

std::optional<unsigned char> ReadDecorationLine(TValueReader& r) {
  if (r.TakeIdent(L"none")) return DecorationNone;
  static const TKeywords<unsigned char> keywords = {
      {L"underline", Underline}, {L"overline", Overline}, {L"line-through", LineThrough}, {L"blink", 0}};
  // Several words combine by their bits, so "underline overline" gives both. blink adds no bit but
  // still makes the value valid, and without a single word the result stays empty.
  std::optional<unsigned char> lines;
  while (auto line = ReadKeyword(r, keywords)) lines = static_cast<unsigned char>(lines.value_or(0) | *line);
  return lines;
}

// One map for all the alignment properties. Left-to-right text is assumed, which makes left and
// self-start the same as start, and right and self-end the same as end.
const TKeywords<TAlign> kAlignments = {
    {L"auto", TAlign::Auto},
    {L"normal", TAlign::Normal},
    {L"stretch", TAlign::Stretch},
    {L"flex-start", TAlign::FlexStart},
    {L"flex-end", TAlign::FlexEnd},
    {L"start", TAlign::Start},
    {L"self-start", TAlign::Start},
    {L"left", TAlign::Start},
    {L"end", TAlign::End},
    {L"self-end", TAlign::End},
    {L"right", TAlign::End},
    {L"center", TAlign::Center},
    {L"baseline", TAlign::Baseline},
    {L"space-between", TAlign::SpaceBetween},
    {L"space-around", TAlign::SpaceAround},
    {L"space-evenly", TAlign::SpaceEvenly},
};
std::optional<TAlign> ReadAlignment(TValueReader& r) {
  static const TKeywords<bool> prefixes = {{L"safe", true}, {L"unsafe", true}, {L"first", true}, {L"last", true}};
  // The prefix is read and dropped: "last baseline" is treated as baseline and "safe center" as
  // center.
  ReadKeyword(r, prefixes);
  return ReadKeyword(r, kAlignments);
}

std::optional<TLength> ReadGap(TValueReader& r, const TUnits& units) {
  // normal is stored as Auto, so it stays distinct from a written gap of 0.
  if (r.TakeIdent(L"normal")) return TLength::Auto();
  return ReadLength(r, units, AllowPercent);
}

// box-shadow: none, or shadows split by commas, each two to four lengths together with inset
// and a colour before or after them.
std::optional<std::vector<TBoxShadow>> ReadBoxShadows(TValueReader& r, const TUnits& units, TColor current) {
  std::vector<TBoxShadow> shadows;
  if (r.TakeIdent(L"none")) return r.AtEnd() ? std::optional(shadows) : std::nullopt;
  do {
    TBoxShadow shadow;
    std::optional<TColorValue> color;
    std::vector<float> lengths;
    // Lengths have to stand together. Once another part follows them no more are read, so in "2px
    // red 2px" the last one fits nowhere and the shadow fails with a single length. An inset or a
    // colour in front does not set the flag.
    bool lengthsDone = false;
    while (true) {
      if (!lengthsDone && lengths.size() < 4)
        if (std::optional<float> length = ReadPixels(r, units, lengths.size() != 2)) {  // the blur is never negative
          lengths.push_back(*length);
          continue;
        }
      lengthsDone = !lengths.empty();
      if (!shadow.Inset && r.TakeIdent(L"inset")) {
        shadow.Inset = true;
        continue;
      }
      if (!color && (color = ReadColor(r))) continue;
      break;
    }
    // The two offsets are required. Blur and spread become 0 when left out: "2px 3px red" has an
    // offset of 2 and 3 and hard edges.
    if (lengths.size() < 2) return std::nullopt;
    lengths.resize(4, 0);
    shadow.X = lengths[0], shadow.Y = lengths[1], shadow.Blur = lengths[2], shadow.Spread = lengths[3];
    // currentColor is settled here and not left to FinishStyle, which has no mark for shadows.
    // This is why color has to be applied before box-shadow.
    shadow.Color = color ? color->Or(current) : current;
    shadows.push_back(shadow);
  } while (r.TakeDelim(L','));
  // The end of the value is not checked here; the Value wrapper refuses whatever is left over.
  return shadows;
}

std::optional<std::vector<TCounterChange>> ReadCounters(TValueReader& r, int implied) {
  std::vector<TCounterChange> changes;
  if (r.TakeIdent(L"none")) return r.AtEnd() ? std::optional(changes) : std::nullopt;
  while (!r.AtEnd()) {
    std::optional<std::wstring> name = ReadIdent(r);
    if (!name) return std::nullopt;
    // A name may carry its own number or take the implied one: for counter-increment, "a 2 b"
    // changes a by 2 and b by 1.
    int value = ReadInteger(r).value_or(implied);
    changes.push_back({*name, value});
  }
  return changes;
}

TContentItem Item(TContentItem::TKind kind, std::wstring text = {}) {
  TContentItem item;
  item.Kind = kind;
  item.Text = std::move(text);
  return item;
}

std::optional<std::vector<TContentItem>> ReadContent(TValueReader& r, std::wstring_view base) {
  std::vector<TContentItem> items;
  // normal and none both come out as an empty list, so the computed style does not tell them
  // apart.
  if (r.TakeIdent(L"normal") || r.TakeIdent(L"none")) return r.AtEnd() ? std::optional(items) : std::nullopt;
  using K = TContentItem::TKind;
  while (!r.AtEnd()) {
    if (auto text = ReadString(r)) {
      items.push_back(Item(K::String, *text));
      continue;
    }
    if (auto url = ReadUrl(r, base)) {
      items.push_back(Item(K::Image, *url));
      continue;
    }
    if (r.TakeIdent(L"open-quote")) {
      items.push_back(Item(K::OpenQuote));
      continue;
    }
    if (r.TakeIdent(L"close-quote")) {
      items.push_back(Item(K::CloseQuote));
      continue;
    }
    // These two are valid but leave no item, so nothing is generated for them.
    if (r.TakeIdent(L"no-open-quote") || r.TakeIdent(L"no-close-quote")) continue;
    // What remains has to be one of the known functions; plain words and numbers make the whole
    // list invalid. The content inside the parentheses gets a reader of its own.
    const TComponentValue* value = r.Take();
    if (!value || value->Kind != TComponentValue::TKind::Function) return std::nullopt;
    TValueReader inner(value->Children);
    TContentItem item;
    // attr() takes a name and nothing else: a type or a fallback after it is caught by the check
    // for the end below.
    if (IsFunction(*value, L"attr")) {
      std::optional<std::wstring> name = ReadIdent(inner);
      if (!name) return std::nullopt;
      item = Item(K::Attr, *name);
    } else if (IsFunction(*value, L"counter") || IsFunction(*value, L"counters")) {
      bool several = IsFunction(*value, L"counters");
      std::optional<std::wstring> name = ReadIdent(inner);
      if (!name) return std::nullopt;
      item = Item(several ? K::Counters : K::Counter, *name);
      // counters() needs its separator, as in counters(item, "."), while counter() has none. Both
      // may end with a list style; without one the item keeps its default Style.
      if (several) {
        std::optional<std::wstring> separator = inner.TakeDelim(L',') ? ReadString(inner) : std::nullopt;
        if (!separator) return std::nullopt;
        item.Separator = *separator;
      }
      if (inner.TakeDelim(L',')) {
        std::optional<TListStyleType> type = ReadListStyleType(inner);
        if (!type) return std::nullopt;
        item.Style = *type;
      }
    } else {
      return std::nullopt;
    }
    // Leftovers inside the parentheses make the function, and with it the whole value, invalid.
    if (!inner.AtEnd()) return std::nullopt;
    items.push_back(item);
  }
  return items;
}

// --- backgrounds ---------------------------------------------------------------------------

std::optional<std::wstring> ReadImage(TValueReader& r, std::wstring_view base) {
  // An empty address stands for no image. It still fills its place in the list, and
  // TBackgroundLists::Layers drops it once the layers are matched up.
  if (r.TakeIdent(L"none")) return std::wstring();
  if (auto url = ReadUrl(r, base)) return url;
  // Gradients are not painted; they take their layer so that the others line up.
  const TComponentValue* value = r.Peek();
  // The test is on part of the name, so linear-gradient, radial-gradient and prefixed forms all
  // match.
  if (value && value->Kind == TComponentValue::TKind::Function &&
      value->Token.Text.find(L"gradient") != std::wstring::npos) {
    r.Take();
    return std::wstring();
  }
  return std::nullopt;
}

// background-position: one to four values. Keywords turn into percentages; with three or
// four values a keyword may take an offset ("right 10px" is 100% - 10px).
std::optional<std::pair<TLength, TLength>> ReadPosition(TValueReader& r, const TUnits& units) {
  // One word or length as written. The axis tells later whether two keywords came in swapped
  // order.
  struct TPart {
    TLength Value;
    int Axis = 0;  // 0 either (center or a length), 1 horizontal, 2 vertical
    bool IsKeyword = false;
  };
  static const std::vector<std::tuple<std::wstring_view, float, int>> keywords = {
      {L"left", 0.f, 1}, {L"right", 100.f, 1}, {L"top", 0.f, 2}, {L"bottom", 100.f, 2}, {L"center", 50.f, 0}};
  // Only components that belong to a position are taken, at most four; the first other one ends
  // the list, for instance the slash before a size.
  std::vector<TPart> parts;
  while (parts.size() < 4) {
    const TComponentValue* value = r.Peek();
    if (!value) break;
    bool found = false;
    for (const auto& [name, percent, axis] : keywords)
      if (IsIdent(*value, name)) {
        r.Take();
        parts.push_back({TLength::Percentage(percent), axis, true});
        found = true;
        break;
      }
    if (found) continue;
    std::optional<TLength> length = ReadLength(r, units, AllowPercent | AllowNegative);
    if (!length) break;
    parts.push_back({*length});
  }
  if (parts.empty()) return std::nullopt;
  // With three or four values each side is a keyword with an optional offset: "left 10px top"
  // folds into two sides. A length without a keyword in front of it is invalid in this form.
  if (parts.size() > 2) {
    std::vector<TPart> sides;
    for (size_t i = 0; i < parts.size(); ++i) {
      if (!parts[i].IsKeyword) return std::nullopt;
      TPart side = parts[i];
      if (i + 1 < parts.size() && !parts[i + 1].IsKeyword) {
        if (side.Axis == 0) return std::nullopt;  // center takes no offset
        const TLength& offset = parts[++i].Value;
        // Offsets from right and bottom count inwards: "right 10px" is 100% with -10 pixels and
        // "bottom 20%" is 80%. From left and top they are added as they are.
        bool fromFarSide = side.Value.Percent == 100;
        side.Value.Px = fromFarSide ? -offset.Px : offset.Px;
        side.Value.Percent += fromFarSide ? -offset.Percent : offset.Percent;
      }
      sides.push_back(side);
    }
    // Three bare keywords, such as "left top right", leave three sides and fail here.
    if (sides.size() != 2) return std::nullopt;
    parts = sides;
  }
  TLength center = TLength::Percentage(50);
  // A single value leaves the other axis in the middle: "top" is 50% 0%, while "left" or "10px" is
  // horizontal and gives 50% vertically.
  if (parts.size() == 1) {
    if (parts[0].Axis == 2) return std::pair(center, parts[0].Value);
    return std::pair(parts[0].Value, center);
  }
  // Two values are normally horizontal then vertical; top or bottom in front, or left or right
  // behind, means they are swapped. Swapping is allowed for keywords only, so "top left" works
  // while "top 10px" and "left right" are invalid.
  if (parts[0].Axis == 2 || parts[1].Axis == 1) {
    if (parts[0].Axis == 1 || parts[1].Axis == 2 || !parts[0].IsKeyword || !parts[1].IsKeyword) return std::nullopt;
    return std::pair(parts[1].Value, parts[0].Value);
  }
  return std::pair(parts[0].Value, parts[1].Value);
}

std::optional<TBackgroundSize> ReadBackgroundSize(TValueReader& r, const TUnits& units) {
  if (r.TakeIdent(L"cover")) return TBackgroundSize{TBackgroundSize::TKind::Cover};
  if (r.TakeIdent(L"contain")) return TBackgroundSize{TBackgroundSize::TKind::Contain};
  std::optional<TLength> width = ReadLength(r, units, AllowPercent | AllowAuto);
  if (!width) return std::nullopt;
  TBackgroundSize size;
  size.Width = *width;
  // With one value the height keeps the default of TBackgroundSize.
  if (auto height = ReadLength(r, units, AllowPercent | AllowAuto)) size.Height = *height;
  return size;
}

std::optional<TBackgroundRepeat> ReadRepeat(TValueReader& r) {
  using R = TBackgroundRepeat;
  if (r.TakeIdent(L"repeat-x")) return R::RepeatX;
  if (r.TakeIdent(L"repeat-y")) return R::RepeatY;
  static const TKeywords<R> keywords = {
      {L"repeat", R::Repeat}, {L"no-repeat", R::NoRepeat}, {L"space", R::Space}, {L"round", R::Round}};
  std::optional<R> x = ReadKeyword(r, keywords);
  if (!x) return std::nullopt;
  std::optional<R> y = ReadKeyword(r, keywords);
  // Two words fold into the single-word forms: "no-repeat no-repeat" is no-repeat and "repeat
  // no-repeat" is repeat-x.
  if (!y || *y == *x) return x;
  if (*x == R::Repeat && *y == R::NoRepeat) return R::RepeatX;
  if (*x == R::NoRepeat && *y == R::Repeat) return R::RepeatY;
  return x;  // space/round mixes: the horizontal one
}

const TKeywords<TBackgroundAttachment> kAttachments = {
    {L"scroll", TBackgroundAttachment::Scroll}, {L"fixed", TBackgroundAttachment::Fixed},
    {L"local", TBackgroundAttachment::Local}};
const TKeywords<TBackgroundBox> kBoxes = {
    {L"border-box", TBackgroundBox::BorderBox}, {L"padding-box", TBackgroundBox::PaddingBox},
    {L"content-box", TBackgroundBox::ContentBox}};

// A comma-separated list of one background longhand.
template <typename T, typename Read>
TParse BackgroundList(std::vector<T> TBackgroundLists::*list, Read read) {
  return [list, read](TValueReader& r, TStyleBuilder& b) {
    // Collects the whole list aside and swaps it in only when every entry was readable. Its length
    // need not match the other background lists; Layers evens them out.
    std::vector<T> values;
    do {
      std::optional<T> value = read(r, b);
      if (!value) return false;
      values.push_back(*value);
    } while (r.TakeDelim(L','));
    if (!r.AtEnd()) return false;
    b.Backgrounds.*list = std::move(values);
    return true;
  };
}

// Reads the layers one by one into fresh lists and replaces the builder's lists at the end, so a
// mistake in the last layer leaves the earlier background in place.
bool ParseBackground(TValueReader& r, TStyleBuilder& b) {
  TBackgroundLists lists;
  std::optional<TColorValue> color;
  bool more;
  do {
    // A colour found in an earlier round means another layer follows it, so "red, url(a.png)" is
    // invalid and "url(a.png), red" is not.
    if (color) return false;  // the colour only in the last layer
    std::optional<std::wstring> image;
    std::optional<std::pair<TLength, TLength>> position;
    std::optional<TBackgroundSize> size;
    std::optional<TBackgroundRepeat> repeat;
    std::optional<TBackgroundAttachment> attachment;
    std::vector<TBackgroundBox> boxes;
    bool any = false;
    more = false;
    // The condition also takes the comma that ends a layer and records it in more, which the outer
    // loop and the check for a trailing comma both rely on.
    while (!r.AtEnd() && !(more = r.TakeDelim(L','))) {
      any = true;
      // In each line the flag in front allows a part once per layer, and the assignment doubles as
      // the test. The parts may come in whatever order.
      if (!image && (image = ReadImage(r, b.BaseUrl))) continue;
      if (!position && (position = ReadPosition(r, b.Units))) {
        // A size is recognised only behind a slash right after the position. Once the slash is
        // taken there is no way back, so an unreadable size fails the value.
        if (r.TakeDelim(L'/') && !(size = ReadBackgroundSize(r, b.Units))) return false;
        continue;
      }
      if (!repeat && (repeat = ReadRepeat(r))) continue;
      if (!attachment && (attachment = ReadKeyword(r, kAttachments))) continue;
      // Up to two boxes: the first is the origin, the second the clip. A single one serves for
      // both, since boxes[0] and boxes.back() are then the same.
      if (boxes.size() < 2)
        if (auto box = ReadKeyword(r, kBoxes)) {
          boxes.push_back(*box);
          continue;
        }
      if (!color && (color = ReadColor(r))) continue;
      return false;
    }
    // Refuses an empty layer, as in "url(a.png),,red", and a comma with nothing after it.
    if (!any || (more && r.AtEnd())) return false;
    // Every list gets an entry for every layer, with the initial value where the part was left
    // out. That keeps the lists equally long and gives the shorthand its resetting effect.
    lists.Images.push_back(image.value_or(L""));
    lists.X.push_back(position ? position->first : TLength::Percentage(0));
    lists.Y.push_back(position ? position->second : TLength::Percentage(0));
    lists.Sizes.push_back(size.value_or(TBackgroundSize{}));
    lists.Repeats.push_back(repeat.value_or(TBackgroundRepeat::Repeat));
    lists.Attachments.push_back(attachment.value_or(TBackgroundAttachment::Scroll));
    lists.Origins.push_back(boxes.empty() ? TBackgroundBox::PaddingBox : boxes[0]);
    lists.Clips.push_back(boxes.empty() ? TBackgroundBox::BorderBox : boxes.back());
  } while (more);
  b.Backgrounds = std::move(lists);
  // Without a colour the background becomes transparent, even if background-color was set before.
  // The mark is updated as well, so an old currentColor does not come back.
  b.Style.BackgroundColor = color ? color->Color : kTransparent;
  SetCurrentColor(b, ColorBackground, color && color->IsCurrentColor);
  return true;
}

// --- the property table --------------------------------------------------------------------

template <typename T, T S::*Field>
TCopy Copy() {
  // Copies one field between styles, for inherit, initial and unset. Fields with more to them than
  // a plain assignment, such as the colours with their marks, have copiers of their own.
  return [](TStyleBuilder& b, const TSource& s) { b.Style.*Field = s.Style.*Field; };
}

template <typename T, T S::*Field>
TParse Keyword(TKeywords<T> keywords) {
  // Makes a parser for a property whose value is exactly one keyword. More words, as in "display:
  // block flow", make it fail and leave the field as it was.
  return [keywords = std::move(keywords)](TValueReader& r, TStyleBuilder& b) {
    std::optional<T> value = ReadKeyword(r, keywords);
    if (!value || !r.AtEnd()) return false;
    b.Style.*Field = *value;
    return true;
  };
}

// Makes a parser for a single length. The flags decide whether percentages, negative numbers,
// auto, none and the intrinsic sizes are let through.
TParse Length(TLength S::*field, unsigned flags) {
  return [field, flags](TValueReader& r, TStyleBuilder& b) {
    std::optional<TLength> value = ReadLength(r, b.Units, flags);
    if (!value || !r.AtEnd()) return false;
    b.Style.*field = *value;
    return true;
  };
}

template <typename T, typename Read>
TParse Value(Read read, std::function<void(TStyleBuilder&, T)> write) {
  // Joins a reader and a writer with the rule the parsers here keep: nothing is written before the
  // value has been read to its end.
  return [read, write](TValueReader& r, TStyleBuilder& b) {
    std::optional<T> value = read(r, b);
    if (!value || !r.AtEnd()) return false;
    write(b, *value);
    return true;
  };
}

// A shorthand setting four longhands from one to four values.
template <typename T, typename Read>
TParse Sides(Read read, std::function<void(TStyleBuilder&, int, T)> write) {
  // write gets the side's index, 0 to 3 for top, right, bottom, left, and runs only after all the
  // values have been read.
  return [read, write](TValueReader& r, TStyleBuilder& b) {
    auto sides = ReadSides<T>(r, [&](TValueReader& reader) { return read(reader, b); });
    if (!sides) return false;
    for (int i = 0; i < 4; ++i) write(b, i, (*sides)[i]);
    return true;
  };
}

// The prefixed flex names share the entries of the plain ones.
const TKeywords<TDisplay> kDisplays = {
    {L"none", TDisplay::None},
    {L"contents", TDisplay::Contents},
    {L"block", TDisplay::Block},
    {L"flow-root", TDisplay::FlowRoot},
    {L"inline", TDisplay::Inline},
    {L"inline-block", TDisplay::InlineBlock},
    {L"list-item", TDisplay::ListItem},
    {L"table", TDisplay::Table},
    {L"inline-table", TDisplay::InlineTable},
    {L"table-row-group", TDisplay::TableRowGroup},
    {L"table-header-group", TDisplay::TableHeaderGroup},
    {L"table-footer-group", TDisplay::TableFooterGroup},
    {L"table-row", TDisplay::TableRow},
    {L"table-column-group", TDisplay::TableColumnGroup},
    {L"table-column", TDisplay::TableColumn},
    {L"table-cell", TDisplay::TableCell},
    {L"table-caption", TDisplay::TableCaption},
    {L"flex", TDisplay::Flex},
    {L"inline-flex", TDisplay::InlineFlex},
    {L"-webkit-flex", TDisplay::Flex},
    {L"-webkit-inline-flex", TDisplay::InlineFlex},
    // Grid is not laid out; its boxes are blocks, which keeps their content in order.
    {L"grid", TDisplay::Block},
    {L"inline-grid", TDisplay::InlineBlock},
};

const TKeywords<TOverflow> kOverflows = {
    {L"visible", TOverflow::Visible}, {L"hidden", TOverflow::Hidden}, {L"clip", TOverflow::Clip},
    {L"scroll", TOverflow::Scroll},   {L"auto", TOverflow::Auto},     {L"overlay", TOverflow::Auto}};

// Many names share a shape or fall back to Default, the resize cursors among them. They are listed
// all the same: a missing name would make the declaration invalid and leave an earlier cursor in
// force.
const TKeywords<TCursor> kCursors = {
    {L"auto", TCursor::Auto},           {L"default", TCursor::Default},     {L"pointer", TCursor::Pointer},
    {L"hand", TCursor::Pointer},        {L"text", TCursor::Text},           {L"vertical-text", TCursor::Text},
    {L"move", TCursor::Move},           {L"all-scroll", TCursor::Move},     {L"grab", TCursor::Move},
    {L"grabbing", TCursor::Move},       {L"not-allowed", TCursor::NotAllowed}, {L"no-drop", TCursor::NotAllowed},
    {L"help", TCursor::Help},           {L"wait", TCursor::Wait},           {L"crosshair", TCursor::Crosshair},
    {L"cell", TCursor::Crosshair},      {L"progress", TCursor::Progress},   {L"none", TCursor::Default},
    {L"context-menu", TCursor::Default}, {L"copy", TCursor::Default},       {L"alias", TCursor::Default},
    {L"zoom-in", TCursor::Default},     {L"zoom-out", TCursor::Default},    {L"col-resize", TCursor::Default},
    {L"row-resize", TCursor::Default},  {L"ew-resize", TCursor::Default},   {L"ns-resize", TCursor::Default},
    {L"n-resize", TCursor::Default},    {L"e-resize", TCursor::Default},    {L"s-resize", TCursor::Default},
    {L"w-resize", TCursor::Default},    {L"ne-resize", TCursor::Default},   {L"nw-resize", TCursor::Default},
    {L"se-resize", TCursor::Default},   {L"sw-resize", TCursor::Default},   {L"nesw-resize", TCursor::Default},
    {L"nwse-resize", TCursor::Default},
};

void SetFontFamily(TStyleBuilder& b, std::vector<std::wstring> families) { b.Style.FontFamily = std::move(families); }

// font: [style || variant || weight || stretch]? size [/ line-height]? family, or a system font.
bool ParseFont(TValueReader& r, TStyleBuilder& b) {
  static const TKeywords<bool> systemFonts = {{L"caption", true},      {L"icon", true},
                                              {L"menu", true},         {L"message-box", true},
                                              {L"small-caption", true}, {L"status-bar", true}};
  // A system font word has to stand alone and sets the whole font in one go, so "caption 12px" is
  // invalid.
  if (ReadKeyword(r, systemFonts)) {
    if (!r.AtEnd()) return false;
    // The system's message font: 9pt in the system's user-interface face.
    b.Style.FontFamily = {L"system-ui"};
    SetFontSize(b, {12, 0, true});
    b.Style.FontWeight = 400;
    b.Style.FontStyle = TFontStyle::Normal;
    b.Style.SmallCaps = false;
    b.Style.LineHeight = {};
    return true;
  }
  static const TKeywords<bool> stretches = {
      {L"ultra-condensed", true}, {L"extra-condensed", true}, {L"condensed", true}, {L"semi-condensed", true},
      {L"semi-expanded", true},   {L"expanded", true},        {L"extra-expanded", true}, {L"ultra-expanded", true}};
  std::optional<TFontStyle> fontStyle;
  std::optional<int> weight;
  bool smallCaps = false;
  // Up to four optional words before the size, in whatever order, with normal allowed for each.
  // The loop stops at the first component that is none of them, which should be the size.
  // Stretches are accepted and then ignored.
  for (int i = 0; i < 4; ++i) {
    if (r.TakeIdent(L"normal")) continue;
    if (!fontStyle && (fontStyle = ReadKeyword(r, kFontStyles))) continue;
    if (!smallCaps && r.TakeIdent(L"small-caps")) {
      smallCaps = true;
      continue;
    }
    if (!weight && (weight = ReadFontWeight(r, b.Parent.FontWeight))) continue;
    if (ReadKeyword(r, stretches)) continue;
    break;
  }
  // The size is measured with FontUnits, as an em in it refers to the parent, while the line
  // height after the slash gets the size just read: "20px/1.5em" gives 30px.
  std::optional<TFontSize> size = ReadFontSize(r, b.FontUnits, b.Parent.FontSizeAbsolute);
  if (!size) return false;
  TLineHeight lineHeight;
  if (r.TakeDelim(L'/')) {
    std::optional<TLineHeight> value = ReadLineHeight(r, b.Units, size->Px);
    if (!value) return false;
    lineHeight = *value;
  }
  // The family is required and has to reach the end of the value, which ReadFontFamily checks
  // itself.
  std::optional<std::vector<std::wstring>> families = ReadFontFamily(r);
  if (!families) return false;
  // Writing starts only here. Parts that were not named go back to normal, so "font: 12px Arial"
  // also removes bold and italic set before.
  b.Style.FontStyle = fontStyle.value_or(TFontStyle::Normal);
  b.Style.SmallCaps = smallCaps;
  b.Style.FontWeight = weight.value_or(400);
  SetFontSize(b, *size);
  b.Style.LineHeight = lineHeight;
  b.Style.FontFamily = std::move(*families);
  return true;
}

bool ParseFlex(TValueReader& r, TStyleBuilder& b) {
  if (r.TakeIdent(L"none")) {
    if (!r.AtEnd()) return false;
    // none stands for 0 0 auto, a box that neither grows nor shrinks; auto below stands for 1 1
    // auto.
    b.Style.FlexGrow = 0, b.Style.FlexShrink = 0, b.Style.FlexBasis = TLength::Auto();
    return true;
  }
  if (r.TakeIdent(L"auto")) {
    if (!r.AtEnd()) return false;
    b.Style.FlexGrow = 1, b.Style.FlexShrink = 1, b.Style.FlexBasis = TLength::Auto();
    return true;
  }
  std::optional<float> grow, shrink;
  std::optional<TLength> basis;
  while (!r.AtEnd()) {
    // Numbers come first, so a bare 0 or 1 is the growth factor, and a second number right after
    // it is the shrink factor. In "1 1 0" the factors are used up by the third value, which is
    // read as the basis.
    if (!grow && (grow = ReadNumber(r, false))) {
      shrink = ReadNumber(r, false);
      continue;
    }
    if (!basis) {
      if (r.TakeIdent(L"content")) basis = TLength{TLength::TKind::MaxContent};
      else basis = ReadLength(r, b.Units, AllowPercent | AllowAuto | AllowIntrinsic);
      if (basis) continue;
    }
    return false;
  }
  if (!grow && !basis) return false;
  // Left-out parts do not take the longhands' initial values: "flex: 1" means 1 1 0px and "flex:
  // 200px" means 1 1 200px.
  b.Style.FlexGrow = grow.value_or(1);
  b.Style.FlexShrink = shrink.value_or(1);
  b.Style.FlexBasis = basis.value_or(TLength::Pixels(0));
  return true;
}

const TKeywords<TFlexDirection> kFlexDirections = {
    {L"row", TFlexDirection::Row}, {L"row-reverse", TFlexDirection::RowReverse},
    {L"column", TFlexDirection::Column}, {L"column-reverse", TFlexDirection::ColumnReverse}};
const TKeywords<TFlexWrap> kFlexWraps = {
    {L"nowrap", TFlexWrap::Nowrap}, {L"wrap", TFlexWrap::Wrap}, {L"wrap-reverse", TFlexWrap::WrapReverse}};
const TKeywords<TListStylePosition> kListPositions = {
    {L"outside", TListStylePosition::Outside}, {L"inside", TListStylePosition::Inside}};

bool ParseListStyle(TValueReader& r, TStyleBuilder& b) {
  std::optional<TListStyleType> type;
  std::optional<TListStylePosition> position;
  std::optional<std::wstring> image;
  // none fits the type as well as the image, so the words are counted first and handed out once
  // the other parts are known.
  int nones = 0;
  while (!r.AtEnd()) {
    if (r.TakeIdent(L"none")) {
      ++nones;
      continue;
    }
    // The order of the attempts matters: ReadListStyleType accepts every identifier and would take
    // inside or outside as a counter style if it came before the position.
    if (!position && (position = ReadKeyword(r, kListPositions))) continue;
    if (!image && (image = ReadUrl(r, b.BaseUrl))) continue;
    if (!type && (type = ReadListStyleType(r))) continue;
    return false;
  }
  // "none" goes to whichever of type and image is not given otherwise.
  if (nones > !type + !image) return false;
  if (!position && !type && !image && nones == 0) return false;
  // "none" alone clears both the marker and the image, and "none url(a.png)" has an image and no
  // type. In "none square" the none belongs to the image. With only a position given the type goes
  // back to disc.
  b.Style.ListStyleType = type.value_or(nones > 0 ? TListStyleType::None : TListStyleType::Disc);
  b.Style.ListStylePosition = position.value_or(TListStylePosition::Outside);
  b.Style.ListStyleImage = image.value_or(L"");
  return true;
}

bool ParseTextDecoration(TValueReader& r, TStyleBuilder& b) {
  static const TKeywords<bool> styles = {
      {L"solid", true}, {L"double", true}, {L"dotted", true}, {L"dashed", true}, {L"wavy", true}};
  std::optional<unsigned char> lines;
  std::optional<TColorValue> color;
  bool style = false;
  while (!r.AtEnd()) {
    // Line, style and colour count once each. The line style and the thickness are checked but not
    // kept, and a thickness alone is not enough for a valid value.
    if (!lines && (lines = ReadDecorationLine(r))) continue;
    if (!style && (style = ReadKeyword(r, styles).has_value())) continue;
    if (!color && (color = ReadColor(r))) continue;
    if (ReadPixels(r, b.Units, false) || r.TakeIdent(L"from-font")) continue;  // thickness
    return false;
  }
  if (!lines && !color && !style) return false;
  // Leaving out the line removes it: "text-decoration: red" draws none. A colour left out follows
  // the text colour.
  b.Style.TextDecoration = lines.value_or(DecorationNone);
  TColorValue decoration = color.value_or(TColorValue{{}, true});
  b.Style.TextDecorationColor = decoration.Color;
  SetCurrentColor(b, ColorTextDecoration, decoration.IsCurrentColor);
  return true;
}

bool ParseBorderRadius(TValueReader& r, TStyleBuilder& b) {
  // One radius a corner: the horizontal ones; elliptical corners ("/ vertical") are drawn round.
  std::vector<TLength> values;
  while (auto value = ReadLength(r, b.Units, AllowPercent)) values.push_back(*value);
  // One to four radii, clockwise from the top left.
  if (values.empty() || values.size() > 4) return false;
  if (r.TakeDelim(L'/')) {
    // The vertical radii are read to check their number and then ignored.
    int vertical = 0;
    while (ReadLength(r, b.Units, AllowPercent)) ++vertical;
    if (vertical == 0 || vertical > 4) return false;
  }
  if (!r.AtEnd()) return false;
  // A missing corner copies the one diagonally opposite, or the first: "4px 8px" gives 4 at the
  // top left and bottom right and 8 at the other two.
  TLength topLeft = values[0], topRight = values.size() > 1 ? values[1] : topLeft;
  TLength bottomRight = values.size() > 2 ? values[2] : topLeft;
  TLength bottomLeft = values.size() > 3 ? values[3] : topRight;
  b.Style.RadiusTopLeft = topLeft, b.Style.RadiusTopRight = topRight;
  b.Style.RadiusBottomRight = bottomRight, b.Style.RadiusBottomLeft = bottomLeft;
  return true;
}

TParse Radius(TLength S::*field) {
  return [field](TValueReader& r, TStyleBuilder& b) {
    // A corner longhand may have a second radius; it is taken so that the value counts as valid,
    // and its number is not used.
    std::optional<TLength> value = ReadLength(r, b.Units, AllowPercent);
    if (!value) return false;
    ReadLength(r, b.Units, AllowPercent);  // the vertical radius
    if (!r.AtEnd()) return false;
    b.Style.*field = *value;
    return true;
  };
}

// Two lengths or alignments, as gap, border-spacing and the place-* shorthands take them.
template <typename T, typename Read>
TParse Pair(Read read, std::function<void(TStyleBuilder&, T, T)> write) {
  return [read, write](TValueReader& r, TStyleBuilder& b) {
    // A single value serves for both, so "gap: 8px" sets rows and columns. If the second cannot be
    // read, the check for the end catches what is left.
    std::optional<T> first = read(r, b);
    if (!first) return false;
    std::optional<T> second = read(r, b);
    if (!r.AtEnd()) return false;
    write(b, *first, second.value_or(*first));
    return true;
  };
}

// Builds the whole table. An entry's position becomes its id, and shorthands refer to their
// longhands by name, which TTable looks up afterwards, so the order of the entries is free except
// for all, which has to come last.
std::vector<TProperty> MakeProperties() {
  std::vector<TProperty> p;
  auto longhand = [&](std::wstring_view name, TParse parse, TCopy copy, bool inherited = false) {
    p.push_back({name, false, inherited, std::move(parse), std::move(copy), {}});
  };
  // Shorthands get no copier; a CSS-wide keyword on them is carried out on each of the named
  // longhands.
  auto shorthand = [&](std::wstring_view name, TParse parse, std::vector<std::wstring_view> longhands) {
    p.push_back({name, false, false, std::move(parse), nullptr, std::move(longhands)});
  };
  // For fields that are plain lengths: parser and copier both work through the same pointer to
  // member.
  auto length = [&](std::wstring_view name, TLength S::*field, unsigned flags) {
    longhand(name, Length(field, flags), [field](TStyleBuilder& b, const TSource& s) { b.Style.*field = s.Style.*field; });
  };

  // Box
  longhand(L"display", Keyword<TDisplay, &S::Display>(kDisplays), Copy<TDisplay, &S::Display>());
  longhand(L"position",
           Keyword<TPosition, &S::Position>({{L"static", TPosition::Static},
                                              {L"relative", TPosition::Relative},
                                              {L"absolute", TPosition::Absolute},
                                              {L"fixed", TPosition::Fixed},
                                              {L"sticky", TPosition::Sticky},
                                              {L"-webkit-sticky", TPosition::Sticky}}),
           Copy<TPosition, &S::Position>());
  longhand(L"float",
           Keyword<TFloat, &S::Float>({{L"none", TFloat::None}, {L"left", TFloat::Left}, {L"right", TFloat::Right},
                                        {L"inline-start", TFloat::Left}, {L"inline-end", TFloat::Right}}),
           Copy<TFloat, &S::Float>());
  longhand(L"clear",
           Keyword<TClear, &S::Clear>({{L"none", TClear::None}, {L"left", TClear::Left}, {L"right", TClear::Right},
                                        {L"both", TClear::Both}, {L"inline-start", TClear::Left},
                                        {L"inline-end", TClear::Right}}),
           Copy<TClear, &S::Clear>());
  const unsigned offset = AllowPercent | AllowNegative | AllowAuto;
  length(L"top", &S::Top, offset);
  length(L"right", &S::Right, offset);
  length(L"bottom", &S::Bottom, offset);
  length(L"left", &S::Left, offset);
  // The field order in the callback has to match the index order of Sides, top, right, bottom,
  // left. margin and padding below repeat the pattern.
  shorthand(L"inset",
            Sides<TLength>([](TValueReader& r, TStyleBuilder& b) { return ReadLength(r, b.Units, AllowPercent | AllowNegative | AllowAuto); },
                           [](TStyleBuilder& b, int i, TLength v) {
                             TLength S::*fields[4] = {&S::Top, &S::Right, &S::Bottom, &S::Left};
                             b.Style.*fields[i] = v;
                           }),
            {L"top", L"right", L"bottom", L"left"});
  longhand(
      L"z-index",
      [](TValueReader& r, TStyleBuilder& b) {
        if (r.TakeIdent(L"auto")) {
          if (!r.AtEnd()) return false;
          // auto is an empty optional and differs from a z-index of 0.
          b.Style.ZIndex.reset();
          return true;
        }
        std::optional<int> value = ReadInteger(r);
        if (!value || !r.AtEnd()) return false;
        b.Style.ZIndex = value;
        return true;
      },
      Copy<std::optional<int>, &S::ZIndex>());
  // Sizes may be auto, while the maxima below take none in its place. Negative sizes are invalid
  // in both.
  const unsigned size = AllowPercent | AllowAuto | AllowIntrinsic;
  length(L"width", &S::Width, size);
  length(L"height", &S::Height, size);
  length(L"min-width", &S::MinWidth, size);
  length(L"min-height", &S::MinHeight, size);
  length(L"max-width", &S::MaxWidth, AllowPercent | AllowNone | AllowIntrinsic);
  length(L"max-height", &S::MaxHeight, AllowPercent | AllowNone | AllowIntrinsic);
  TLength S::*margins[4] = {&S::MarginTop, &S::MarginRight, &S::MarginBottom, &S::MarginLeft};
  TLength S::*paddings[4] = {&S::PaddingTop, &S::PaddingRight, &S::PaddingBottom, &S::PaddingLeft};
  const std::wstring_view sideNames[4] = {L"top", L"right", L"bottom", L"left"};
  static const std::wstring_view marginNames[4] = {L"margin-top", L"margin-right", L"margin-bottom", L"margin-left"};
  static const std::wstring_view paddingNames[4] = {L"padding-top", L"padding-right", L"padding-bottom", L"padding-left"};
  for (int i = 0; i < 4; ++i) {
    length(marginNames[i], margins[i], AllowPercent | AllowNegative | AllowAuto);
    length(paddingNames[i], paddings[i], AllowPercent);
  }
  // The last argument is a pair of iterators that copies all four names, not a list of two.
  shorthand(L"margin",
            Sides<TLength>([](TValueReader& r, TStyleBuilder& b) { return ReadLength(r, b.Units, AllowPercent | AllowNegative | AllowAuto); },
                           [](TStyleBuilder& b, int i, TLength v) {
                             TLength S::*fields[4] = {&S::MarginTop, &S::MarginRight, &S::MarginBottom, &S::MarginLeft};
                             b.Style.*fields[i] = v;
                           }),
            {marginNames, marginNames + 4});
  shorthand(L"padding",
            Sides<TLength>([](TValueReader& r, TStyleBuilder& b) { return ReadLength(r, b.Units, AllowPercent); },
                           [](TStyleBuilder& b, int i, TLength v) {
                             TLength S::*fields[4] = {&S::PaddingTop, &S::PaddingRight, &S::PaddingBottom, &S::PaddingLeft};
                             b.Style.*fields[i] = v;
                           }),
            {paddingNames, paddingNames + 4});

  // The flow-relative margins and paddings, for horizontal left-to-right text.
  for (int box = 0; box < 2; ++box) {
    // The first round handles margins, the second paddings; they differ in the fields, the names
    // and the flags, as paddings take neither auto nor negative values.
    TLength S::*const* fields = box == 0 ? margins : paddings;
    const std::wstring_view* longhands = box == 0 ? marginNames : paddingNames;
    unsigned flags = box == 0 ? AllowPercent | AllowNegative | AllowAuto : AllowPercent;
    // The first four names follow the physical order top, right, bottom, left, so index i picks
    // matching names and fields. The last two set both ends of an axis.
    static const std::wstring_view logical[2][6] = {
        {L"margin-block-start", L"margin-inline-end", L"margin-block-end", L"margin-inline-start", L"margin-block",
         L"margin-inline"},
        {L"padding-block-start", L"padding-inline-end", L"padding-block-end", L"padding-inline-start",
         L"padding-block", L"padding-inline"}};
    for (int i = 0; i < 4; ++i) {
      TLength S::*field = fields[i];
      // Entered as a shorthand with one longhand, so that the CSS-wide keywords reach the physical
      // property and the field is not listed twice for all.
      shorthand(logical[box][i], Length(field, flags), {longhands[i]});
    }
    for (int axis = 0; axis < 2; ++axis) {
      // The block axis pairs top and bottom, indexes 0 and 2; the inline axis pairs left and
      // right, indexes 3 and 1. The start side comes first in the value.
      TLength S::*start = fields[axis == 0 ? 0 : 3], S::*end = fields[axis == 0 ? 2 : 1];
      shorthand(logical[box][4 + axis],
                Pair<TLength>([flags](TValueReader& r, TStyleBuilder& b) { return ReadLength(r, b.Units, flags); },
                              [start, end](TStyleBuilder& b, TLength first, TLength second) {
                                b.Style.*start = first, b.Style.*end = second;
                              }),
                {longhands[axis == 0 ? 0 : 3], longhands[axis == 0 ? 2 : 1]});
    }
  }

  // Borders: border-<side>-width/-style/-color, the side shorthands, and the four-side ones.
  static std::wstring names[4][4];
  // The names are put together at run time, and the table keeps views into these strings. They are
  // static for that reason and must not be changed afterwards.
  for (int i = 0; i < 4; ++i) {
    std::wstring side = L"border-" + std::wstring(sideNames[i]);
    // Slot 0 is the side's shorthand, slots 1 to 3 its width, style and colour. allSides picks its
    // longhands by the same numbers.
    names[i][0] = side, names[i][1] = side + L"-width", names[i][2] = side + L"-style", names[i][3] = side + L"-color";
    TBorderSide S::*field = kSides[i];
    unsigned colorBit = kSideColors[i];
    longhand(
        names[i][1],
        [field](TValueReader& r, TStyleBuilder& b) {
          std::optional<float> value = ReadBorderWidth(r, b.Units);
          if (!value || !r.AtEnd()) return false;
          (b.Style.*field).Width = *value;
          return true;
        },
        [field](TStyleBuilder& b, const TSource& s) { (b.Style.*field).Width = (s.Style.*field).Width; });
    longhand(
        names[i][2],
        [field](TValueReader& r, TStyleBuilder& b) {
          std::optional<TBorderStyle> value = ReadKeyword(r, kBorderStyles);
          if (!value || !r.AtEnd()) return false;
          (b.Style.*field).Style = *value;
          return true;
        },
        [field](TStyleBuilder& b, const TSource& s) { (b.Style.*field).Style = (s.Style.*field).Style; });
    longhand(
        names[i][3],
        [field, colorBit](TValueReader& r, TStyleBuilder& b) {
          std::optional<TColorValue> value = ReadColor(r);
          if (!value || !r.AtEnd()) return false;
          (b.Style.*field).Color = value->Color;
          // The colour is stored together with its mark; for currentColor the stored value is only
          // a placeholder until FinishStyle fills it in.
          SetCurrentColor(b, colorBit, value->IsCurrentColor);
          return true;
        },
        [field, colorBit](TStyleBuilder& b, const TSource& s) {
          (b.Style.*field).Color = (s.Style.*field).Color;
          // The initial border colour is currentColor, so initial sets the mark. An inherited
          // colour is the parent's finished one and has to stay as it is, so inherit clears it.
          SetCurrentColor(b, colorBit, s.ColorsAreCurrent);
        });
    shorthand(
        names[i][0],
        [field, colorBit](TValueReader& r, TStyleBuilder& b) {
          std::optional<TBorderParts> parts = ReadBorderParts(r, b.Units);
          if (!parts) return false;
          // Writes the three parts at once, so those not named in the value go back to their
          // defaults.
          b.Style.*field = {parts->Width, parts->Style, parts->Color.Color};
          SetCurrentColor(b, colorBit, parts->Color.IsCurrentColor);
          return true;
        },
        {names[i][1], names[i][2], names[i][3]});
  }
  // Gathers one part of all four sides: 1 for the widths, 2 for the styles, 3 for the colours.
  auto allSides = [](int part) {
    std::vector<std::wstring_view> longhands;
    for (int i = 0; i < 4; ++i) longhands.push_back(names[i][part]);
    return longhands;
  };
  shorthand(L"border-width",
            Sides<float>([](TValueReader& r, TStyleBuilder& b) { return ReadBorderWidth(r, b.Units); },
                         [](TStyleBuilder& b, int i, float v) { (b.Style.*kSides[i]).Width = v; }),
            allSides(1));
  shorthand(L"border-style",
            Sides<TBorderStyle>([](TValueReader& r, TStyleBuilder&) { return ReadKeyword(r, kBorderStyles); },
                                [](TStyleBuilder& b, int i, TBorderStyle v) { (b.Style.*kSides[i]).Style = v; }),
            allSides(2));
  shorthand(L"border-color",
            Sides<TColorValue>([](TValueReader& r, TStyleBuilder&) { return ReadColor(r); },
                               [](TStyleBuilder& b, int i, TColorValue v) {
                                 (b.Style.*kSides[i]).Color = v.Color;
                                 SetCurrentColor(b, kSideColors[i], v.IsCurrentColor);
                               }),
            allSides(3));
  {
    // border covers twelve longhands: the four widths first, then the styles and the colours.
    std::vector<std::wstring_view> longhands = allSides(1);
    for (int part = 2; part <= 3; ++part)
      for (std::wstring_view name : allSides(part)) longhands.push_back(name);
    shorthand(
        L"border",
        [](TValueReader& r, TStyleBuilder& b) {
          std::optional<TBorderParts> parts = ReadBorderParts(r, b.Units);
          if (!parts) return false;
          for (int i = 0; i < 4; ++i) {
            b.Style.*kSides[i] = {parts->Width, parts->Style, parts->Color.Color};
            SetCurrentColor(b, kSideColors[i], parts->Color.IsCurrentColor);
          }
          return true;
        },
        longhands);
  }
  longhand(L"border-top-left-radius", Radius(&S::RadiusTopLeft), Copy<TLength, &S::RadiusTopLeft>());
  longhand(L"border-top-right-radius", Radius(&S::RadiusTopRight), Copy<TLength, &S::RadiusTopRight>());
  longhand(L"border-bottom-right-radius", Radius(&S::RadiusBottomRight), Copy<TLength, &S::RadiusBottomRight>());
  longhand(L"border-bottom-left-radius", Radius(&S::RadiusBottomLeft), Copy<TLength, &S::RadiusBottomLeft>());
  shorthand(L"border-radius", ParseBorderRadius,
            {L"border-top-left-radius", L"border-top-right-radius", L"border-bottom-right-radius",
             L"border-bottom-left-radius"});
  longhand(L"box-sizing",
           Keyword<TBoxSizing, &S::BoxSizing>(
               {{L"content-box", TBoxSizing::ContentBox}, {L"border-box", TBoxSizing::BorderBox}}),
           Copy<TBoxSizing, &S::BoxSizing>());
  longhand(L"overflow-x", Keyword<TOverflow, &S::OverflowX>(kOverflows), Copy<TOverflow, &S::OverflowX>());
  longhand(L"overflow-y", Keyword<TOverflow, &S::OverflowY>(kOverflows), Copy<TOverflow, &S::OverflowY>());
  // The first word is for x, the second for y; one word sets both.
  shorthand(L"overflow",
            Pair<TOverflow>([](TValueReader& r, TStyleBuilder&) { return ReadKeyword(r, kOverflows); },
                            [](TStyleBuilder& b, TOverflow x, TOverflow y) { b.Style.OverflowX = x, b.Style.OverflowY = y; }),
            {L"overflow-x", L"overflow-y"});
  longhand(L"visibility",
           Keyword<TVisibility, &S::Visibility>({{L"visible", TVisibility::Visible},
                                                  {L"hidden", TVisibility::Hidden},
                                                  {L"collapse", TVisibility::Collapse}}),
           Copy<TVisibility, &S::Visibility>(), true);
  longhand(L"opacity",
           Value<float>(
               [](TValueReader& r, TStyleBuilder& b) -> std::optional<float> {
                 // Numbers outside the range are valid and get clamped, so 1.7 is 1 and -1 is 0.
                 // Percentages go through ReadLength, and the test for Px refuses real lengths
                 // such as 10px. 50% gives 0.5.
                 if (auto number = ReadNumber(r, true)) return std::clamp(*number, 0.f, 1.f);
                 std::optional<TLength> percent = ReadLength(r, b.Units, AllowPercent | AllowNegative);
                 if (!percent || percent->Px != 0) return std::nullopt;
                 return std::clamp(percent->Percent / 100, 0.f, 1.f);
               },
               [](TStyleBuilder& b, float v) { b.Style.Opacity = v; }),
           Copy<float, &S::Opacity>());
  longhand(
      L"outline-width",
      Value<float>([](TValueReader& r, TStyleBuilder& b) { return ReadBorderWidth(r, b.Units); },
                   [](TStyleBuilder& b, float v) { b.Style.Outline.Width = v; }),
      [](TStyleBuilder& b, const TSource& s) { b.Style.Outline.Width = s.Style.Outline.Width; });
  longhand(
      L"outline-style",
      Value<TBorderStyle>(
          [](TValueReader& r, TStyleBuilder&) -> std::optional<TBorderStyle> {
            // auto leaves the look of the outline to the browser; here it is a solid line.
            if (r.TakeIdent(L"auto")) return TBorderStyle::Solid;
            return ReadKeyword(r, kBorderStyles);
          },
          [](TStyleBuilder& b, TBorderStyle v) { b.Style.Outline.Style = v; }),
      [](TStyleBuilder& b, const TSource& s) { b.Style.Outline.Style = s.Style.Outline.Style; });
  longhand(
      L"outline-color",
      Value<TColorValue>(
          [](TValueReader& r, TStyleBuilder&) -> std::optional<TColorValue> {
            // invert is drawn in the text colour, as there is no inverting of the screen.
            if (r.TakeIdent(L"invert")) return TColorValue{{}, true};
            return ReadColor(r);
          },
          [](TStyleBuilder& b, TColorValue v) {
            b.Style.Outline.Color = v.Color;
            SetCurrentColor(b, ColorOutline, v.IsCurrentColor);
          }),
      [](TStyleBuilder& b, const TSource& s) {
        b.Style.Outline.Color = s.Style.Outline.Color;
        SetCurrentColor(b, ColorOutline, s.ColorsAreCurrent);
      });
  shorthand(
      L"outline",
      [](TValueReader& r, TStyleBuilder& b) {
        std::optional<TBorderParts> parts = ReadBorderParts(r, b.Units);
        if (!parts) return false;
        b.Style.Outline = {parts->Width, parts->Style, parts->Color.Color};
        SetCurrentColor(b, ColorOutline, parts->Color.IsCurrentColor);
        return true;
      },
      {L"outline-width", L"outline-style", L"outline-color"});
  longhand(L"outline-offset",
           Value<float>([](TValueReader& r, TStyleBuilder& b) { return ReadPixels(r, b.Units, true); },
                        [](TStyleBuilder& b, float v) { b.Style.OutlineOffset = v; }),
           Copy<float, &S::OutlineOffset>());
  // The shadows read b.Style.Color while parsing, so the element's own color has to be in place by
  // then.
  longhand(L"box-shadow",
           Value<std::vector<TBoxShadow>>(
               [](TValueReader& r, TStyleBuilder& b) { return ReadBoxShadows(r, b.Units, b.Style.Color); },
               [](TStyleBuilder& b, std::vector<TBoxShadow> v) { b.Style.BoxShadows = std::move(v); }),
           Copy<std::vector<TBoxShadow>, &S::BoxShadows>());
  longhand(
      L"cursor",
      [](TValueReader& r, TStyleBuilder& b) {
        // Images are not loaded as cursors: the keyword after them is used.
        while (ReadUrl(r, b.BaseUrl)) {
          // Skips the hot spot's coordinates: in "url(a.cur) 4 4, pointer" both numbers go before
          // the comma is looked for.
          while (ReadNumber(r, true)) {
          }
          // A keyword has to follow the last image, so a cursor that names only an address is
          // invalid.
          if (!r.TakeDelim(L',')) return false;
        }
        std::optional<TCursor> cursor = ReadKeyword(r, kCursors);
        if (!cursor || !r.AtEnd()) return false;
        b.Style.Cursor = *cursor;
        return true;
      },
      Copy<TCursor, &S::Cursor>(), true);

  // Colours and backgrounds
  p.push_back({L"color", true, true,
               Value<TColorValue>([](TValueReader& r, TStyleBuilder&) { return ReadColor(r); },
                                  [](TStyleBuilder& b, TColorValue v) { b.Style.Color = v.Or(b.Parent.Color); }),
               Copy<TColor, &S::Color>(),
               {}});
  // Unlike the borders, a background starts as transparent and not in the text colour, so its
  // copier clears the mark for initial as well as for inherit.
  longhand(L"background-color",
           Value<TColorValue>([](TValueReader& r, TStyleBuilder&) { return ReadColor(r); },
                              [](TStyleBuilder& b, TColorValue v) {
                                b.Style.BackgroundColor = v.Color;
                                SetCurrentColor(b, ColorBackground, v.IsCurrentColor);
                              }),
           [](TStyleBuilder& b, const TSource& s) {
             b.Style.BackgroundColor = s.Style.BackgroundColor;
             SetCurrentColor(b, ColorBackground, false);
           });
  // Copies one of the parallel lists whole. For inherit the source is the parent's finished
  // layers, which ApplyKeyword has split into lists again.
  auto lists = [](auto TBackgroundLists::*list) {
    return [list](TStyleBuilder& b, const TSource& s) { b.Backgrounds.*list = s.Backgrounds.*list; };
  };
  longhand(L"background-image",
           BackgroundList(&TBackgroundLists::Images,
                          [](TValueReader& r, TStyleBuilder& b) { return ReadImage(r, b.BaseUrl); }),
           lists(&TBackgroundLists::Images));
  longhand(L"background-position-x",
           BackgroundList(&TBackgroundLists::X,
                          [](TValueReader& r, TStyleBuilder& b) -> std::optional<TLength> {
                            // Uses the reader for full positions: a lone value lands in the first,
                            // horizontal half.
                            auto position = ReadPosition(r, b.Units);
                            if (!position) return std::nullopt;
                            return position->first;
                          }),
           lists(&TBackgroundLists::X));
  longhand(L"background-position-y",
           BackgroundList(&TBackgroundLists::Y,
                          [](TValueReader& r, TStyleBuilder& b) -> std::optional<TLength> {
                            // A lone length would come out as horizontal, so the value is read
                            // three ways: once to see that it is valid, then, after a rewind, for
                            // its vertical half if it starts with top, bottom or center, and
                            // otherwise for its first half. "top" gives 0% and "20px" gives 20
                            // pixels down.
                            size_t start = r.Position();
                            auto position = ReadPosition(r, b.Units);
                            if (!position) return std::nullopt;
                            // A lone length or center is vertical here.
                            r.Rewind(start);
                            if (r.TakeIdent(L"top") || r.TakeIdent(L"bottom") || r.TakeIdent(L"center")) {
                              r.Rewind(start);
                              return ReadPosition(r, b.Units)->second;
                            }
                            return ReadPosition(r, b.Units)->first;
                          }),
           lists(&TBackgroundLists::Y));
  shorthand(
      L"background-position",
      [](TValueReader& r, TStyleBuilder& b) {
        // Both lists are filled in step and replaced together, so each horizontal value keeps its
        // vertical partner.
        std::vector<TLength> x, y;
        do {
          auto position = ReadPosition(r, b.Units);
          if (!position) return false;
          x.push_back(position->first), y.push_back(position->second);
        } while (r.TakeDelim(L','));
        if (!r.AtEnd()) return false;
        b.Backgrounds.X = std::move(x), b.Backgrounds.Y = std::move(y);
        return true;
      },
      {L"background-position-x", L"background-position-y"});
  longhand(L"background-size",
           BackgroundList(&TBackgroundLists::Sizes,
                          [](TValueReader& r, TStyleBuilder& b) { return ReadBackgroundSize(r, b.Units); }),
           lists(&TBackgroundLists::Sizes));
  longhand(L"background-repeat",
           BackgroundList(&TBackgroundLists::Repeats, [](TValueReader& r, TStyleBuilder&) { return ReadRepeat(r); }),
           lists(&TBackgroundLists::Repeats));
  longhand(L"background-attachment",
           BackgroundList(&TBackgroundLists::Attachments,
                          [](TValueReader& r, TStyleBuilder&) { return ReadKeyword(r, kAttachments); }),
           lists(&TBackgroundLists::Attachments));
  longhand(L"background-origin",
           BackgroundList(&TBackgroundLists::Origins, [](TValueReader& r, TStyleBuilder&) { return ReadKeyword(r, kBoxes); }),
           lists(&TBackgroundLists::Origins));
  longhand(L"background-clip",
           BackgroundList(&TBackgroundLists::Clips, [](TValueReader& r, TStyleBuilder&) { return ReadKeyword(r, kBoxes); }),
           lists(&TBackgroundLists::Clips));
  shorthand(L"background", ParseBackground,
            {L"background-color", L"background-image", L"background-position-x", L"background-position-y",
             L"background-size", L"background-repeat", L"background-attachment", L"background-origin",
             L"background-clip"});

  // Fonts and text
  auto early = [&](std::wstring_view name, TParse parse, TCopy copy) {
    p.push_back({name, true, true, std::move(parse), std::move(copy), {}});
  };
  // An em or a percentage here refers to the parent's font size, hence FontUnits; other properties
  // measure with Units.
  early(L"font-size",
        Value<TFontSize>(
            [](TValueReader& r, TStyleBuilder& b) { return ReadFontSize(r, b.FontUnits, b.Parent.FontSizeAbsolute); },
            SetFontSize),
        [](TStyleBuilder& b, const TSource& s) {
          // The keyword and the absolute mark travel with the size, so that a child with another
          // kind of face can still be rescaled.
          SetFontSize(b, {s.Style.FontSize, s.Style.FontSizeKeyword, s.Style.FontSizeAbsolute});
        });
  // The face is known before the lengths are: monospace has sizes of its own, ex and ch are the face's.
  early(L"font-family",
        Value<std::vector<std::wstring>>([](TValueReader& r, TStyleBuilder&) { return ReadFontFamily(r); },
                                         SetFontFamily),
        Copy<std::vector<std::wstring>, &S::FontFamily>());
  // bolder and lighter start from the parent's weight, not from a weight set earlier on the same
  // element.
  early(L"font-weight",
        Value<int>([](TValueReader& r, TStyleBuilder& b) { return ReadFontWeight(r, b.Parent.FontWeight); },
                   [](TStyleBuilder& b, int v) { b.Style.FontWeight = v; }),
        Copy<int, &S::FontWeight>());
  early(L"font-style",
           Value<TFontStyle>(
               [](TValueReader& r, TStyleBuilder&) {
                 std::optional<TFontStyle> style = ReadKeyword(r, kFontStyles);
                 const css::TComponentValue* angle = r.Peek();  // oblique's angle: drawn as italic's
                 // "oblique 10deg" is valid: the angle is taken off so that the check for the end
                 // passes. It is looked for only after oblique, so "italic 10deg" stays invalid.
                 if (style == TFontStyle::Oblique && angle && angle->Token.Kind == TTokenKind::Dimension) r.Take();
                 return style;
               },
               [](TStyleBuilder& b, TFontStyle v) { b.Style.FontStyle = v; }),
           Copy<TFontStyle, &S::FontStyle>());
  // Takes all the identifiers and looks for two of them, so other variants are valid and have no
  // effect: "common-ligatures small-caps" turns small capitals on, "normal" turns them off.
  auto smallCaps = [](TValueReader& r, TStyleBuilder&) -> std::optional<bool> {
    bool small = false, any = false;
    while (auto word = ReadIdent(r)) {
      any = true;
      small = small || EqualsIgnoringCase(*word, L"small-caps") || EqualsIgnoringCase(*word, L"all-small-caps");
    }
    if (!any) return std::nullopt;
    return small;
  };
  longhand(L"font-variant-caps", Value<bool>(smallCaps, [](TStyleBuilder& b, bool v) { b.Style.SmallCaps = v; }),
           Copy<bool, &S::SmallCaps>(), true);
  shorthand(L"font-variant", Value<bool>(smallCaps, [](TStyleBuilder& b, bool v) { b.Style.SmallCaps = v; }),
            {L"font-variant-caps"});
  // Percentages and em refer to the element's own font size, which is why font-size has to be
  // applied first.
  longhand(L"line-height",
           Value<TLineHeight>(
               [](TValueReader& r, TStyleBuilder& b) { return ReadLineHeight(r, b.Units, b.Units.FontSize); },
               [](TStyleBuilder& b, TLineHeight v) { b.Style.LineHeight = v; }),
           Copy<TLineHeight, &S::LineHeight>(), true);
  p.push_back({L"font", true, false, ParseFont, nullptr,
               {L"font-style", L"font-variant-caps", L"font-weight", L"font-size", L"line-height", L"font-family"}});
  // The -webkit-center entry serves the align attribute, for which PresentationalHints.cpp writes
  // that keyword.
  longhand(L"text-align",
           Keyword<TTextAlign, &S::TextAlign>({{L"start", TTextAlign::Start},
                                                {L"end", TTextAlign::End},
                                                {L"left", TTextAlign::Left},
                                                {L"right", TTextAlign::Right},
                                                {L"center", TTextAlign::Center},
                                                {L"justify", TTextAlign::Justify},
                                                {L"-webkit-left", TTextAlign::Left},
                                                {L"-webkit-right", TTextAlign::Right},
                                                {L"-webkit-center", TTextAlign::CenterBlocks}}),
           Copy<TTextAlign, &S::TextAlign>(), true);
  longhand(
      L"text-indent",
      [](TValueReader& r, TStyleBuilder& b) {
        std::optional<TLength> value = ReadLength(r, b.Units, AllowPercent | AllowNegative);
        // The two extra words are accepted behind the length and have no effect.
        while (value && (r.TakeIdent(L"hanging") || r.TakeIdent(L"each-line"))) {
        }
        if (!value || !r.AtEnd()) return false;
        b.Style.TextIndent = *value;
        return true;
      },
      Copy<TLength, &S::TextIndent>(), true);
  longhand(L"text-decoration-line",
           Value<unsigned char>([](TValueReader& r, TStyleBuilder&) { return ReadDecorationLine(r); },
                                [](TStyleBuilder& b, unsigned char v) { b.Style.TextDecoration = v; }),
           Copy<unsigned char, &S::TextDecoration>());
  longhand(
      L"text-decoration-color",
      Value<TColorValue>([](TValueReader& r, TStyleBuilder&) { return ReadColor(r); },
                         [](TStyleBuilder& b, TColorValue v) {
                           b.Style.TextDecorationColor = v.Color;
                           SetCurrentColor(b, ColorTextDecoration, v.IsCurrentColor);
                         }),
      [](TStyleBuilder& b, const TSource& s) {
        // As with the borders, initial follows the text colour, while an inherited value keeps the
        // parent's resolved one.
        b.Style.TextDecorationColor = s.Style.TextDecorationColor;
        SetCurrentColor(b, ColorTextDecoration, s.ColorsAreCurrent);
      });
  shorthand(L"text-decoration", ParseTextDecoration, {L"text-decoration-line", L"text-decoration-color"});
  longhand(L"text-transform",
           Keyword<TTextTransform, &S::TextTransform>({{L"none", TTextTransform::None},
                                                        {L"capitalize", TTextTransform::Capitalize},
                                                        {L"uppercase", TTextTransform::Uppercase},
                                                        {L"lowercase", TTextTransform::Lowercase}}),
           Copy<TTextTransform, &S::TextTransform>(), true);
  // Makes parsers for letter and word spacing: normal is the same as 0, and negative spacing is
  // allowed.
  auto spacing = [](float S::*field) {
    return [field](TValueReader& r, TStyleBuilder& b) {
      std::optional<float> value = r.TakeIdent(L"normal") ? std::optional(0.f) : ReadPixels(r, b.Units, true);
      if (!value || !r.AtEnd()) return false;
      b.Style.*field = *value;
      return true;
    };
  };
  longhand(L"letter-spacing", spacing(&S::LetterSpacing), Copy<float, &S::LetterSpacing>(), true);
  longhand(L"word-spacing", spacing(&S::WordSpacing), Copy<float, &S::WordSpacing>(), true);
  longhand(L"white-space",
           Keyword<TWhiteSpace, &S::WhiteSpace>({{L"normal", TWhiteSpace::Normal},
                                                  {L"pre", TWhiteSpace::Pre},
                                                  {L"nowrap", TWhiteSpace::Nowrap},
                                                  {L"pre-wrap", TWhiteSpace::PreWrap},
                                                  {L"pre-line", TWhiteSpace::PreLine},
                                                  {L"break-spaces", TWhiteSpace::BreakSpaces}}),
           Copy<TWhiteSpace, &S::WhiteSpace>(), true);
  longhand(L"word-break",
           Keyword<TWordBreak, &S::WordBreak>({{L"normal", TWordBreak::Normal},
                                                {L"break-all", TWordBreak::BreakAll},
                                                {L"keep-all", TWordBreak::KeepAll},
                                                {L"break-word", TWordBreak::BreakWord}}),
           Copy<TWordBreak, &S::WordBreak>(), true);
  const TKeywords<TOverflowWrap> wraps = {{L"normal", TOverflowWrap::Normal},
                                          {L"break-word", TOverflowWrap::BreakWord},
                                          {L"anywhere", TOverflowWrap::Anywhere}};
  longhand(L"overflow-wrap", Keyword<TOverflowWrap, &S::OverflowWrap>(wraps), Copy<TOverflowWrap, &S::OverflowWrap>(),
           true);
  // The older name of overflow-wrap, entered as a shorthand that writes the same field.
  shorthand(L"word-wrap", Keyword<TOverflowWrap, &S::OverflowWrap>(wraps), {L"overflow-wrap"});
  longhand(L"vertical-align",
           Value<TVerticalAlign>(
               [](TValueReader& r, TStyleBuilder& b) -> std::optional<TVerticalAlign> {
                 using K = TVerticalAlign::TKind;
                 static const TKeywords<K> keywords = {
                     {L"baseline", K::Baseline}, {L"sub", K::Sub},       {L"super", K::Super},
                     {L"text-top", K::TextTop},  {L"text-bottom", K::TextBottom}, {L"middle", K::Middle},
                     {L"top", K::Top},           {L"bottom", K::Bottom}};
                 // Words give a kind with an empty length; anything else has to be a length or
                 // percentage, negative ones included, and is stored as the Length kind.
                 if (auto kind = ReadKeyword(r, keywords)) return TVerticalAlign{*kind, {}};
                 std::optional<TLength> length = ReadLength(r, b.Units, AllowPercent | AllowNegative);
                 if (!length) return std::nullopt;
                 return TVerticalAlign{K::Length, *length};
               },
               [](TStyleBuilder& b, TVerticalAlign v) { b.Style.VerticalAlign = v; }),
           Copy<TVerticalAlign, &S::VerticalAlign>());
  longhand(L"direction",
           Keyword<TDirection, &S::Direction>({{L"ltr", TDirection::Ltr}, {L"rtl", TDirection::Rtl}}),
           Copy<TDirection, &S::Direction>(), true);

  // Lists and generated content
  longhand(L"list-style-type",
           Value<TListStyleType>([](TValueReader& r, TStyleBuilder&) { return ReadListStyleType(r); },
                                 [](TStyleBuilder& b, TListStyleType v) { b.Style.ListStyleType = v; }),
           Copy<TListStyleType, &S::ListStyleType>(), true);
  longhand(L"list-style-position", Keyword<TListStylePosition, &S::ListStylePosition>(kListPositions),
           Copy<TListStylePosition, &S::ListStylePosition>(), true);
  longhand(L"list-style-image",
           Value<std::wstring>(
               [](TValueReader& r, TStyleBuilder& b) -> std::optional<std::wstring> {
                 // An empty string means no image, as it does for backgrounds.
                 if (r.TakeIdent(L"none")) return std::wstring();
                 return ReadUrl(r, b.BaseUrl);
               },
               [](TStyleBuilder& b, std::wstring v) { b.Style.ListStyleImage = std::move(v); }),
           Copy<std::wstring, &S::ListStyleImage>(), true);
  shorthand(L"list-style", ParseListStyle, {L"list-style-type", L"list-style-position", L"list-style-image"});
  longhand(L"content",
           Value<std::vector<TContentItem>>(
               [](TValueReader& r, TStyleBuilder& b) { return ReadContent(r, b.BaseUrl); },
               [](TStyleBuilder& b, std::vector<TContentItem> v) { b.Style.Content = std::move(v); }),
           Copy<std::vector<TContentItem>, &S::Content>());
  // implied is the number a counter gets when only its name is written: 0 for reset and set, 1 for
  // increment.
  auto counters = [](std::vector<TCounterChange> S::*field, int implied) {
    return Value<std::vector<TCounterChange>>(
        [implied](TValueReader& r, TStyleBuilder&) { return ReadCounters(r, implied); },
        [field](TStyleBuilder& b, std::vector<TCounterChange> v) { b.Style.*field = std::move(v); });
  };
  longhand(L"counter-reset", counters(&S::CounterReset, 0), Copy<std::vector<TCounterChange>, &S::CounterReset>());
  longhand(L"counter-increment", counters(&S::CounterIncrement, 1),
           Copy<std::vector<TCounterChange>, &S::CounterIncrement>());
  longhand(L"counter-set", counters(&S::CounterSet, 0), Copy<std::vector<TCounterChange>, &S::CounterSet>());

  // Tables
  longhand(L"border-collapse",
           Keyword<bool, &S::BorderCollapse>({{L"collapse", true}, {L"separate", false}}),
           Copy<bool, &S::BorderCollapse>(), true);
  // One longhand with two fields, horizontal and vertical, so the copier has to carry both.
  longhand(
      L"border-spacing",
      Pair<float>([](TValueReader& r, TStyleBuilder& b) { return ReadPixels(r, b.Units, false); },
                  [](TStyleBuilder& b, float x, float y) { b.Style.BorderSpacingX = x, b.Style.BorderSpacingY = y; }),
      [](TStyleBuilder& b, const TSource& s) {
        b.Style.BorderSpacingX = s.Style.BorderSpacingX, b.Style.BorderSpacingY = s.Style.BorderSpacingY;
      },
      true);
  longhand(L"table-layout",
           Keyword<TTableLayout, &S::TableLayout>({{L"auto", TTableLayout::Auto}, {L"fixed", TTableLayout::Fixed}}),
           Copy<TTableLayout, &S::TableLayout>());
  longhand(L"caption-side",
           Keyword<TCaptionSide, &S::CaptionSide>({{L"top", TCaptionSide::Top}, {L"bottom", TCaptionSide::Bottom}}),
           Copy<TCaptionSide, &S::CaptionSide>(), true);
  longhand(L"empty-cells", Keyword<bool, &S::EmptyCellsHidden>({{L"hide", true}, {L"show", false}}),
           Copy<bool, &S::EmptyCellsHidden>(), true);

  // Flex
  longhand(L"flex-direction", Keyword<TFlexDirection, &S::FlexDirection>(kFlexDirections),
           Copy<TFlexDirection, &S::FlexDirection>());
  longhand(L"flex-wrap", Keyword<TFlexWrap, &S::FlexWrap>(kFlexWraps), Copy<TFlexWrap, &S::FlexWrap>());
  shorthand(
      L"flex-flow",
      [](TValueReader& r, TStyleBuilder& b) {
        std::optional<TFlexDirection> direction;
        std::optional<TFlexWrap> wrap;
        // Direction and wrapping may come in either order, and the one left out goes back to its
        // initial value.
        while (!r.AtEnd()) {
          if (!direction && (direction = ReadKeyword(r, kFlexDirections))) continue;
          if (!wrap && (wrap = ReadKeyword(r, kFlexWraps))) continue;
          return false;
        }
        if (!direction && !wrap) return false;
        b.Style.FlexDirection = direction.value_or(TFlexDirection::Row);
        b.Style.FlexWrap = wrap.value_or(TFlexWrap::Nowrap);
        return true;
      },
      {L"flex-direction", L"flex-wrap"});
  auto alignment = [](TAlign S::*field) {
    return Value<TAlign>([](TValueReader& r, TStyleBuilder&) { return ReadAlignment(r); },
                         [field](TStyleBuilder& b, TAlign v) { b.Style.*field = v; });
  };
  longhand(L"justify-content", alignment(&S::JustifyContent), Copy<TAlign, &S::JustifyContent>());
  longhand(L"align-items", alignment(&S::AlignItems), Copy<TAlign, &S::AlignItems>());
  longhand(L"align-self", alignment(&S::AlignSelf), Copy<TAlign, &S::AlignSelf>());
  longhand(L"align-content", alignment(&S::AlignContent), Copy<TAlign, &S::AlignContent>());
  // The align value comes first in the place shorthands, the justify value second.
  shorthand(L"place-content",
            Pair<TAlign>([](TValueReader& r, TStyleBuilder&) { return ReadAlignment(r); },
                         [](TStyleBuilder& b, TAlign a, TAlign j) { b.Style.AlignContent = a, b.Style.JustifyContent = j; }),
            {L"align-content", L"justify-content"});
  // Both values have to be readable, but only the first is used here and in place-self, as there
  // are no fields for the justify half.
  shorthand(L"place-items",
            Pair<TAlign>([](TValueReader& r, TStyleBuilder&) { return ReadAlignment(r); },
                         [](TStyleBuilder& b, TAlign a, TAlign) { b.Style.AlignItems = a; }),
            {L"align-items"});
  shorthand(L"place-self",
            Pair<TAlign>([](TValueReader& r, TStyleBuilder&) { return ReadAlignment(r); },
                         [](TStyleBuilder& b, TAlign a, TAlign) { b.Style.AlignSelf = a; }),
            {L"align-self"});
  auto factor = [](float S::*field) {
    return Value<float>([](TValueReader& r, TStyleBuilder&) { return ReadNumber(r, false); },
                        [field](TStyleBuilder& b, float v) { b.Style.*field = v; });
  };
  longhand(L"flex-grow", factor(&S::FlexGrow), Copy<float, &S::FlexGrow>());
  longhand(L"flex-shrink", factor(&S::FlexShrink), Copy<float, &S::FlexShrink>());
  longhand(
      L"flex-basis",
      [](TValueReader& r, TStyleBuilder& b) {
        // content is treated as the max-content size, here and in the flex shorthand.
        std::optional<TLength> value = r.TakeIdent(L"content")
                                           ? std::optional(TLength{TLength::TKind::MaxContent})
                                           : ReadLength(r, b.Units, AllowPercent | AllowAuto | AllowIntrinsic);
        if (!value || !r.AtEnd()) return false;
        b.Style.FlexBasis = *value;
        return true;
      },
      Copy<TLength, &S::FlexBasis>());
  shorthand(L"flex", ParseFlex, {L"flex-grow", L"flex-shrink", L"flex-basis"});
  longhand(L"order",
           Value<int>([](TValueReader& r, TStyleBuilder&) { return ReadInteger(r); },
                      [](TStyleBuilder& b, int v) { b.Style.Order = v; }),
           Copy<int, &S::Order>());
  longhand(L"row-gap",
           Value<TLength>([](TValueReader& r, TStyleBuilder& b) { return ReadGap(r, b.Units); },
                          [](TStyleBuilder& b, TLength v) { b.Style.RowGap = v; }),
           Copy<TLength, &S::RowGap>());
  longhand(L"column-gap",
           Value<TLength>([](TValueReader& r, TStyleBuilder& b) { return ReadGap(r, b.Units); },
                          [](TStyleBuilder& b, TLength v) { b.Style.ColumnGap = v; }),
           Copy<TLength, &S::ColumnGap>());
  // Rows come before columns in the value.
  shorthand(L"gap",
            Pair<TLength>([](TValueReader& r, TStyleBuilder& b) { return ReadGap(r, b.Units); },
                          [](TStyleBuilder& b, TLength row, TLength column) { b.Style.RowGap = row, b.Style.ColumnGap = column; }),
            {L"row-gap", L"column-gap"});
  // all: every property but direction, and only the CSS-wide keywords.
  std::vector<std::wstring_view> everything;
  // Gathers the longhands entered so far, which is why this must stay behind every other entry.
  // Shorthands are passed over, because their longhands are in the list already.
  for (const TProperty& property : p)
    if (property.Copy && property.Name != L"direction") everything.push_back(property.Name);
  // The parser refuses everything, since ApplyProperty deals with the CSS-wide keywords before a
  // parser is called.
  shorthand(L"all", [](TValueReader&, TStyleBuilder&) { return false; }, everything);
  return p;
}

// The property table with its indexes. A TPropertyId is a position in Properties, and Longhands
// and Quirky are indexed by the same number, so Properties must not change after construction.
struct TTable {
  std::vector<TProperty> Properties = MakeProperties();
  std::unordered_map<std::wstring_view, TPropertyId> Ids;
  std::vector<std::vector<TPropertyId>> Longhands;  // per property: itself, or a shorthand's longhands
  std::vector<bool> Quirky;  // takes bare numbers as pixels in quirks mode (the unitless length quirk)

  TTable() {
    // Runs before the other loops, which look names up in Ids.
    for (size_t i = 0; i < Properties.size(); ++i) Ids.emplace(Properties[i].Name, static_cast<TPropertyId>(i));
    static const std::wstring_view quirky[] = {
        L"background-position", L"border-spacing", L"border-top-width", L"border-right-width",
        L"border-bottom-width", L"border-left-width", L"border-width", L"bottom", L"font-size", L"height",
        L"left", L"letter-spacing", L"margin", L"margin-top", L"margin-right", L"margin-bottom", L"margin-left",
        L"max-height", L"max-width", L"min-height", L"min-width", L"padding", L"padding-top", L"padding-right",
        L"padding-bottom", L"padding-left", L"right", L"text-indent", L"top", L"vertical-align", L"width",
        L"word-spacing"};
    Quirky.resize(Properties.size());
    // at() throws for a name that is not in the table, so a misspelt entry here, or in a
    // shorthand's list below, shows on the first use of the table.
    for (std::wstring_view name : quirky) Quirky[Ids.at(name)] = true;
    for (const TProperty& property : Properties) {
      std::vector<TPropertyId> ids;
      // A longhand stands for itself and a shorthand for the ones it names, so ApplyKeyword can
      // treat both in one loop.
      if (property.Copy) ids.push_back(Ids.at(property.Name));
      for (std::wstring_view name : property.Longhands) ids.push_back(Ids.at(name));
      Longhands.push_back(std::move(ids));
    }
  }
};

// Built on the first call and shared from then on; the initialisation of a local static is
// thread-safe.
const TTable& Table() {
  static const TTable table;
  return table;
}

// A default-constructed style: its member defaults are the initial values that initial, and unset
// on properties that are not inherited, copy from.
const TComputedStyle kInitial;

enum class TWideKeyword { Inherit, Initial, Unset };

// Carries a CSS-wide keyword out on each longhand that id covers. unset is settled for each one
// separately: with font, for instance, it depends on every longhand's own Inherited flag.
void ApplyKeyword(TPropertyId id, TWideKeyword keyword, TStyleBuilder& b) {
  const TTable& table = Table();
  // Built only when a background longhand asks for it.
  std::optional<TBackgroundLists> parentLists;
  // Left empty on purpose: Layers turns a missing image list into no layers and fills other
  // missing lists with initial values.
  static const TBackgroundLists initialLists;
  for (TPropertyId longhand : table.Longhands[id]) {
    const TProperty& property = table.Properties[longhand];
    bool fromParent = keyword == TWideKeyword::Inherit || (keyword == TWideKeyword::Unset && property.Inherited);
    // The parent's layers are split into lists at most once in a call, so "background: inherit"
    // does not repeat it for each of its longhands.
    if (fromParent && !parentLists && property.Name.starts_with(L"background-"))
      parentLists = TBackgroundLists::Of(b.Parent.Background);
    const TBackgroundLists& lists = fromParent && parentLists ? *parentLists : initialLists;
    // The last field is true when the value comes from the initial style, which makes colours
    // whose default is currentColor follow the element's own color.
    property.Copy(b, TSource{fromParent ? b.Parent : kInitial, lists, !fromParent});
  }
}

}  // namespace

// The reverse of Layers. As Layers leaves out entries without an image, those do not come back
// here.
TBackgroundLists TBackgroundLists::Of(const std::vector<TBackgroundLayer>& layers) {
  TBackgroundLists lists;
  for (const TBackgroundLayer& layer : layers) {
    lists.Images.push_back(layer.Image);
    lists.X.push_back(layer.X), lists.Y.push_back(layer.Y);
    lists.Sizes.push_back(layer.Size);
    lists.Repeats.push_back(layer.Repeat);
    lists.Attachments.push_back(layer.Attachment);
    lists.Origins.push_back(layer.Origin), lists.Clips.push_back(layer.Clip);
  }
  return lists;
}

std::vector<TBackgroundLayer> TBackgroundLists::Layers() const {
  std::vector<TBackgroundLayer> layers;
  const TBackgroundLayer initial;
  // A list that is too short repeats from its start, as CSS has it: with three images and two
  // sizes the third image gets the first size. An empty list gives the initial value.
  auto at = [](const auto& list, size_t i, auto fallback) { return list.empty() ? fallback : list[i % list.size()]; };
  // The number of images sets the number of layers; surplus entries of other lists are ignored.
  for (size_t i = 0; i < Images.size(); ++i) {
    // Skipped only here, with i still counting it: in "none, a.png" the second image gets the
    // second entry of the other lists.
    if (Images[i].empty()) continue;  // none paints nothing
    layers.push_back({Images[i], at(X, i, initial.X), at(Y, i, initial.Y), at(Sizes, i, initial.Size),
                      at(Repeats, i, initial.Repeat), at(Attachments, i, initial.Attachment),
                      at(Origins, i, initial.Origin), at(Clips, i, initial.Clip)});
  }
  return layers;
}

TPropertyId PropertyId(std::wstring_view name) {
  // The prefixed names older themes still write, for the properties they became, and
  // flow-relative names for their physical sides.
  static const std::pair<std::wstring_view, std::wstring_view> aliases[] = {
      {L"-webkit-box-sizing", L"box-sizing"},       {L"-moz-box-sizing", L"box-sizing"},
      {L"-webkit-border-radius", L"border-radius"}, {L"-moz-border-radius", L"border-radius"},
      {L"-webkit-flex", L"flex"},                   {L"-ms-flex", L"flex"},
      {L"-webkit-flex-direction", L"flex-direction"}, {L"-webkit-flex-wrap", L"flex-wrap"},
      {L"-webkit-flex-flow", L"flex-flow"},         {L"-webkit-flex-grow", L"flex-grow"},
      {L"-webkit-flex-shrink", L"flex-shrink"},     {L"-webkit-flex-basis", L"flex-basis"},
      {L"-webkit-justify-content", L"justify-content"}, {L"-webkit-align-items", L"align-items"},
      {L"-webkit-align-self", L"align-self"},       {L"-webkit-align-content", L"align-content"},
      {L"-webkit-order", L"order"},
      // Flow-relative borders and offsets, for horizontal left-to-right text.
      {L"border-block-start", L"border-top"},       {L"border-block-end", L"border-bottom"},
      {L"border-inline-start", L"border-left"},     {L"border-inline-end", L"border-right"},
      {L"border-block-start-width", L"border-top-width"}, {L"border-block-end-width", L"border-bottom-width"},
      {L"border-inline-start-width", L"border-left-width"}, {L"border-inline-end-width", L"border-right-width"},
      {L"border-block-start-style", L"border-top-style"}, {L"border-block-end-style", L"border-bottom-style"},
      {L"border-inline-start-style", L"border-left-style"}, {L"border-inline-end-style", L"border-right-style"},
      {L"border-block-start-color", L"border-top-color"}, {L"border-block-end-color", L"border-bottom-color"},
      {L"border-inline-start-color", L"border-left-color"}, {L"border-inline-end-color", L"border-right-color"},
      {L"inset-block-start", L"top"},               {L"inset-block-end", L"bottom"},
      {L"inset-inline-start", L"left"},             {L"inset-inline-end", L"right"},
      {L"border-start-start-radius", L"border-top-left-radius"},
      {L"border-start-end-radius", L"border-top-right-radius"},
      {L"border-end-start-radius", L"border-bottom-left-radius"},
      {L"border-end-end-radius", L"border-bottom-right-radius"},
      {L"grid-row-gap", L"row-gap"},                {L"grid-column-gap", L"column-gap"},
      {L"grid-gap", L"gap"},
  };
  // None of the target names is an alias itself, so going on after a match does no harm. The
  // comparison is exact, so names are expected in lower case.
  for (const auto& [alias, property] : aliases)
    if (name == alias) name = property;
  const TTable& table = Table();
  // An unknown name gives kUnknownProperty, which callers have to check for, since the functions
  // below use the id as an index without testing it.
  auto found = table.Ids.find(name);
  return found == table.Ids.end() ? kUnknownProperty : found->second;
}

bool IsEarlyProperty(TPropertyId id) { return Table().Properties[id].Early; }
bool IsInheritedProperty(TPropertyId id) { return Table().Properties[id].Inherited; }

// Applies one declaration and returns whether it was valid; an invalid one leaves the style as it
// was, so an earlier declaration stays in force. id has to be a known property.
bool ApplyProperty(TPropertyId id, std::span<const css::TComponentValue> value, TStyleBuilder& builder) {
  TValueReader reader(value);
  const TComponentValue* first = reader.Peek();
  if (!first) return false;
  if (first->Kind == TComponentValue::TKind::Token && first->Token.Kind == TTokenKind::Ident) {
    // A copy of the reader looks ahead, so the original still stands at the first component when
    // the property's parser runs. The CSS-wide keywords count only as the whole value, not as one
    // word among others.
    TValueReader rest = reader;
    rest.Take();
    if (rest.AtEnd()) {
      const std::wstring& word = first->Token.Text;
      if (EqualsIgnoringCase(word, L"inherit")) return ApplyKeyword(id, TWideKeyword::Inherit, builder), true;
      if (EqualsIgnoringCase(word, L"initial")) return ApplyKeyword(id, TWideKeyword::Initial, builder), true;
      // revert goes back to the user agent's value; unset is the closest this engine has.
      if (EqualsIgnoringCase(word, L"unset") || EqualsIgnoringCase(word, L"revert") ||
          EqualsIgnoringCase(word, L"revert-layer"))
        return UnsetProperty(id, builder), true;
    }
  }
  bool quirky = builder.Quirks && Table().Quirky[id];
  // Both sets of units get the flag, as font-size measures with FontUnits and the rest with Units.
  // It is cleared right after parsing, so that the quirk does not spill over to the next property.
  builder.Units.UnitlessPixels = builder.FontUnits.UnitlessPixels = quirky;
  bool valid = Table().Properties[id].Parse(reader, builder);
  builder.Units.UnitlessPixels = builder.FontUnits.UnitlessPixels = false;
  return valid;
}

void UnsetProperty(TPropertyId id, TStyleBuilder& builder) { ApplyKeyword(id, TWideKeyword::Unset, builder); }

// Adjusts a font size when the element switches between monospace and other faces. The family, the
// size and the zoom of style have to be set by now, and lengths in em should be read only
// afterwards.
void ScaleMonospaceSize(TComputedStyle& style, const TComputedStyle& parent) {
  // Only a family list of monospace alone counts; "Consolas, monospace" keeps the ordinary sizes.
  auto monospace = [](const TComputedStyle& s) { return s.FontFamily.size() == 1 && s.FontFamily[0] == L"monospace"; };
  bool mono = monospace(style);
  // A size the author fixed is left alone, and so is one whose parent is of the same kind, because
  // it was adjusted further up.
  if (style.FontSizeAbsolute || mono == monospace(parent)) return;
  // With a keyword the size is looked up again: medium goes from 16 to 13, times the zoom.
  // Otherwise it is scaled by the ratio of the two medium sizes, so 32px becomes 26px, and back
  // again on the way out of monospace.
  if (style.FontSizeKeyword)
    style.FontSize = KeywordFontSize(style.FontSizeKeyword, mono) * style.Zoom;
  else
    style.FontSize *= mono ? 13.f / 16 : 16.f / 13;
}

// The starting point for a child: initial values with the parent's inherited properties copied
// over. It is found by the Inherited flags, so a new inherited property needs no change here.
TComputedStyle InheritedFrom(const TComputedStyle& parent) {
  TComputedStyle style;
  // Stays empty, as no background property is inherited.
  TBackgroundLists lists;
  TStyleBuilder builder{style, parent, {}, {}, {}, {}};
  const TTable& table = Table();
  for (const TProperty& property : table.Properties)
    if (property.Inherited && property.Copy) property.Copy(builder, TSource{parent, lists, false});
  // Zoom is not an entry of the table, so the loop above does not reach it.
  style.Zoom = parent.Zoom;
  return style;
}

// Settles what depends on several properties at once. It has to run after the last declaration,
// when color, the border styles and the background lists are final.
void FinishStyle(TStyleBuilder& b) {
  TComputedStyle& s = b.Style;
  for (int i = 0; i < 4; ++i) {
    TBorderSide& side = s.*kSides[i];
    // Only now is the element's final color known. The marked fields get it as a real colour,
    // which is also what children inherit.
    if (b.CurrentColor & kSideColors[i]) side.Color = s.Color;
    // A border without a visible style takes up no room, whatever width was set. The style itself
    // is kept, so hidden can still be told from none.
    if (side.Style == TBorderStyle::None || side.Style == TBorderStyle::Hidden) side.Width = 0;
  }
  if (b.CurrentColor & ColorOutline) s.Outline.Color = s.Color;
  if (s.Outline.Style == TBorderStyle::None) s.Outline.Width = 0;
  if (b.CurrentColor & ColorTextDecoration) s.TextDecorationColor = s.Color;
  if (b.CurrentColor & ColorBackground) s.BackgroundColor = s.Color;
  // A line height given as a factor stays within range once multiplied by the font size.
  if (s.LineHeight.Kind == TLineHeight::TKind::Number && s.LineHeight.Value * s.FontSize > kMaxPixels)
    s.LineHeight.Value = kMaxPixels / s.FontSize;
  // Builds the layers from the separate lists, so the background longhands could be set in any
  // order before.
  s.Background = b.Backgrounds.Layers();
}

// Makes an address absolute against base. Whenever that is not possible, the trimmed address comes
// back as it is.
std::wstring ResolveUrl(std::wstring_view base, std::wstring_view address) {
  std::wstring relative(address);
  // Addresses are trimmed of white space (and may not hold control characters).
  while (!relative.empty() && relative.back() <= L' ') relative.pop_back();
  size_t start = 0;
  while (start < relative.size() && relative[start] <= L' ') ++start;
  relative.erase(0, start);
  // An empty address stays empty, so it goes on meaning no image and does not turn into the
  // address of the base itself.
  if (base.empty() || relative.empty()) return relative;
  // UrlCombineW needs text that ends in a null character, which a string_view does not promise.
  std::wstring baseText(base);
  // On the way in this is the room in the buffer, on the way out the length of the result without
  // its terminator, and the string is cut to it. A result that does not fit makes the call fail.
  DWORD size = INTERNET_MAX_URL_LENGTH;
  std::wstring combined(size, L'\0');
  if (FAILED(UrlCombineW(baseText.c_str(), relative.c_str(), combined.data(), &size, 0))) return relative;
  combined.resize(size);
  return combined;
}

}  // namespace style
