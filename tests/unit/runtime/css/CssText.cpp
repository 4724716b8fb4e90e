/*
 * Turns parsed CSS back into compact wide strings that tests can compare. The public functions
 * build on one another: rules print their preludes as values and their blocks as declarations
 * followed by child rules, and values print through the token form, while TokensText drives a
 * tokenizer by itself. Printing recurses twice, from values into functions and blocks, and from
 * rules into nested rules. No state is kept between calls: results grow in local strings, and Join
 * puts the spaces between parts.
 */
#include "CssText.h"

#include <cstdio>

#include "runtime/css/Tokenizer.h"

namespace {
using K = css::TToken::TKind;

std::wstring NumberText(const css::TToken& token) {
  wchar_t buffer[64];
  // %+g writes a plus before a positive number, so a signed 1 becomes "+1i" and an unsigned one
  // "1i". Both formats keep six significant digits, so finer differences do not show in the text.
  swprintf(buffer, 64, token.HasSign ? L"%+g" : L"%g", token.Number);
  return std::wstring(buffer) + (token.IsInteger ? L"i" : L"");
}

std::wstring TokenText(const css::TToken& token) {
  switch (token.Kind) {
    case K::Ident: return token.Text;
    case K::Function: return token.Text + L"(";
    case K::AtKeyword: return L"@" + token.Text;
    case K::Hash: return (token.IsIdHash ? L"#" : L"#?") + token.Text;
    case K::String: return L"\"" + token.Text + L"\"";
    case K::BadString: return L"bad-string";
    case K::Url: return L"url(" + token.Text + L")";
    case K::BadUrl: return L"bad-url";
    case K::Delim: return L"'" + token.Text + L"'";
    case K::Number: return NumberText(token);
    case K::Percentage: return NumberText(token) + L"%";
    case K::Dimension: return NumberText(token) + L":" + token.Text;
    case K::Whitespace: return L"_";
    case K::Cdo: return L"<!--";
    case K::Cdc: return L"-->";
    case K::Colon: return L":";
    case K::Semicolon: return L";";
    case K::Comma: return L",";
    case K::OpenSquare: return L"[";
    case K::CloseSquare: return L"]";
    case K::OpenParen: return L"(";
    case K::CloseParen: return L")";
    case K::OpenCurly: return L"{";
    case K::CloseCurly: return L"}";
    case K::Eof: return L"";
  }
  return L"?";
}

void Join(std::wstring& out, const std::wstring& part) {
  // The space depends on what out already holds, not on part, so an empty part after other text
  // still adds a space.
  if (!out.empty()) out += L' ';
  out += part;
}
}  // namespace

std::wstring TokensText(std::wstring_view css) {
  css::TTokenizer tokenizer(css);
  std::wstring out;
  for (css::TToken token = tokenizer.Next(); token.Kind != K::Eof; token = tokenizer.Next()) Join(out, TokenText(token));
  return out;
}

std::wstring ValuesText(const std::vector<css::TComponentValue>& values) {
  std::wstring out;
  for (const css::TComponentValue& value : values) {
    switch (value.Kind) {
      case css::TComponentValue::TKind::Token: Join(out, TokenText(value.Token)); break;
      case css::TComponentValue::TKind::Function: Join(out, value.Token.Text + L"(" + ValuesText(value.Children) + L")"); break;
      case css::TComponentValue::TKind::Block: {
        std::wstring open = TokenText(value.Token);
        // The closer follows from the printed opener; whatever is neither "{" nor "[" closes with
        // ")".
        std::wstring close = open == L"{" ? L"}" : open == L"[" ? L"]" : L")";
        Join(out, open + ValuesText(value.Children) + close);
        break;
      }
    }
  }
  return out;
}

std::wstring DeclarationsText(const std::vector<css::TDeclaration>& declarations) {
  std::wstring out;
  for (const css::TDeclaration& d : declarations) {
    if (!out.empty()) out += L"; ";
    // The mark brings its own space, so name "a" with an empty important value gives "a:  !" with
    // two spaces.
    out += d.Name + L": " + ValuesText(d.Value) + (d.Important ? L" !" : L"");
  }
  return out;
}

std::wstring RulesText(const std::vector<css::TRule>& rules) {
  std::wstring out;
  for (const css::TRule& rule : rules) {
    std::wstring prelude = ValuesText(rule.Prelude);
    std::wstring declarations = DeclarationsText(rule.Declarations), children = RulesText(rule.Rules);
    std::wstring block = L"{" + declarations + (declarations.empty() || children.empty() ? L"" : L" | ") + children + L"}";
    switch (rule.Kind) {
      case css::TRule::TKind::Style: Join(out, prelude + block); break;
      case css::TRule::TKind::NestedDeclarations: Join(out, L"+" + block); break;
      case css::TRule::TKind::Import: Join(out, L"@import <" + rule.Address + L"> " + prelude); break;
      case css::TRule::TKind::Media:
      case css::TRule::TKind::Other:
        // An empty block is left out, so "@media all{}" and a block-less at-rule both print
        // without braces.
        Join(out, L"@" + rule.AtName + (prelude.empty() ? L"" : L" ") + prelude + (block == L"{}" ? L"" : block));
        break;
    }
  }
  return out;
}
