// The CSS properties the engine knows, longhands and shorthands: each parses its value from
// component values and writes the computed result into the element's style. Values are
// computed as they are read, so a declaration is applied after the ones it overrides
// (the cascade's order) and after the element's font size and colour are known.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/css/Syntax.h"
#include "runtime/style/ComputedStyle.h"
#include "runtime/style/Values.h"

namespace style {

using TPropertyId = int;
constexpr TPropertyId kUnknownProperty = -1;

// Background longhands are lists that only line up into layers once the cascade is done
// (the number of images decides the number of layers). An empty list stands for the initial
// value, so that an element without a background costs nothing here.
struct TBackgroundLists {
  std::vector<std::wstring> Images;
  std::vector<TLength> X, Y;
  std::vector<TBackgroundSize> Sizes;
  std::vector<TBackgroundRepeat> Repeats;
  std::vector<TBackgroundAttachment> Attachments;
  std::vector<TBackgroundBox> Origins, Clips;

  static TBackgroundLists Of(const std::vector<TBackgroundLayer>& layers);
  std::vector<TBackgroundLayer> Layers() const;
};

// The colours that are currentColor until the element's own colour is known.
enum TColorField : unsigned {
  ColorBorderTop = 1, ColorBorderRight = 2, ColorBorderBottom = 4, ColorBorderLeft = 8, ColorOutline = 16,
  ColorTextDecoration = 32, ColorBackground = 64,
};
constexpr unsigned kCurrentColorInitially = 63;  // all but the background, whose initial is transparent

// One element's style while its declarations are applied.
struct TStyleBuilder {
  TComputedStyle& Style;
  const TComputedStyle& Parent;
  TUnits Units;      // em: the element's own font size
  TUnits FontUnits;  // what font-size computes against: em is the parent's font size
  std::wstring_view BaseUrl;  // of the sheet the declaration came from, for url()
  TBackgroundLists Backgrounds;
  unsigned CurrentColor = kCurrentColorInitially;  // TColorField bits of the colours that are currentColor
  bool Quirks = false;  // the document is in quirks mode
};

TPropertyId PropertyId(std::wstring_view name);
// The font and colour are applied first as well: the other properties compute against them.
bool IsEarlyProperty(TPropertyId id);
bool IsInheritedProperty(TPropertyId id);

// Applies a value; false when it is not valid for the property (the style is left as it was).
// CSS-wide keywords (inherit, initial, unset, revert) are understood here.
bool ApplyProperty(TPropertyId id, std::span<const css::TComponentValue> value, TStyleBuilder& builder);
// What an invalid value at computed-value time (a failed var()) leaves: the property unset.
void UnsetProperty(TPropertyId id, TStyleBuilder& builder);

// The style an element starts from: the parent's inherited properties, initial values elsewhere.
TComputedStyle InheritedFrom(const TComputedStyle& parent);
// Monospace alone has sizes of its own (medium is 13px): a size that is not an absolute length
// changes with a change to or from it, as in browsers.
void ScaleMonospaceSize(TComputedStyle& style, const TComputedStyle& parent);
// Puts into the style what is computed from several properties together once all are applied:
// border and outline widths of style none, currentColor defaults, the background layers.
void FinishStyle(TStyleBuilder& builder);

// An address in url() or a string, resolved against the base.
std::wstring ResolveUrl(std::wstring_view base, std::wstring_view address);

}  // namespace style
