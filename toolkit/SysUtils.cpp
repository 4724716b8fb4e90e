/*
 * Reads process arguments, trims text and parses integers; StrToIntDef adds a fallback to
 * TryStrToInt, which leaves its output untouched on failure.
 */
#include "toolkit/SysUtils.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace {

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

std::wstring ParamStr(int index) {
  const std::vector<std::wstring> arguments = SplitCommandLine(GetCommandLineW());
  if (index < 0 || static_cast<size_t>(index) >= arguments.size()) return {};
  return arguments[index];
}

std::wstring Trim(std::wstring_view text) {
  while (!text.empty() && text.front() <= L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= L' ') text.remove_suffix(1);
  return std::wstring(text);
}

bool TryStrToInt(std::wstring_view text, int& value) {
  bool negative = false;
  if (!text.empty() && (text.front() == L'-' || text.front() == L'+')) {
    negative = text.front() == L'-';
    text.remove_prefix(1);
  }
  bool hex = false;
  if (text.starts_with(L"$") || text.starts_with(L"x") || text.starts_with(L"X")) {
    hex = true;
    text.remove_prefix(1);
  } else if (text.starts_with(L"0x") || text.starts_with(L"0X")) {
    hex = true;
    text.remove_prefix(2);
  }
  if (text.empty()) return false;
  std::uint64_t magnitude = 0;
  for (wchar_t c : text) {
    const int digit = hex ? HexDigit(c) : (c >= L'0' && c <= L'9' ? c - L'0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * (hex ? 16 : 10) + digit;
    // Checked after each digit, so a long text is refused before the 64-bit value can overflow.
    // Leading zeros add nothing and do not count against the limit.
    if (magnitude > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return false;
  }
  if (hex) {
    const auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    // Negation is done unsigned because the pattern may be the lowest int, which has no positive
    // counterpart. "$FFFFFFFF" gives -1 and "-$FFFFFFFF" gives 1.
    value = negative ? static_cast<int>(0u - static_cast<std::uint32_t>(pattern)) : pattern;
    return true;
  }
  // The loop lets 2147483648 through for the negative case, since -2147483648 fits an int; without
  // a minus sign it is refused here.
  if (!negative && magnitude > 0x7FFFFFFFull) return false;
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<int>(magnitude);
  return true;
}

int StrToIntDef(std::wstring_view text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}
