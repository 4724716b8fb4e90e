/*
 * Drops trailing empties, then checks and quotes the rest in one pass, giving up at the first
 * unusable argument.
 */
#include "tools/ViewerCommandLine.h"

std::optional<std::wstring> ViewerArguments(const std::vector<std::wstring>& arguments) {
  size_t count = arguments.size();
  while (count > 0 && arguments[count - 1].empty()) --count;
  std::wstring tail;
  for (size_t i = 0; i < count; ++i) {
    const std::wstring& argument = arguments[i];
    if (argument.empty() || argument.find(L'"') != std::wstring::npos) return std::nullopt;
    if (i > 0) tail += L' ';
    tail += L'"' + argument + L'"';
  }
  // With no arguments, or only empty ones, this is an empty string, not nullopt.
  return tail;
}
