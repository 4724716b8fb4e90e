// The viewer's command-line tail built so that its own splitting gives back each argument
// unchanged: the viewer knows double quotes only as grouping, with no escape character.
#pragma once
#include <optional>
#include <string>
#include <vector>

// Each argument in double quotes, trailing empty ones left out (absent reads as empty).
// Nothing when an argument cannot arrive unchanged: it holds a double quote, or it is empty
// and a non-empty one follows (the viewer skips an empty pair of quotes).
std::optional<std::wstring> ViewerArguments(const std::vector<std::wstring>& arguments);
