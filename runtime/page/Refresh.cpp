/*
 * Reads the value from left to right: digits of the delay, a skipped fraction, a separator, an
 * optional "url=" and optional quotes, so "5; url='a.html'" gives 5 and a.html. On false, seconds
 * and url are left untouched.
 */
#include "runtime/page/Refresh.h"

#include <algorithm>

#include "base/Text.h"
#include "runtime/page/TextDecoding.h"

namespace page {

bool ParseRefresh(std::wstring_view content, int& seconds, std::wstring& url) {
  content = TrimSpace(content);
  size_t i = 0;
  long long delay = 0;
  for (; i < content.size() && content[i] >= '0' && content[i] <= '9'; ++i)
    delay = std::min<long long>(delay * 10 + (content[i] - '0'), 1000000000);
  // A bare fraction is a delay too: ".5" gives 0 seconds.
  if (i == 0 && (content.empty() || content[0] != '.')) return false;
  while (i < content.size() && ((content[i] >= '0' && content[i] <= '9') || content[i] == '.')) ++i;
  std::wstring_view rest = TrimSpace(content.substr(i));
  if (!rest.empty() && (rest[0] == ';' || rest[0] == ',')) rest = TrimSpace(rest.substr(1));
  // The prefix goes only when "=" follows, so "5; urls.html" keeps its whole address.
  if (rest.size() >= 3 && LowerCase(rest.substr(0, 3)) == L"url") {
    std::wstring_view afterUrl = TrimSpace(rest.substr(3));
    if (!afterUrl.empty() && afterUrl[0] == '=') rest = TrimSpace(afterUrl.substr(1));
  }
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    size_t close = rest.find(rest[0], 1);
    rest = rest.substr(1, close == std::wstring_view::npos ? std::wstring_view::npos : close - 1);
  }
  seconds = static_cast<int>(delay);
  url = TrimSpace(rest);
  return true;
}

}  // namespace page
