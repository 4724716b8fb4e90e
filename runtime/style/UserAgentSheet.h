// The text of the engine's user-agent style sheet (UserAgent.css, compiled into the library).
#pragma once
#include <string_view>

namespace style {

std::wstring_view UserAgentSheetText();

}  // namespace style
