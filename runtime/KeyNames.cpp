/*
 * Turns a virtual-key code and the shift state into a pair of DOM names. Letters, digits, numpad
 * digits and function keys are computed from their place in a contiguous range of codes; other
 * keys are looked up in two constant tables, first the named keys, then the punctuation. The first
 * match returns, and a key found nowhere gets a fallback pair, so a caller has an answer for every
 * code.
 */
#include "runtime/KeyNames.h"

#include <windows.h>

#include <cwctype>

namespace keys {

namespace {

struct TNamedKey {
  unsigned VirtualKey;
  const wchar_t* Key;
  const wchar_t* Code;
};

// Shift changes nothing for these keys, which is why Space is here although it types a character.
// Where a keyboard has the key on both sides, the code given is the left one's.
constexpr TNamedKey kNamed[] = {
    {VK_BACK, L"Backspace", L"Backspace"}, {VK_TAB, L"Tab", L"Tab"}, {VK_RETURN, L"Enter", L"Enter"},
    {VK_SHIFT, L"Shift", L"ShiftLeft"}, {VK_CONTROL, L"Control", L"ControlLeft"}, {VK_MENU, L"Alt", L"AltLeft"},
    {VK_PAUSE, L"Pause", L"Pause"}, {VK_CAPITAL, L"CapsLock", L"CapsLock"}, {VK_ESCAPE, L"Escape", L"Escape"},
    {VK_SPACE, L" ", L"Space"}, {VK_PRIOR, L"PageUp", L"PageUp"}, {VK_NEXT, L"PageDown", L"PageDown"},
    {VK_END, L"End", L"End"}, {VK_HOME, L"Home", L"Home"}, {VK_LEFT, L"ArrowLeft", L"ArrowLeft"},
    {VK_UP, L"ArrowUp", L"ArrowUp"}, {VK_RIGHT, L"ArrowRight", L"ArrowRight"}, {VK_DOWN, L"ArrowDown", L"ArrowDown"},
    {VK_INSERT, L"Insert", L"Insert"}, {VK_DELETE, L"Delete", L"Delete"}, {VK_LWIN, L"Meta", L"MetaLeft"},
    {VK_APPS, L"ContextMenu", L"ContextMenu"},
};

// The punctuation keys of a US keyboard: unshifted and shifted characters, and their code.
struct TPunctuation {
  unsigned VirtualKey;
  wchar_t Plain, Shifted;
  const wchar_t* Code;
};

constexpr TPunctuation kPunctuation[] = {
    {VK_OEM_1, L';', L':', L"Semicolon"}, {VK_OEM_PLUS, L'=', L'+', L"Equal"}, {VK_OEM_COMMA, L',', L'<', L"Comma"},
    {VK_OEM_MINUS, L'-', L'_', L"Minus"}, {VK_OEM_PERIOD, L'.', L'>', L"Period"}, {VK_OEM_2, L'/', L'?', L"Slash"},
    {VK_OEM_3, L'`', L'~', L"Backquote"}, {VK_OEM_4, L'[', L'{', L"BracketLeft"}, {VK_OEM_5, L'\\', L'|', L"Backslash"},
    {VK_OEM_6, L']', L'}', L"BracketRight"}, {VK_OEM_7, L'\'', L'"', L"Quote"},
};

// Indexed by the digit's value, so it starts with 0's character: shift+2 reads index 2, '@'.
constexpr wchar_t kShiftedDigits[] = L")!@#$%^&*(";

}  // namespace

TKeyNames NamesOf(unsigned virtualKey, bool shift) {
  // Virtual-key codes of letters and digits equal their uppercase ASCII characters, so the code
  // itself serves as the character.
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    const wchar_t letter = static_cast<wchar_t>(virtualKey);
    return {std::wstring(1, shift ? letter : static_cast<wchar_t>(std::towlower(letter))), std::wstring(L"Key") + letter};
  }
  if (virtualKey >= '0' && virtualKey <= '9') {
    const wchar_t digit = static_cast<wchar_t>(virtualKey);
    return {std::wstring(1, shift ? kShiftedDigits[digit - L'0'] : digit), std::wstring(L"Digit") + digit};
  }
  // Shift is ignored here: VK_NUMPAD7 gives "7" and "Numpad7" either way.
  if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9) {
    const std::wstring digit(1, static_cast<wchar_t>(L'0' + virtualKey - VK_NUMPAD0));
    return {digit, L"Numpad" + digit};
  }
  // The codes run without a gap, so VK_F5 is 4 past VK_F1 and gives "F5".
  if (virtualKey >= VK_F1 && virtualKey <= VK_F24) {
    const std::wstring name = L"F" + std::to_wstring(virtualKey - VK_F1 + 1);
    return {name, name};
  }
  for (const TNamedKey& named : kNamed)
    if (named.VirtualKey == virtualKey) return {named.Key, named.Code};
  for (const TPunctuation& key : kPunctuation)
    if (key.VirtualKey == virtualKey) return {std::wstring(1, shift ? key.Shifted : key.Plain), key.Code};
  return {L"Unidentified", L""};
}

}  // namespace keys
