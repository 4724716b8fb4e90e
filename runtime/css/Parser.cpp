#include "runtime/css/Parser.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "runtime/css/Selector.h"
#include "runtime/css/Tokenizer.h"

namespace css {

namespace {
using K = TToken::TKind;

// At-rules whose block holds rules, and those whose block holds declarations; every other
// at-rule's block is skipped.
constexpr std::wstring_view kRuleListAtRules[] = {L"media", L"supports", L"layer", L"container"};
constexpr std::wstring_view kDeclarationAtRules[] = {L"font-face", L"page"};

bool IsOneOf(std::wstring_view name, const auto& names) {
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

K CloserOf(K opener) {
  switch (opener) {
    case K::OpenCurly: return K::CloseCurly;
    case K::OpenSquare: return K::CloseSquare;
    default: return K::CloseParen;  // ( and functions
  }
}

bool IsOpener(K kind) { return kind == K::OpenCurly || kind == K::OpenSquare || kind == K::OpenParen || kind == K::Function; }

bool IsWhitespace(const TComponentValue& value) {
  return value.Kind == TComponentValue::TKind::Token && value.Token.Kind == K::Whitespace;
}

void TrimWhitespace(std::vector<TComponentValue>& values) {
  while (!values.empty() && IsWhitespace(values.back())) values.pop_back();
  auto first = std::find_if_not(values.begin(), values.end(), IsWhitespace);
  values.erase(values.begin(), first);
}

// The address of an @import: a string, a url token or url("...").
std::optional<std::wstring> ImportAddressOf(const std::vector<TComponentValue>& prelude) {
  auto first = std::find_if_not(prelude.begin(), prelude.end(), IsWhitespace);
  if (first == prelude.end()) return std::nullopt;
  const TToken& token = first->Token;
  if (first->Kind == TComponentValue::TKind::Token && (token.Kind == K::String || token.Kind == K::Url))
    return token.Text;
  if (first->Kind == TComponentValue::TKind::Function && EqualsIgnoringCase(token.Text, L"url")) {
    auto argument = std::find_if_not(first->Children.begin(), first->Children.end(), IsWhitespace);
    if (argument != first->Children.end() && argument->Token.Kind == K::String) return argument->Token.Text;
  }
  return std::nullopt;
}

// The declaration of a name, the colon after it and the values up to its ';', with its
// !important taken off.
TDeclaration MakeDeclaration(const std::wstring& name, std::vector<TComponentValue> values) {
  TDeclaration declaration;
  declaration.Name = name.starts_with(L"--") ? name : LowerAscii(name);
  declaration.Value = std::move(values);
  std::vector<TComponentValue>& value = declaration.Value;
  TrimWhitespace(value);
  // "!" then "important", white space allowed between and after.
  if (!value.empty() && value.back().Kind == TComponentValue::TKind::Token && value.back().Token.Kind == K::Ident &&
      EqualsIgnoringCase(value.back().Token.Text, L"important")) {
    size_t bang = value.size() - 1;
    while (bang > 0 && IsWhitespace(value[bang - 1])) --bang;
    if (bang > 0 && value[bang - 1].Kind == TComponentValue::TKind::Token && value[bang - 1].Token.Kind == K::Delim &&
        value[bang - 1].Token.Text == L"!") {
      value.resize(bang - 1);
      TrimWhitespace(value);
      declaration.Important = true;
    }
  }
  return declaration;
}

// What a block holds, as the rule it belongs to says: declarations, rules, or both.
enum class TBlock {
  StyleRule,        // declarations and nested rules
  GroupRule,        // @media and the like at the top: rules
  NestedGroupRule,  // @media and the like inside a style rule: declarations and nested rules
  Descriptors,      // @font-face, @page: declarations
};

bool KeepsDeclarations(TBlock block) { return block != TBlock::GroupRule; }
bool KeepsRules(TBlock block) { return block == TBlock::StyleRule || block == TBlock::GroupRule || block == TBlock::NestedGroupRule; }
bool InStyleRule(TBlock block) { return block == TBlock::StyleRule || block == TBlock::NestedGroupRule; }

class TParser {
public:
  explicit TParser(std::wstring_view text) : FTokens(text) {}

  // "Consume a stylesheet's contents".
  void ConsumeStyleSheet(std::vector<TRule>& rules) {
    bool importsAllowed = true;
    for (;;) {
      const TToken& token = Peek();
      if (token.Kind == K::Eof) return;
      if (token.Kind == K::Whitespace || token.Kind == K::Cdo || token.Kind == K::Cdc) {
        Take();
      } else if (token.Kind == K::AtKeyword) {
        std::optional<TRule> rule = ConsumeAtRule(false, false);
        if (!rule || rule->AtName == L"charset") continue;
        if (rule->Kind == TRule::TKind::Import && !importsAllowed) continue;
        // A @layer statement names layers and leaves the place for @import open.
        if (rule->Kind != TRule::TKind::Import && !(rule->AtName == L"layer" && rule->Rules.empty()))
          importsAllowed = false;
        rules.push_back(std::move(*rule));
      } else if (std::optional<TRule> rule = ConsumeQualifiedRule(false, false)) {
        // A style rule whose selector is invalid is no rule and leaves the place open too.
        if (importsAllowed && ParseSelectorList(rule->Prelude)) importsAllowed = false;
        rules.push_back(std::move(*rule));
      }
    }
  }

  // A style attribute, read the way browsers read it: "consume a list of declarations" of the
  // earlier standard, where what is no declaration runs to the next ';', blocks and all.
  std::vector<TDeclaration> ConsumeStyleAttribute() {
    std::vector<TDeclaration> declarations;
    for (;;) {
      K kind = Peek().Kind;
      if (kind == K::Eof) return declarations;
      if (kind == K::Whitespace || kind == K::Semicolon) {
        Take();
      } else if (kind == K::AtKeyword) {
        ConsumeAtRule(false, false);
      } else if (std::optional<TDeclaration> declaration = ConsumeDeclaration(false, false)) {
        declarations.push_back(std::move(*declaration));
      } else {
        while (!AtDeclarationEnd(false)) ConsumeComponentValue();
      }
    }
  }

  std::vector<TComponentValue> ConsumeComponentValues() {
    std::vector<TComponentValue> values;
    while (Peek().Kind != K::Eof) values.push_back(ConsumeComponentValue());
    return values;
  }

private:
  // Counts one level of nesting for as long as it lives.
  class TLevel {
  public:
    explicit TLevel(int& depth) : FDepth(++depth) {}
    ~TLevel() { --FDepth; }
    TLevel(const TLevel&) = delete;
    TLevel& operator=(const TLevel&) = delete;

  private:
    int& FDepth;
  };

  // Past the cap of component values the text ends.
  const TToken& Peek() {
    if (!FPeeked) {
      FNextStart = FTokens.Position();
      FNext = FValueCount < kMaxComponentValues ? FTokens.Next() : TToken();
      FPeeked = true;
    }
    return FNext;
  }

  TToken Take() {
    Peek();
    FPeeked = false;
    return std::move(FNext);
  }

  size_t Mark() { return FPeeked ? FNextStart : FTokens.Position(); }
  void Restore(size_t mark) {
    FTokens.Rewind(mark);
    FPeeked = false;
  }

  bool AtDeclarationEnd(bool nested) {
    K kind = Peek().Kind;
    return kind == K::Semicolon || kind == K::Eof || (nested && kind == K::CloseCurly);
  }

  // "Consume a block's contents" after its '{' and through its '}': declarations and rules in
  // the order written, each kept where the block's kind allows it.
  void ConsumeBlockContents(TRule& rule, TBlock block) {
    std::vector<TDeclaration> later;  // declarations after the first rule
    auto flush = [&] {
      if (later.empty()) return;
      TRule declarations;
      declarations.Kind = TRule::TKind::NestedDeclarations;
      declarations.Declarations = std::move(later);
      later.clear();
      rule.Rules.push_back(std::move(declarations));
    };
    auto addRule = [&](TRule child) {
      flush();
      rule.Rules.push_back(std::move(child));
    };
    for (;;) {
      const TToken& token = Peek();
      if (token.Kind == K::Eof) break;
      if (token.Kind == K::CloseCurly) {
        Take();
        break;
      }
      if (token.Kind == K::Whitespace || (token.Kind == K::Semicolon && block != TBlock::GroupRule)) {
        Take();
      } else if (token.Kind == K::AtKeyword) {
        std::optional<TRule> child = ConsumeAtRule(true, InStyleRule(block));
        if (child && KeepsRules(block) && AllowedIn(*child, block)) addRule(std::move(*child));
      } else if (block == TBlock::GroupRule) {
        // Browsers read a group rule at the top as a list of rules, ';' and all.
        if (std::optional<TRule> child = ConsumeQualifiedRule(true, false)) addRule(std::move(*child));
      } else {
        size_t mark = Mark();
        if (std::optional<TDeclaration> declaration = ConsumeDeclaration(true, true)) {
          if (KeepsDeclarations(block)) (rule.Rules.empty() ? rule.Declarations : later).push_back(std::move(*declaration));
          continue;
        }
        Restore(mark);
        std::optional<TRule> child = ConsumeQualifiedRule(true, true);
        if (child && KeepsRules(block)) addRule(std::move(*child));
      }
    }
    flush();
  }

  static bool AllowedIn(const TRule& rule, TBlock block) {
    if (InStyleRule(block)) return IsOneOf(rule.AtName, kRuleListAtRules);
    return rule.Kind != TRule::TKind::Import && rule.AtName != L"charset";
  }

  // "Consume a declaration": nothing when what is there is not one, and then the caller reads
  // it again as something else. nested: inside a block, whose '}' ends it. rulesAround: where
  // rules may be too, a '{}' block may be a declaration's whole value, or any part of a
  // custom property's; anywhere else it makes a rule, so reading stops there.
  std::optional<TDeclaration> ConsumeDeclaration(bool nested, bool rulesAround) {
    if (Peek().Kind != K::Ident) return std::nullopt;
    std::wstring name = Take().Text;
    bool custom = name.starts_with(L"--");
    while (Peek().Kind == K::Whitespace) Take();
    if (Peek().Kind != K::Colon) return std::nullopt;
    Take();
    bool block = false, other = false;
    std::vector<TComponentValue> values;
    while (!AtDeclarationEnd(nested)) {
      K kind = Peek().Kind;
      if (rulesAround && !custom && kind != K::Whitespace) {
        bool opens = kind == K::OpenCurly;
        if (block || (opens && other)) return std::nullopt;
        (opens ? block : other) = true;
      }
      values.push_back(ConsumeComponentValue());
    }
    return MakeDeclaration(name, std::move(values));
  }

  // inStyle: inside a style rule, where group rules hold declarations.
  std::optional<TRule> ConsumeAtRule(bool nested, bool inStyle) {
    TRule rule;
    rule.Kind = TRule::TKind::Other;
    rule.AtName = LowerAscii(Take().Text);
    for (;;) {
      const TToken& token = Peek();
      if (token.Kind == K::Semicolon) {
        Take();
        break;
      }
      if (token.Kind == K::Eof || (nested && token.Kind == K::CloseCurly)) break;
      if (token.Kind == K::OpenCurly) {
        Take();
        return ConsumeAtRuleBlock(std::move(rule), inStyle);
      }
      rule.Prelude.push_back(ConsumeComponentValue());
    }
    TrimWhitespace(rule.Prelude);
    if (rule.AtName == L"import") {
      std::optional<std::wstring> address = ImportAddressOf(rule.Prelude);
      if (!address) return std::nullopt;
      rule.Kind = TRule::TKind::Import;
      rule.Address = std::move(*address);
    } else if (rule.AtName == L"media") {
      return std::nullopt;  // a @media without its block
    }
    return rule;
  }

  // After the at-rule's '{'.
  std::optional<TRule> ConsumeAtRuleBlock(TRule rule, bool inStyle) {
    TrimWhitespace(rule.Prelude);
    bool rules = IsOneOf(rule.AtName, kRuleListAtRules), declarations = IsOneOf(rule.AtName, kDeclarationAtRules);
    if (FDepth >= kMaxNesting || (!rules && !declarations)) {
      SkipBlock(K::CloseCurly);
      if (FDepth >= kMaxNesting || rule.AtName == L"import" || rule.AtName == L"charset") return std::nullopt;
      return rule;
    }
    TLevel level(FDepth);
    if (rule.AtName == L"media") rule.Kind = TRule::TKind::Media;
    ConsumeBlockContents(rule, declarations ? TBlock::Descriptors : inStyle ? TBlock::NestedGroupRule : TBlock::GroupRule);
    return rule;
  }

  // nested: inside a block, whose '}' ends the prelude with nothing; semicolons: a ';' does too,
  // among declarations.
  std::optional<TRule> ConsumeQualifiedRule(bool nested, bool semicolons) {
    TRule rule;
    for (;;) {
      K kind = Peek().Kind;
      if (kind == K::Eof || (nested && kind == K::CloseCurly) || (semicolons && kind == K::Semicolon)) return std::nullopt;
      if (kind == K::OpenCurly) break;
      rule.Prelude.push_back(ConsumeComponentValue());
    }
    Take();
    TrimWhitespace(rule.Prelude);
    // "--x:y {...}" reads as a custom property, not a rule, and is dropped whole.
    auto second = rule.Prelude.empty() ? rule.Prelude.end() : std::find_if_not(rule.Prelude.begin() + 1, rule.Prelude.end(), IsWhitespace);
    bool customPropertyLike = second != rule.Prelude.end() && rule.Prelude[0].Token.Kind == K::Ident &&
                              rule.Prelude[0].Token.Text.starts_with(L"--") && second->Token.Kind == K::Colon;
    if (FDepth >= kMaxNesting || customPropertyLike) {
      SkipBlock(K::CloseCurly);
      return std::nullopt;
    }
    TLevel level(FDepth);
    ConsumeBlockContents(rule, TBlock::StyleRule);
    return rule;
  }

  TComponentValue ConsumeComponentValue() {
    ++FValueCount;
    TComponentValue value;
    value.Token = Take();
    if (value.Token.Kind == K::Function)
      value.Kind = TComponentValue::TKind::Function;
    else if (IsOpener(value.Token.Kind))
      value.Kind = TComponentValue::TKind::Block;
    else
      return value;
    K closer = CloserOf(value.Token.Kind);
    if (FDepth >= kMaxNesting) {
      SkipBlock(closer);
      return value;
    }
    TLevel level(FDepth);
    for (;;) {
      K kind = Peek().Kind;
      if (kind == K::Eof) break;
      if (kind == closer) {
        Take();
        break;
      }
      value.Children.push_back(ConsumeComponentValue());
    }
    return value;
  }

  // Consumes up to the closer of a block already opened, nested blocks included, without
  // recursion and without keeping anything.
  void SkipBlock(K closer) {
    std::vector<K> closers{closer};
    while (!closers.empty()) {
      K kind = Take().Kind;
      if (kind == K::Eof) return;
      if (kind == closers.back())
        closers.pop_back();
      else if (IsOpener(kind))
        closers.push_back(CloserOf(kind));
    }
  }

  TTokenizer FTokens;
  TToken FNext;
  size_t FNextStart = 0;
  bool FPeeked = false;
  int FDepth = 0;
  size_t FValueCount = 0;
};
}  // namespace

TStyleSheet ParseStyleSheet(std::wstring_view text) {
  TParser parser(text);
  TStyleSheet sheet;
  parser.ConsumeStyleSheet(sheet.Rules);
  return sheet;
}

std::vector<TDeclaration> ParseDeclarationList(std::wstring_view text) {
  return TParser(text).ConsumeStyleAttribute();
}

std::vector<TComponentValue> ParseComponentValues(std::wstring_view text) {
  TParser parser(text);
  return parser.ConsumeComponentValues();
}

}  // namespace css
