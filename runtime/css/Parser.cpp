#include "runtime/css/Parser.h"

#include <algorithm>
#include <optional>
#include <utility>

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

// "Consume a declaration" on the component values from its name up to its ';'.
std::optional<TDeclaration> MakeDeclaration(std::vector<TComponentValue>& values) {
  size_t i = 1;
  while (i < values.size() && IsWhitespace(values[i])) ++i;
  if (i == values.size() || values[i].Kind != TComponentValue::TKind::Token || values[i].Token.Kind != K::Colon)
    return std::nullopt;
  ++i;
  while (i < values.size() && IsWhitespace(values[i])) ++i;
  TDeclaration declaration;
  const std::wstring& name = values[0].Token.Text;
  declaration.Name = name.starts_with(L"--") ? name : LowerAscii(name);
  declaration.Value.assign(std::make_move_iterator(values.begin() + i), std::make_move_iterator(values.end()));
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

class TParser {
public:
  explicit TParser(std::wstring_view text) : FTokens(text) {}

  // "Consume a list of rules" at the top level or inside an at-rule's block (nested: ends at
  // its '}', which is consumed).
  void ConsumeRules(std::vector<TRule>& rules, bool topLevel) {
    bool importsAllowed = topLevel;
    for (;;) {
      const TToken& token = Peek();
      if (token.Kind == K::Eof) return;
      if (token.Kind == K::Whitespace || (topLevel && (token.Kind == K::Cdo || token.Kind == K::Cdc))) {
        Take();
      } else if (!topLevel && token.Kind == K::CloseCurly) {
        Take();
        return;
      } else if (token.Kind == K::AtKeyword) {
        std::optional<TRule> rule = ConsumeAtRule(!topLevel);
        if (!rule || rule->AtName == L"charset") continue;
        if (rule->Kind == TRule::TKind::Import && !importsAllowed) continue;
        // A @layer statement names layers and leaves the place for @import open.
        if (rule->Kind != TRule::TKind::Import && !(rule->AtName == L"layer" && rule->Rules.empty()))
          importsAllowed = false;
        rules.push_back(std::move(*rule));
      } else if (std::optional<TRule> rule = ConsumeQualifiedRule(!topLevel)) {
        importsAllowed = false;
        rules.push_back(std::move(*rule));
      }
    }
  }

  // "Consume a list of declarations", inside a style rule's block (nested: ends at its '}')
  // or for a whole style attribute. At-rules among them are consumed and dropped.
  void ConsumeDeclarations(std::vector<TDeclaration>& declarations, bool nested) {
    for (;;) {
      const TToken& token = Peek();
      if (token.Kind == K::Eof) return;
      if (nested && token.Kind == K::CloseCurly) {
        Take();
        return;
      }
      if (token.Kind == K::Whitespace || token.Kind == K::Semicolon) {
        Take();
      } else if (token.Kind == K::AtKeyword) {
        ConsumeAtRule(nested);
      } else if (token.Kind == K::Ident) {
        std::vector<TComponentValue> values;
        while (!AtDeclarationEnd(nested)) values.push_back(ConsumeComponentValue());
        if (std::optional<TDeclaration> declaration = MakeDeclaration(values))
          declarations.push_back(std::move(*declaration));
      } else {
        while (!AtDeclarationEnd(nested)) SkipComponentValue();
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

  const TToken& Peek() {
    if (!FPeeked) {
      FNext = FTokens.Next();
      FPeeked = true;
    }
    return FNext;
  }

  TToken Take() {
    Peek();
    FPeeked = false;
    return std::move(FNext);
  }

  bool AtDeclarationEnd(bool nested) {
    K kind = Peek().Kind;
    return kind == K::Semicolon || kind == K::Eof || (nested && kind == K::CloseCurly);
  }

  std::optional<TRule> ConsumeAtRule(bool nested) {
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
        return ConsumeAtRuleBlock(std::move(rule));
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
  std::optional<TRule> ConsumeAtRuleBlock(TRule rule) {
    TrimWhitespace(rule.Prelude);
    if (FDepth >= kMaxNesting) {
      SkipBlock(K::CloseCurly);
      return std::nullopt;
    }
    TLevel level(FDepth);
    if (rule.AtName == L"import" || rule.AtName == L"charset") {
      SkipBlock(K::CloseCurly);
      return std::nullopt;
    }
    if (IsOneOf(rule.AtName, kRuleListAtRules)) {
      if (rule.AtName == L"media") rule.Kind = TRule::TKind::Media;
      ConsumeRules(rule.Rules, false);
    } else if (IsOneOf(rule.AtName, kDeclarationAtRules)) {
      ConsumeDeclarations(rule.Declarations, true);
    } else {
      SkipBlock(K::CloseCurly);
    }
    return rule;
  }

  std::optional<TRule> ConsumeQualifiedRule(bool nested) {
    TRule rule;
    for (;;) {
      const TToken& token = Peek();
      if (token.Kind == K::Eof || (nested && token.Kind == K::CloseCurly)) return std::nullopt;
      if (token.Kind == K::OpenCurly) break;
      rule.Prelude.push_back(ConsumeComponentValue());
    }
    Take();
    TrimWhitespace(rule.Prelude);
    if (FDepth >= kMaxNesting) {
      SkipBlock(K::CloseCurly);
      return std::nullopt;
    }
    TLevel level(FDepth);
    ConsumeDeclarations(rule.Declarations, true);
    return rule;
  }

  TComponentValue ConsumeComponentValue() {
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

  void SkipComponentValue() {
    K kind = Take().Kind;
    if (IsOpener(kind)) SkipBlock(CloserOf(kind));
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
  bool FPeeked = false;
  int FDepth = 0;
};
}  // namespace

TStyleSheet ParseStyleSheet(std::wstring_view text) {
  TParser parser(text);
  TStyleSheet sheet;
  parser.ConsumeRules(sheet.Rules, true);
  return sheet;
}

std::vector<TDeclaration> ParseDeclarationList(std::wstring_view text) {
  TParser parser(text);
  std::vector<TDeclaration> declarations;
  parser.ConsumeDeclarations(declarations, false);
  return declarations;
}

std::vector<TComponentValue> ParseComponentValues(std::wstring_view text) {
  TParser parser(text);
  return parser.ConsumeComponentValues();
}

}  // namespace css
