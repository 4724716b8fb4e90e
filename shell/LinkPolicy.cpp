// An address is judged twice: as written, and in the canonical form the runtime fetches (the
// system's URL parser: scheme and host lowered, default port dropped, dot segments resolved,
// backslashes turned into slashes). Only when both readings give the same answer does it
// stand; otherwise the address is refused. So no spelling can look like a help page to one
// reading and lead elsewhere in the other.
//
// The boundaries: a prefix (the base address, the maker's site) counts only where the
// address goes on with the end of the host or of a path segment, or where the prefix itself
// ends with "/"; an address with user information ("user@", "user:pass@") is never below the
// base nor on the maker's site, as its host is not the one it seems to begin with.
#include "shell/LinkPolicy.h"

#include <windows.h>
#include <urlmon.h>
#include <wrl/client.h>

#include "base/Handle.h"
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

bool EndsPart(wchar_t c) { return c == L'/' || c == L'?' || c == L'#'; }

// Where the authority of "scheme://authority..." begins; npos when there is none.
size_t AuthorityStart(const std::wstring& text) {
  const size_t separator = text.find(L"://");
  return separator == std::wstring::npos ? separator : separator + 3;
}

// Where the authority that begins at start ends, as a browser reads it.
size_t AuthorityEnd(const std::wstring& text, size_t start) {
  const size_t end = text.find_first_of(L"/?#\\", start);
  return end == std::wstring::npos ? text.size() : end;
}

// The prefix stands for a whole host or path segment of text, which begins with it.
bool AtBoundary(const std::wstring& text, const std::wstring& prefix) {
  if (prefix.empty() || prefix.back() == L'/' || text.size() == prefix.size()) return true;
  const wchar_t next = text[prefix.size()];
  if (EndsPart(next)) return true;
  const size_t authority = AuthorityStart(prefix);
  // A prefix that reaches into the query or fragment has fixed the host and path already.
  if (authority != std::wstring::npos &&
      prefix.find_first_of(L"?#", authority) != std::wstring::npos)
    return true;
  const bool endsAtHost =
      authority != std::wstring::npos && AuthorityEnd(prefix, authority) == prefix.size();
  if (next == L':' && endsAtHost) {
    // A port, then the end of the host.
    size_t at = prefix.size() + 1;
    while (at < text.size() && text[at] >= L'0' && text[at] <= L'9') ++at;
    return at > prefix.size() + 1 && (at == text.size() || EndsPart(text[at]));
  }
  // The viewer's own help-page address joins "index.html?" onto a base's last path segment.
  return authority != std::wstring::npos && !endsAtHost &&
         text.compare(prefix.size(), 11, L"index.html?") == 0;
}

// One reading of an address: its text with A-Z lowered, and what the policy asks of its parts.
struct TReading {
  std::wstring Lowered;
  bool UserInfo = false;
  bool QueryOrFragment = false;
};

TReading AsWritten(const std::wstring& url) {
  TReading reading{LowerCase(url)};
  const size_t authority = AuthorityStart(reading.Lowered);
  reading.UserInfo =
      authority != std::wstring::npos &&
      reading.Lowered.find(L'@', authority) < AuthorityEnd(reading.Lowered, authority);
  reading.QueryOrFragment = reading.Lowered.find_first_of(L"?#") != std::wstring::npos;
  return reading;
}

std::wstring Property(IUri* uri, HRESULT (STDMETHODCALLTYPE IUri::*get)(BSTR*)) {
  TBstr text;
  if (FAILED((uri->*get)(text.put())) || !text) return {};
  return std::wstring(text.get(), SysStringLen(text.get()));
}

// False when the system's parser does not take the address.
bool AsFetched(const std::wstring& url, TReading& reading) {
  Microsoft::WRL::ComPtr<IUri> uri;
  if (url.empty() || FAILED(CreateUri(url.c_str(), Uri_CREATE_CANONICALIZE, 0, &uri))) return false;
  reading.Lowered = LowerCase(Property(uri.Get(), &IUri::GetAbsoluteUri));
  BOOL userInfo = FALSE;
  reading.UserInfo = SUCCEEDED(uri->HasProperty(Uri_PROPERTY_USER_INFO, &userInfo)) && userInfo;
  reading.QueryOrFragment = !Property(uri.Get(), &IUri::GetQuery).empty() ||
                            !Property(uri.Get(), &IUri::GetFragment).empty();
  return !reading.Lowered.empty();
}

bool BeginsAtBoundary(const TReading& address, const std::wstring& prefix) {
  return !address.UserInfo && StartsText(address.Lowered, prefix) &&
         AtBoundary(address.Lowered, prefix);
}

// The shell picks the program by an address's scheme, so only web addresses may go out for
// ending in ".pdf": "search-ms:", "ms-msdt:", "mailto:" or a share on another computer
// ending so would start other programs or send the user's credentials. The ending must end
// the path: "page.html?x=.pdf" is no PDF document.
bool IsPdfDocument(const TReading& address) {
  const bool web =
      address.Lowered.starts_with(L"http://") || address.Lowered.starts_with(L"https://");
  return web && !address.QueryOrFragment && EndsText(address.Lowered, L".pdf");
}

TLinkOutcome Judge(const std::wstring& baseLower, const TReading& address) {
  if (BeginsAtBoundary(address, baseLower)) {
    return address.Lowered.find(L"_hm_print_window.htm") != std::wstring::npos
               ? TLinkOutcome::Outside
               : TLinkOutcome::InPlace;
  }
  if (IsPdfDocument(address) || BeginsAtBoundary(address, VendorSitePrefix))
    return TLinkOutcome::Outside;
  return TLinkOutcome::Refused;
}

}  // namespace

TLinkOutcome ClassifyLink(const std::wstring& baseLower, const std::wstring& url) {
  TReading fetched;
  if (!AsFetched(url, fetched)) return TLinkOutcome::Refused;
  const TLinkOutcome written = Judge(baseLower, AsWritten(url));
  return written == Judge(baseLower, fetched) ? written : TLinkOutcome::Refused;
}
