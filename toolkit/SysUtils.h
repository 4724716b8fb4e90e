// The run-time library's text helpers: command-line arguments as the program reads them,
// trimming and integer reading. Lower-casing, UTF-8 and the splitter itself are base's.
#pragma once
#include <string>
#include <string_view>

#include "base/Text.h"

// Argument index of the process's command line (1 = the first after the program); empty when
// there is no such argument.
std::wstring ParamStr(int index);

// Removes leading and trailing characters up to U+0020.
std::wstring Trim(std::wstring_view text);
// A signed 32-bit integer: optional sign, then decimal digits, or hexadecimal digits after
// "$", "x" or "0x" (up to 8 digits, read as the 32-bit pattern). Nothing else is allowed.
bool TryStrToInt(std::wstring_view text, int& value);
int StrToIntDef(std::wstring_view text, int fallback);
