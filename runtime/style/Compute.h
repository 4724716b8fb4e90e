// One element's computed style from the declarations that apply to it, in cascade order
// (lowest priority first): custom properties first, then font size and colour, then the rest,
// with var() substituted; finished with the fix-ups CSS makes across properties (display
// blockified for floats, absolutes, the root and flex items).
#pragma once
#include <span>
#include <string>

#include "runtime/css/Syntax.h"
#include "runtime/style/ComputedStyle.h"
#include "runtime/style/Properties.h"
#include "runtime/style/Variables.h"

namespace style {

struct TCascadedDeclaration {
  const css::TDeclaration* Declaration;
  TPropertyId Id;               // kUnknownProperty for a custom property
  const std::wstring* BaseUrl;  // of the sheet it came from
  bool HasVar;
};

// Where the element stands: the root element's rem is the initial font size.
struct TComputeContext {
  const TComputedStyle& Parent;
  const TCustomPropertiesPtr& ParentCustom;
  TUnits Units;  // RootFontSize and the viewport; FontSize is set here
  bool IsRoot = false;
  bool Quirks = false;  // the document is in quirks mode
};

struct TComputed {
  TComputedStyle Style;
  TCustomPropertiesPtr Custom;
};

TComputed ComputeStyle(const TComputeContext& context, std::span<const TCascadedDeclaration> declarations);

}  // namespace style
