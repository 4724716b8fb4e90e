/*
 * Flattens parsed style sheets into one list of rules in order of appearance. Add parses a text
 * and AddRules walks it, calling itself for nested, conditional and imported rules, while a
 * TContext carries the base address, the media queries around the rule and the chain of imports.
 * AddStyle appends a rule with what the context holds at that moment. @supports is decided here,
 * once, by trying the property parsers; media queries are kept with the rule and judged by
 * MediaHolds against a viewport.
 */
#include "runtime/style/StyleSheets.h"

#include <algorithm>

#include "runtime/css/Parser.h"
#include "runtime/css/Tokenizer.h"

namespace style {

using css::TComponentValue;
using css::TRule;
using TTokenKind = css::TToken::TKind;

namespace {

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
  // The value is applied to throwaway styles and only the success counts. With var() in it the
  // value is not known yet, so it passes as supported.
  TComputedStyle style, parent;
  TStyleBuilder builder{style, parent, {}, {}, {}, {}};
  return ContainsVar(value) || ApplyProperty(id, value, builder);
}

// Nothing, as against false, means the condition could not be read. The two are kept apart, since
// not would otherwise turn an unreadable condition into a true one.
std::optional<bool> SupportsCondition(TValueReader& r, int depth);

std::optional<bool> SupportsInParens(TValueReader& r, int depth) {
  const TComponentValue* value = r.Take();
  if (!value || depth > 16) return std::nullopt;
  if (IsFunction(*value, L"selector")) return css::ParseSelectorList(value->Children).has_value();
  if (value->Kind != TComponentValue::TKind::Block || value->Token.Kind != TTokenKind::OpenParen)
    return std::nullopt;
  TValueReader inner(value->Children);
  // The first value tells a nested condition from a declaration: ((display: grid) and (color:
  // red)) holds a block first, (display: grid) an identifier.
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
  // The first joining word settles which one the loop takes. In (a: b) and (c: d) or (e: f) it
  // stops at or, and Supports then fails as the reader is not at the end.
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

}  // namespace

// Declarations point into Source, so Source must not change afterwards. Custom properties are kept
// under kUnknownProperty, other unknown names are dropped, and a dropped declaration does not set
// HasImportant.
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

// Where the rules being added stand: the sheet they come from and the queries around them.
struct TStyleSheets::TContext {
  const std::wstring* BaseUrl;
  std::vector<std::shared_ptr<const css::TMediaQueryList>> Media;
  const TImportLoader& Loader;
  std::vector<std::wstring> Importing;  // the addresses of the sheets being read, outermost first
};

void TStyleSheets::Add(std::wstring_view text, std::wstring baseUrl, const TImportLoader& loader,
                       std::wstring_view media) {
  css::TStyleSheet sheet = css::ParseStyleSheet(text);
  // A deque keeps its strings in place as more are added at the end, and the declarations hold
  // pointers to them.
  FBaseUrls.push_back(std::move(baseUrl));
  TContext context{&FBaseUrls.back(), {}, loader, {FBaseUrls.back()}};
  if (!media.empty())
    context.Media.push_back(
        std::make_shared<const css::TMediaQueryList>(css::ParseMediaQueryList(css::ParseComponentValues(media))));
  AddRules(sheet.Rules, nullptr, context);
}

void TStyleSheets::AddStyle(const css::TSelectorList& selectors, std::vector<css::TDeclaration>& declarations,
                            const TContext& context) {
  // Moves the declarations out of the parsed rule, so they can be added only once. A block left
  // with no known declaration adds no rule.
  auto block = std::make_unique<TDeclarationBlock>(std::move(declarations), context.BaseUrl);
  if (!block->Declarations.empty()) FRules.push_back({selectors, std::move(block), context.Media});
}

void TStyleSheets::AddRules(std::vector<TRule>& rules, const css::TSelectorList* parent, TContext& context) {
  for (TRule& rule : rules) {
    switch (rule.Kind) {
      case TRule::TKind::Style: {
        std::optional<css::TSelectorList> selectors = css::ParseSelectorList(rule.Prelude, parent);
        if (!selectors) break;
        AddStyle(*selectors, rule.Declarations, context);
        // Nested rules go in after the rule's own declarations and so win at equal specificity.
        AddRules(rule.Rules, &*selectors, context);
        break;
      }
      case TRule::TKind::NestedDeclarations:
        if (parent) AddStyle(*parent, rule.Declarations, context);
        break;
      case TRule::TKind::Media:
        context.Media.push_back(std::make_shared<const css::TMediaQueryList>(css::MediaQueriesOf(rule)));
        if (parent) AddStyle(*parent, rule.Declarations, context);
        AddRules(rule.Rules, parent, context);
        context.Media.pop_back();
        break;
      case TRule::TKind::Import: {
        // Importing starts with the added sheet itself, so its size is 1 there and 9 inside the
        // eighth level of import, where 9 > 8 stops the next. FImports counts over all sheets
        // added, failed loads included.
        if (!context.Loader || static_cast<int>(context.Importing.size()) > kMaxImportDepth || FImports >= kMaxImports)
          break;
        std::wstring address = ResolveUrl(*context.BaseUrl, rule.Address);
        // A sheet that imports itself, directly or through others, is not read again.
        if (std::find(context.Importing.begin(), context.Importing.end(), address) != context.Importing.end()) break;
        ++FImports;
        std::optional<std::wstring> text = context.Loader(address);
        if (!text) break;
        css::TStyleSheet imported = css::ParseStyleSheet(*text);
        // From here on the context describes the imported sheet; it is put back afterwards, or the
        // importer's later rules would get the wrong base address and queries.
        FBaseUrls.push_back(address);
        const std::wstring* importer = context.BaseUrl;
        context.BaseUrl = &FBaseUrls.back();
        context.Media.push_back(std::make_shared<const css::TMediaQueryList>(css::MediaQueriesOf(rule)));
        context.Importing.push_back(address);
        AddRules(imported.Rules, nullptr, context);
        context.Importing.pop_back();
        context.Media.pop_back();
        context.BaseUrl = importer;
        break;
      }
      case TRule::TKind::Other:
        // @layer's rules count (in order, layers not ranked); @supports' when its condition
        // holds; @container's never, as no container is queried.
        if (rule.AtName == L"layer" || (rule.AtName == L"supports" && Supports(rule.Prelude))) {
          if (parent) AddStyle(*parent, rule.Declarations, context);
          AddRules(rule.Rules, parent, context);
        }
        break;
    }
  }
}

bool MediaHolds(const TSheetRule& rule, const TViewport& viewport) {
  css::TMediaEnvironment environment{viewport.Width, viewport.Height, viewport.Width, viewport.Height, viewport.Zoom};
  // Queries from nested rules are separate lists that must each hold; a rule with none applies at
  // any viewport.
  for (const auto& queries : rule.Media)
    if (!css::Evaluate(*queries, environment)) return false;
  return true;
}

}  // namespace style
