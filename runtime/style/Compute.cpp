#include "runtime/style/Compute.h"

#include <vector>

namespace style {

namespace {

bool IsCustom(const TCascadedDeclaration& declaration) { return declaration.Id == kUnknownProperty; }

void Apply(const TCascadedDeclaration& declaration, const TCustomProperties& custom, TStyleBuilder& builder) {
  builder.BaseUrl = *declaration.BaseUrl;
  const std::vector<css::TComponentValue>& value = declaration.Declaration->Value;
  if (!declaration.HasVar) {
    ApplyProperty(declaration.Id, value, builder);
    return;
  }
  std::optional<std::vector<css::TComponentValue>> substituted = SubstituteVariables(value, custom);
  // Invalid at computed-value time: the property is unset, not left to earlier declarations.
  if (!substituted || !ApplyProperty(declaration.Id, *substituted, builder)) UnsetProperty(declaration.Id, builder);
}

// CSS Display's blockification: the block-level form of an inline-level display.
TDisplay Blockified(TDisplay display) {
  switch (display) {
    case TDisplay::Inline: case TDisplay::InlineBlock: case TDisplay::TableRowGroup: case TDisplay::TableHeaderGroup:
    case TDisplay::TableFooterGroup: case TDisplay::TableRow: case TDisplay::TableColumnGroup:
    case TDisplay::TableColumn: case TDisplay::TableCell: case TDisplay::TableCaption:
      return TDisplay::Block;
    case TDisplay::InlineTable: return TDisplay::Table;
    case TDisplay::InlineFlex: return TDisplay::Flex;
    default: return display;
  }
}

// A top or bottom margin is quirky when the declaration that gave it last is the flow-relative
// longhand in -quirk-em, as the user agent's sheet writes them.
void MarkQuirkyMargins(TComputedStyle& style, std::span<const TCascadedDeclaration> declarations) {
  static const TPropertyId margin = PropertyId(L"margin"), block = PropertyId(L"margin-block"),
                           top = PropertyId(L"margin-top"), bottom = PropertyId(L"margin-bottom"),
                           start = PropertyId(L"margin-block-start"), end = PropertyId(L"margin-block-end");
  auto quirky = [](const TCascadedDeclaration& d) {
    for (const css::TComponentValue& v : d.Declaration->Value)
      if (v.Kind == css::TComponentValue::TKind::Token && v.Token.Kind != css::TToken::TKind::Whitespace)
        return v.Token.Kind == css::TToken::TKind::Dimension && v.Token.Text == L"-quirk-em";
    return false;
  };
  style.MarginTopQuirky = style.MarginBottomQuirky = false;
  for (const TCascadedDeclaration& d : declarations) {
    if (d.Id == margin || d.Id == block || d.Id == top || d.Id == start) style.MarginTopQuirky = d.Id == start && quirky(d);
    if (d.Id == margin || d.Id == block || d.Id == bottom || d.Id == end) style.MarginBottomQuirky = d.Id == end && quirky(d);
  }
}

}  // namespace

TComputed ComputeStyle(const TComputeContext& context, std::span<const TCascadedDeclaration> declarations) {
  std::vector<TCustomDeclaration> customs;
  for (const TCascadedDeclaration& declaration : declarations)
    if (IsCustom(declaration)) customs.push_back({&declaration.Declaration->Name, declaration.Declaration->Value});
  TComputed result{InheritedFrom(context.Parent), ComputeCustomProperties(context.ParentCustom, customs)};
  static const TCustomProperties kNone;
  const TCustomProperties& custom = result.Custom ? *result.Custom : kNone;

  TStyleBuilder builder{result.Style, context.Parent, context.Units, context.Units, {}, {}};
  builder.Quirks = context.Quirks;
  builder.Units.Face = &result.Style;
  builder.FontUnits.Face = &context.Parent;
  builder.FontUnits.FontSize = context.Parent.FontSize;
  if (context.IsRoot) builder.FontUnits.RootFontSize = context.Parent.FontSize;  // the initial one
  // Font size and colour first, so that em and currentColor are known whatever the order;
  // then every declaration in order, these again included, so that shorthands that reset
  // them (font) keep their place in the cascade.
  for (const TCascadedDeclaration& declaration : declarations)
    if (!IsCustom(declaration) && IsEarlyProperty(declaration.Id)) Apply(declaration, custom, builder);
  ScaleMonospaceSize(result.Style, context.Parent);
  builder.Units.FontSize = result.Style.FontSize;
  if (context.IsRoot) builder.Units.RootFontSize = result.Style.FontSize;
  for (const TCascadedDeclaration& declaration : declarations)
    if (!IsCustom(declaration)) Apply(declaration, custom, builder);
  result.Style.FontSize = builder.Units.FontSize;  // the second pass set it again, unscaled
  FinishStyle(builder);
  MarkQuirkyMargins(result.Style, declarations);

  TComputedStyle& style = result.Style;
  bool absolute = style.Position == TPosition::Absolute || style.Position == TPosition::Fixed;
  if (absolute) style.Float = TFloat::None;
  bool flexItem = context.Parent.Display == TDisplay::Flex || context.Parent.Display == TDisplay::InlineFlex;
  if (absolute || style.Float != TFloat::None || context.IsRoot || flexItem) style.Display = Blockified(style.Display);
  if (context.IsRoot && style.Display == TDisplay::Contents) style.Display = TDisplay::Block;
  return result;
}

}  // namespace style
