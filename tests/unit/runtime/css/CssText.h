// Short text forms of tokens, component values, declarations and rules, so that the CSS tests
// read as tables of input and what it gives.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "runtime/css/Syntax.h"

// Tokens apart by spaces, Eof left out: ident "a", fn "f(", "@a", "#a" (id) or "#?1",
// "\"s\"", "bad-string", "url(u)", "bad-url", "'d'" (delim), numbers as "1i" (integer),
// "1.5", "+1i" (signed), "50i%", "10i:px", "_" (white space), "<!--", "-->", punctuation as is.
std::wstring TokensText(std::wstring_view css);
std::wstring ValuesText(const std::vector<css::TComponentValue>& values);
std::wstring DeclarationsText(const std::vector<css::TDeclaration>& declarations);
// Rules apart by spaces: "prelude{declarations | rules}", "@media prelude{rules}", "@import <address>
// prelude", and "+{declarations}" for declarations after nested rules.
std::wstring RulesText(const std::vector<css::TRule>& rules);
