#include "runtime/style/StyleSheets.h"

#include <algorithm>

#include "runtime/css/Parser.h"
#include "runtime/css/Tokenizer.h"

namespace style {

using css::TComponentValue;
using css::TRule;
using TTokenKind = css::TToken::TKind;

namespace {

using TMedia = std::vector<std::shared_ptr<const std::vector<TComponentValue>>>;

// @supports: a declaration is supported when this engine knows the property and reads the value.
bool DeclarationSupported(std::span<const TComponentValue> declaration) {
  TValueReader reader(declaration);
  const TComponentValue* name = reader.Take();
  if (!name || name->Kind != TComponentValue::TKind::Token || name->Token.Kind != TTokenKind::Ident ||
      !reader.TakeDelim(L':'))
    return false;
  if (name->Token.Text.starts_with(L"--")) return true;
  TPropertyId id = PropertyId(css::LowerAscii(name->Token.Text));
  if (id == kUnknownProperty) return false;
  std::vector<TComponentValue> value(declaration.begin() + reader.Position(), declaration.end());
  TComputedStyle style, parent;
  TStyleBuilder builder{style, parent, {}, {}, {}, {}};
  return ContainsVar(value) || ApplyProperty(id, value, builder);
}

std::optional<bool> SupportsCondition(TValueReader& r, int depth);

std::optional<bool> SupportsInParens(TValueReader& r, int depth) {
  const TComponentValue* value = r.Take();
  if (!value || depth > 16) return std::nullopt;
  if (IsFunction(*value, L"selector")) return css::ParseSelectorList(value->Children).has_value();
  if (value->Kind != TComponentValue::TKind::Block || value->Token.Kind != TTokenKind::OpenParen)
    return std::nullopt;
  TValueReader inner(value->Children);
  const TComponentValue* first = inner.Peek();
  if (first && (first->Kind == TComponentValue::TKind::Block || IsIdent(*first, L"not") ||
                IsFunction(*first, L"selector"))) {
    std::optional<bool> condition = SupportsCondition(inner, depth + 1);
    return condition && inner.AtEnd() ? condition : std::nullopt;
  }
  return DeclarationSupported(value->Children);
}

std::optional<bool> SupportsCondition(TValueReader& r, int depth) {
  if (r.TakeIdent(L"not")) {
    std::optional<bool> inner = SupportsInParens(r, depth);
    return inner ? std::optional(!*inner) : std::nullopt;
  }
  std::optional<bool> result = SupportsInParens(r, depth);
  if (!result) return std::nullopt;
  bool conjunction = r.Peek() && IsIdent(*r.Peek(), L"and");
  while (r.TakeIdent(conjunction ? L"and" : L"or")) {
    std::optional<bool> next = SupportsInParens(r, depth);
    if (!next) return std::nullopt;
    result = conjunction ? *result && *next : *result || *next;
  }
  return result;
}

bool Supports(const std::vector<TComponentValue>& prelude) {
  TValueReader reader(prelude);
  std::optional<bool> result = SupportsCondition(reader, 0);
  return result.value_or(false) && reader.AtEnd();
}

// The media queries of an @import: what follows its address, layer() and supports().
std::vector<TComponentValue> ImportMedia(const std::vector<TComponentValue>& prelude) {
  TValueReader reader(prelude);
  reader.Take();
  while (const TComponentValue* value = reader.Peek()) {
    if (IsIdent(*value, L"layer") || IsFunction(*value, L"layer") || IsFunction(*value, L"supports")) {
      reader.Take();
      continue;
    }
    break;
  }
  return {prelude.begin() + std::min(reader.Position(), prelude.size()), prelude.end()};
}

}  // namespace

TDeclarationBlock::TDeclarationBlock(std::vector<css::TDeclaration> source, const std::wstring* baseUrl)
    : Source(std::move(source)) {
  for (const css::TDeclaration& declaration : Source) {
    bool custom = declaration.Name.starts_with(L"--");
    TPropertyId id = custom ? kUnknownProperty : PropertyId(declaration.Name);
    if (!custom && id == kUnknownProperty) continue;
    Declarations.push_back({&declaration, id, baseUrl, !custom && ContainsVar(declaration.Value)});
    HasImportant = HasImportant || declaration.Important;
  }
}

void TStyleSheets::Add(std::wstring_view text, std::wstring baseUrl, const TImportLoader& loader) {
  css::TStyleSheet sheet = css::ParseStyleSheet(text);
  FBaseUrls.push_back(std::move(baseUrl));
  TMedia media;
  std::vector<std::wstring> importing{FBaseUrls.back()};
  AddRules(sheet.Rules, &FBaseUrls.back(), media, loader, importing);
}

void TStyleSheets::AddRules(std::vector<TRule>& rules, const std::wstring* baseUrl, TMedia& media,
                            const TImportLoader& loader, std::vector<std::wstring>& importing) {
  for (TRule& rule : rules) {
    switch (rule.Kind) {
      case TRule::TKind::Style: {
        std::optional<css::TSelectorList> selectors = css::ParseSelectorList(rule.Prelude);
        if (!selectors) break;
        auto block = std::make_unique<TDeclarationBlock>(std::move(rule.Declarations), baseUrl);
        if (block->Declarations.empty()) break;
        FRules.push_back({std::move(*selectors), std::move(block), media});
        break;
      }
      case TRule::TKind::Media:
        media.push_back(std::make_shared<const std::vector<TComponentValue>>(std::move(rule.Prelude)));
        AddRules(rule.Rules, baseUrl, media, loader, importing);
        media.pop_back();
        break;
      case TRule::TKind::Import: {
        if (!loader || static_cast<int>(importing.size()) > kMaxImportDepth || FImports >= kMaxImports) break;
        std::wstring address = ResolveUrl(*baseUrl, rule.Address);
        // A sheet that imports itself, directly or through others, is not read again.
        if (std::find(importing.begin(), importing.end(), address) != importing.end()) break;
        ++FImports;
        std::optional<std::wstring> text = loader(address);
        if (!text) break;
        css::TStyleSheet imported = css::ParseStyleSheet(*text);
        FBaseUrls.push_back(address);
        media.push_back(std::make_shared<const std::vector<TComponentValue>>(ImportMedia(rule.Prelude)));
        importing.push_back(address);
        AddRules(imported.Rules, &FBaseUrls.back(), media, loader, importing);
        importing.pop_back();
        media.pop_back();
        break;
      }
      case TRule::TKind::Other:
        // @layer's rules count (in order, layers not ranked); @supports' when its condition
        // holds; @container's never, as no container is queried.
        if (rule.AtName == L"layer" || (rule.AtName == L"supports" && Supports(rule.Prelude)))
          AddRules(rule.Rules, baseUrl, media, loader, importing);
        break;
    }
  }
}

bool MediaHolds(const TSheetRule& rule, const TViewport& viewport) {
  for (const auto& queries : rule.Media)
    if (!MediaMatches(*queries, viewport)) return false;
  return true;
}

}  // namespace style
