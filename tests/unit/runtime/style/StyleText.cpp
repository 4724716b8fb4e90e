/*
 * Computes a style from declaration text with no document or selector matching: the parsed
 * declarations go to ComputeStyle in their written order.
 */
#include "StyleText.h"

#include <string>
#include <vector>

#include "runtime/css/Parser.h"
#include "runtime/style/Compute.h"

using namespace style;

TComputedStyle StyleFrom(std::wstring_view declarations, const TComputedStyle& parent, TFontRatios* fonts) {
  static const std::wstring base = L"http://help.test/css/site.css";
  std::vector<css::TDeclaration> parsed = css::ParseDeclarationList(declarations);
  std::vector<TCascadedDeclaration> cascaded;
  for (const css::TDeclaration& declaration : parsed) {
    TPropertyId id = declaration.Name.starts_with(L"--") ? kUnknownProperty : PropertyId(declaration.Name);
    if (id == kUnknownProperty && !declaration.Name.starts_with(L"--")) continue;
    // The entry points into parsed and at base, so both must stay put until ComputeStyle returns.
    // Custom properties travel under kUnknownProperty and are told apart by their name.
    cascaded.push_back({&declaration, id, &base, ContainsVar(declaration.Value)});
  }
  TCustomPropertiesPtr none;
  TUnits units{16, 16, 800, 600};
  units.Fonts = fonts;
  return ComputeStyle({parent, none, units}, cascaded).Style;
}
