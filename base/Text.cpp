/*
 * Converts text between cases and encodings, fetches system error text and cuts command lines into
 * arguments. The functions share no state and return fresh strings or lists, so they can be called
 * in any order. Splitting runs as a loop over one helper that takes a position and returns the
 * next, while the system-rule variant leaves the parsing to Windows.
 */
#include "base/Text.h"

#include <shellapi.h>

#include "base/Handle.h"

namespace {

bool IsSeparator(wchar_t c) { return c <= L' '; }

// Reads one argument from position at; returns the position after it.
size_t ReadArgument(std::wstring_view line, size_t at, std::wstring& argument) {
  // Blanks and empty pairs may alternate, so both are skipped until neither is left: from `"" "a
  // b"c` the argument read is `a bc`.
  for (;;) {
    while (at < line.size() && IsSeparator(line[at])) ++at;
    if (at + 1 < line.size() && line[at] == L'"' && line[at + 1] == L'"') {
      at += 2;
    } else {
      break;
    }
  }
  argument.clear();
  while (at < line.size() && !IsSeparator(line[at])) {
    if (line[at] == L'"') {
      ++at;
      while (at < line.size() && line[at] != L'"') argument += line[at++];
      // An unclosed quote runs to the end of the line, where there is no closing quote to step
      // over.
      if (at < line.size()) ++at;
    } else {
      argument += line[at++];
    }
  }
  return at;
}

}  // namespace

std::wstring LowerCase(std::wstring_view text) {
  std::wstring lowered(text);
  for (wchar_t& c : lowered)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return lowered;
}

std::wstring Utf8ToWide(std::string_view text) {
  // The conversion call rejects a length of zero, so empty text is answered here.
  if (text.empty()) return {};
  // The first call only measures; with an explicit length no terminator is counted, so the size
  // fits the string exactly.
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

std::wstring SystemMessage(DWORD code, HMODULE module) {
  TLocalMemory<wchar_t*> buffer;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                      FORMAT_MESSAGE_IGNORE_INSERTS |
                      (module != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : 0);
  // With ALLOCATE_BUFFER the system stores a pointer to its own block through this argument, hence
  // the cast; the owner frees it.
  const DWORD length = FormatMessageW(flags, module, code, 0,
                                      reinterpret_cast<wchar_t*>(buffer.put()), 0, nullptr);
  std::wstring text;
  if (length != 0 && buffer) text.assign(buffer.get(), length);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  return text;
}

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
  std::vector<std::wstring> arguments;
  size_t at = 0;
  for (;;) {
    std::wstring argument;
    at = ReadArgument(commandLine, at, argument);
    // An empty argument at the end means only blanks or empty quotes remained; a last real
    // argument is stored first and the next pass stops.
    if (argument.empty() && at >= commandLine.size()) break;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::vector<std::wstring> SystemCommandLineArguments() {
  int count = 0;
  const TLocalMemory<LPWSTR*> block(CommandLineToArgvW(GetCommandLineW(), &count));
  std::vector<std::wstring> arguments;
  // Starts at 1 to leave out the program; a failed split yields an empty list.
  for (int i = 1; block && i < count; ++i) arguments.emplace_back(block.get()[i]);
  return arguments;
}
