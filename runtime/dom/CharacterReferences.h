// Character references as the HTML standard defines them: the table of named references and
// the value a numeric reference stands for.
#pragma once
#include <string_view>

namespace dom {

struct TNamedReference {
  std::wstring_view Name;  // as written after '&', with its ';' where the name has one
  char32_t First, Second;  // Second is 0 for names of one character
};

// The longest name in the table that text starts with, or null.
const TNamedReference* LongestNamedReference(std::wstring_view text);

// The character a numeric reference to code stands for: U+FFFD for zero, surrogates and
// numbers past the last code point, windows-1252's characters for the C1 controls.
char32_t NumericReferenceValue(char32_t code);

}  // namespace dom
