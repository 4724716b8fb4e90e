#include "toolkit/SysUtils.h"

#include <windows.h>

#include <cstdint>

namespace {

bool IsSeparator(wchar_t c) { return c <= L' '; }

// Reads one argument from position at; returns the position after it.
size_t ReadArgument(std::wstring_view line, size_t at, std::wstring& argument) {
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
      if (at < line.size()) ++at;
    } else {
      argument += line[at++];
    }
  }
  return at;
}

int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

}  // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine) {
  std::vector<std::wstring> arguments;
  size_t at = 0;
  for (;;) {
    std::wstring argument;
    at = ReadArgument(commandLine, at, argument);
    if (argument.empty() && at >= commandLine.size()) break;
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::wstring ParamStr(int index) {
  const std::vector<std::wstring> arguments = SplitCommandLine(GetCommandLineW());
  if (index < 0 || static_cast<size_t>(index) >= arguments.size()) return {};
  return arguments[index];
}

std::wstring Utf8ToWide(std::string_view text) {
  if (text.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size);
  return result;
}

std::string WideToUtf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string result(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                      nullptr, nullptr);
  return result;
}

std::wstring Trim(std::wstring_view text) {
  while (!text.empty() && text.front() <= L' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= L' ') text.remove_suffix(1);
  return std::wstring(text);
}

std::wstring LowerCase(std::wstring_view text) {
  std::wstring lowered(text);
  for (wchar_t& c : lowered)
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  return lowered;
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
    if (magnitude > (hex ? 0xFFFFFFFFull : 0x80000000ull)) return false;
  }
  if (hex) {
    const auto pattern = static_cast<std::int32_t>(static_cast<std::uint32_t>(magnitude));
    value = negative ? static_cast<int>(0u - static_cast<std::uint32_t>(pattern)) : pattern;
    return true;
  }
  if (!negative && magnitude > 0x7FFFFFFFull) return false;
  value = negative ? static_cast<int>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<int>(magnitude);
  return true;
}

int StrToIntDef(std::wstring_view text, int fallback) {
  int value = 0;
  return TryStrToInt(text, value) ? value : fallback;
}
