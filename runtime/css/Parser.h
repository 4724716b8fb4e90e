// The CSS parser of CSS Syntax Level 3, section 5, with the standard's error recovery: a bad
// declaration or rule drops only itself, an unclosed block ends at the end of the text, and a
// style rule's block holds nested rules beside its declarations. Rules keep their preludes as
// component values for the selector and media query parsers. Blocks nested deeper than a cap
// are skipped without recursion.
#pragma once
#include <string_view>
#include <vector>

#include "runtime/css/Syntax.h"

namespace css {

// Deepest nesting of blocks, functions and rule lists kept; anything deeper is dropped.
constexpr int kMaxNesting = 64;
// Component values read from one text (some 70 bytes each kept); parsing stops there, keeping
// what came before. Real style sheets stay far below it.
constexpr size_t kMaxComponentValues = size_t(1) << 22;

// A style sheet (a <style> element's text or a fetched sheet): top-level <!-- and --> are
// dropped, @charset is dropped, @import counts only before every other rule.
TStyleSheet ParseStyleSheet(std::wstring_view text);
// The declarations of a style="" attribute.
std::vector<TDeclaration> ParseDeclarationList(std::wstring_view text);
// A list of component values, white space kept (a property value given on its own).
std::vector<TComponentValue> ParseComponentValues(std::wstring_view text);

}  // namespace css
