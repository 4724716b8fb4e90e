// Text helpers every binary shares: ASCII-only lower-casing, UTF-8 conversion, the system's
// message text for an error code, and the one command-line splitter.
#pragma once
#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

// A-Z to a-z; every other character, non-ASCII letters included, unchanged.
std::wstring LowerCase(std::wstring_view text);

// UTF-8 to UTF-16 and back; invalid input becomes replacement characters.
std::wstring Utf8ToWide(std::string_view text);
std::string WideToUtf8(std::wstring_view text);

// The system's text for a Win32 error or HRESULT (looked up in module first when given),
// without its trailing blanks, control characters and full stops; empty when there is none.
std::wstring SystemMessage(DWORD code, HMODULE module = nullptr);

// Splits a command line: arguments are separated by runs of characters up to U+0020; double
// quotes group such characters and are removed; there is no escape character; empty quote
// pairs at the start of an argument are skipped. The first entry is the program as written.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// The process's arguments after the program by the system's usual rules (CommandLineToArgvW:
// backslashes and \" escape a quote), for programs started by other tools with that quoting
// (the integrators' command line, test programs). The viewer reads its own with
// SplitCommandLine.
std::vector<std::wstring> SystemCommandLineArguments();
