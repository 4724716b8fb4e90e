// What the CSS parser gives the later stages, in the terms of CSS Syntax Level 3: tokens,
// component values (a token, a function with its arguments, or a simple block), declarations,
// and the rules of a style sheet with their preludes kept as component values, so that the
// selector parser and the property parsers each read their own part.
#pragma once
#include <memory>
#include <string>
#include <vector>

namespace css {

struct TToken {
  enum class TKind : unsigned char {
    Ident, Function, AtKeyword, Hash, String, BadString, Url, BadUrl, Delim, Number, Percentage,
    Dimension, Whitespace, Cdo, Cdc, Colon, Semicolon, Comma, OpenSquare, CloseSquare,
    OpenParen, CloseParen, OpenCurly, CloseCurly, Eof,
  };
  TKind Kind = TKind::Eof;
  std::wstring Text;     // Ident/Function/AtKeyword/Hash/String/Url: the value; Delim: the character; Dimension: the unit
  double Number = 0;     // Number/Percentage/Dimension
  bool IsInteger = false;  // the number's type flag
  bool IsIdHash = false;   // Hash: the "id" type flag
  bool HasSign = false;    // Number/Percentage/Dimension: written with a leading + or - (An+B tells them apart)
};

// A preserved token, a function (name in Token.Text, arguments in Children) or a simple block
// ([], (), {}; the opening token in Token, the contents in Children).
struct TComponentValue {
  enum class TKind : unsigned char { Token, Function, Block };
  TKind Kind = TKind::Token;
  TToken Token;
  std::vector<TComponentValue> Children;
};

struct TDeclaration {
  std::wstring Name;  // custom properties ("--x") as written, others lower case
  std::vector<TComponentValue> Value;  // without the !important and surrounding white space
  bool Important = false;
};

struct TStyleSheet;

// A style rule's block may hold rules too (CSS nesting): style rules relative to it, group
// rules (@media, @supports, @layer, @container) whose declarations apply to its selector, and,
// for declarations that come after such a rule, a NestedDeclarations rule in their place.
struct TRule {
  enum class TKind : unsigned char { Style, Media, Import, Other, NestedDeclarations };
  TKind Kind = TKind::Style;
  std::wstring AtName;                   // lower case, for at-rules
  std::vector<TComponentValue> Prelude;  // Style: the selector list; Media: the query list; Import: address and queries
  // Style and NestedDeclarations; Media and Other inside a style rule; Other: @font-face, @page
  std::vector<TDeclaration> Declarations;
  std::vector<TRule> Rules;  // Style; Media; Other: @supports, @layer and @container
  std::wstring Address;      // Import: the address as written, not yet resolved
};

struct TStyleSheet {
  std::vector<TRule> Rules;
};

}  // namespace css
