// The run-time library's text helpers: command-line arguments as the program reads them,
// trimming, integer reading and ASCII-only lower-casing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

// Splits a command line: arguments are separated by runs of characters up to U+0020; double
// quotes group such characters and are removed; there is no escape character; empty quote
// pairs at the start of an argument are skipped. The first entry is the program as written.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);
// Argument index of the process's command line (1 = the first after the program); empty when
// there is no such argument.
std::wstring ParamStr(int index);

// UTF-8 to UTF-16 and back; invalid input becomes replacement characters.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// Removes leading and trailing characters up to U+0020.
std::wstring Trim(std::wstring_view text);
// A-Z to a-z; every other character unchanged.
std::wstring LowerCase(std::wstring_view text);
// A signed 32-bit integer: optional sign, then decimal digits, or hexadecimal digits after
// "$", "x" or "0x" (up to 8 digits, read as the 32-bit pattern). Nothing else is allowed.
bool TryStrToInt(std::wstring_view text, int& value);
int StrToIntDef(std::wstring_view text, int fallback);
