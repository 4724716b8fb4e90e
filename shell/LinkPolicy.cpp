#include "shell/LinkPolicy.h"

#include <windows.h>

#include "base/Text.h"

const std::wstring VendorSitePrefix = L"http://www.tamsa.com";

namespace {

// Equal without regard to letter case, non-ASCII letters included. The comparison is the
// system's ordinal one: a linguistic comparison also equates some digits and symbols with
// look-alikes (a circled zero with 0, a leader dot with "."), which would let an address on
// another host pass for one below the help site.
bool SameText(const wchar_t* a, const wchar_t* b, size_t length) {
  return CompareStringOrdinal(a, static_cast<int>(length), b, static_cast<int>(length), TRUE) ==
         CSTR_EQUAL;
}

// An empty prefix begins every text.
bool StartsText(const std::wstring& text, const std::wstring& prefix) {
  return text.size() >= prefix.size() && SameText(text.c_str(), prefix.c_str(), prefix.size());
}

bool EndsText(const std::wstring& text, const std::wstring& suffix) {
  return text.size() >= suffix.size() &&
         SameText(text.c_str() + (text.size() - suffix.size()), suffix.c_str(), suffix.size());
}

// The shell picks the program by an address's scheme, so only web addresses may go out for
// ending in ".pdf": "search-ms:", "ms-msdt:", "mailto:" or a share on another computer
// ending so would start other programs or send the user's credentials.
bool IsWebAddress(const std::wstring& lowered) {
  return lowered.starts_with(L"http://") || lowered.starts_with(L"https://");
}

}  // namespace

TLinkOutcome ClassifyLink(const std::wstring& baseLower, const std::wstring& url) {
  const std::wstring lowered = LowerCase(url);
  if (StartsText(lowered, baseLower)) {
    return lowered.find(L"_hm_print_window.htm") != std::wstring::npos ? TLinkOutcome::Outside
                                                                        : TLinkOutcome::InPlace;
  }
  if (EndsText(lowered, L".pdf"))
    return IsWebAddress(lowered) ? TLinkOutcome::Outside : TLinkOutcome::Refused;
  if (StartsText(lowered, VendorSitePrefix)) return TLinkOutcome::Outside;
  return TLinkOutcome::Refused;
}
