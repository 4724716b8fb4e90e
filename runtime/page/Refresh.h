// The content of <meta http-equiv=refresh>: a delay in seconds and an address to go to.
#pragma once
#include <string>
#include <string_view>

namespace page {

// False when content does not start with a delay; url "" means the page itself.
bool ParseRefresh(std::wstring_view content, int& seconds, std::wstring& url);

}  // namespace page
