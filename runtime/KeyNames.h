// What the DOM calls a key the reader pressed: KeyboardEvent's key (the character it types,
// or the key's name) and code (the key's place on a US keyboard), from a virtual-key code and
// the shift state. Pure functions.
#pragma once
#include <string>

namespace keys {

struct TKeyNames {
  std::wstring Key;
  std::wstring Code;
};

TKeyNames NamesOf(unsigned virtualKey, bool shift);

}  // namespace keys
