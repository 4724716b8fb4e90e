// The text of the engine's user-agent style sheets (UserAgent.css, and UserAgentQuirks.css for
// documents in quirks mode), compiled into the library.
#pragma once
#include <string_view>

namespace style {

std::wstring_view UserAgentSheetText();
std::wstring_view UserAgentQuirksSheetText();

}  // namespace style
