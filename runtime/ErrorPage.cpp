/*
 * Decides whether a fetched answer can be shown as it is and, if not, builds a small HTML page
 * that says why. ErrorPage tests for a failed transfer, then an error status without a body, then
 * a media type that cannot be shown. Each case yields a TLoadFailure, which selects a row of the
 * wording table, and Page fills in that row, escapes the inserted texts and returns UTF-8.
 * LoadFailureOf does the mapping from error codes and keeps no state.
 */
#include "runtime/ErrorPage.h"

#include <winhttp.h>

#include <iterator>

#include "base/Text.h"
#include "runtime/Url.h"

namespace {

struct TWording {
  TLoadFailure Failure;
  const wchar_t* Heading;
  // {host} stands for the host name, {detail} for the type or the status.
  const wchar_t* Explanation;
  // The failure is the system's, so its own text for the error is shown; the others are the
  // runtime's own limits and rules.
  bool SystemText;
};

// Rows are found by their failure value, so their order is free except for the last: WordingOf
// falls back to it, and it must stay the general one.
const TWording Wordings[] = {
    {TLoadFailure::Refused, L"The site refused to connect",
     L"The server at {host} did not accept a connection. It may not be running, or not on this port.", true},
    {TLoadFailure::HostNotFound, L"The site's address was not found",
     L"No server named {host} could be found. Check that the address is spelled correctly and that this "
     L"computer is connected to the network.",
     true},
    {TLoadFailure::TimedOut, L"The site took too long to respond",
     L"The server at {host} did not answer in time. It may be busy, or the network may be slow.", true},
    {TLoadFailure::Reset, L"The connection was reset",
     L"The connection to {host} broke off before the page arrived.", true},
    {TLoadFailure::TooManyRedirects, L"The page redirects too often",
     L"The server at {host} sent this request on too many times, or to an address that cannot be followed.",
     true},
    {TLoadFailure::TooLarge, L"The page is too large to show",
     L"The answer from {host} is larger than {detail}, more than can be shown here.", false},
    {TLoadFailure::Certificate, L"The secure connection was refused",
     L"The connection to {host} could not be made secure: its certificate is not trusted, has expired or "
     L"belongs to another site, or the server's security could not be agreed on.",
     true},
    {TLoadFailure::Unsupported, L"This page cannot be shown here",
     L"The address leads to content of the type {detail}, which cannot be shown here.", false},
    {TLoadFailure::HttpStatus, L"The server did not return the page",
     L"The server at {host} answered with the status {detail}.", false},
    {TLoadFailure::Other, L"This page cannot be shown", L"The page at this address could not be loaded.", true},
};

// Reason phrases of the statuses a help server is likely to send.
const wchar_t* StatusPhrase(DWORD status) {
  switch (status) {
    case 400: return L"Bad Request";
    case 401: return L"Unauthorized";
    case 403: return L"Forbidden";
    case 404: return L"Not Found";
    case 405: return L"Method Not Allowed";
    case 408: return L"Request Timeout";
    case 410: return L"Gone";
    case 429: return L"Too Many Requests";
    case 500: return L"Internal Server Error";
    case 501: return L"Not Implemented";
    case 502: return L"Bad Gateway";
    case 503: return L"Service Unavailable";
    case 504: return L"Gateway Timeout";
    // Null makes the page show the bare number: 418 reads "418", while 404 reads "404 (Not
    // Found)".
    default: return nullptr;
  }
}

// The media type without parameters, lower-cased.
std::wstring MediaType(const std::wstring& contentType) {
  // "Text/HTML; charset=utf-8" becomes "text/html". Without a semicolon the search gives npos and
  // the whole text is taken.
  std::wstring type = LowerCase(contentType.substr(0, contentType.find(L';')));
  const size_t first = type.find_first_not_of(L" \t");
  // Blank or missing types become empty, which Shown accepts.
  if (first == std::wstring::npos) return {};
  return type.substr(first, type.find_last_not_of(L" \t") - first + 1);
}

bool Shown(const std::wstring& type) {
  // An answer that names no type is let through instead of being reported as unsupported. The
  // comparison is exact, so the type must come from MediaType, already trimmed and in lower case.
  return type.empty() || type == L"text/html" || type == L"application/xhtml+xml" || type == L"text/plain";
}

// The address and the media type come from outside and would otherwise be read as markup. Working
// character by character keeps the ampersands it adds from being escaped again: "a<b" becomes
// "a&lt;b".
std::wstring Escaped(const std::wstring& text) {
  std::wstring result;
  for (wchar_t c : text) {
    switch (c) {
      case L'<': result += L"&lt;"; break;
      case L'>': result += L"&gt;"; break;
      case L'&': result += L"&amp;"; break;
      case L'"': result += L"&quot;"; break;
      default: result += c;
    }
  }
  return result;
}

// Replaces the first occurrence only, so a wording may use each mark once. A text without the mark
// comes back unchanged, which lets Page apply both marks to every row.
std::wstring Filled(std::wstring text, const std::wstring& mark, const std::wstring& value) {
  const size_t at = text.find(mark);
  return at == std::wstring::npos ? text : text.replace(at, mark.size(), value);
}

// "Error 12029: <the system's text>." in WinHTTP's words for its own codes, else the system's.
std::wstring SystemLine(DWORD code) {
  // WinHTTP's codes, such as 12029, have their texts in winhttp.dll's own message table; the
  // system's table serves the other codes.
  const bool winhttp = code >= WINHTTP_ERROR_BASE && code <= WINHTTP_ERROR_LAST;
  const std::wstring text = SystemMessage(code, winhttp ? GetModuleHandleW(L"winhttp.dll") : nullptr);
  // Without a text the line shrinks to "Error 12029."
  return L"Error " + std::to_wstring(code) + (text.empty() ? L"" : L": " + text) + L".";
}

const TWording& WordingOf(TLoadFailure failure) {
  for (const TWording& wording : Wordings)
    if (wording.Failure == failure) return wording;
  return Wordings[std::size(Wordings) - 1];  // the one for any other failure
}

std::string Page(const std::wstring& url, TLoadFailure failure, const std::wstring& detail, DWORD code) {
  const TWording* wording = &WordingOf(failure);
  std::wstring host = UrlHost(url);
  // Keeps the sentences readable for an address without a host: "The server at this address did
  // not answer in time."
  if (host.empty()) host = L"this address";
  // The marks are filled before escaping, so host and detail are escaped along with the sentence
  // around them.
  const std::wstring explanation = Filled(Filled(wording->Explanation, L"{host}", host), L"{detail}", detail);
  std::wstring page = L"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escaped(wording->Heading) +
                      L"</title><style>body{font-family:sans-serif;margin:2em 3em}"
                      L".address{color:#555;overflow-wrap:anywhere}</style></head><body><h1>" +
                      Escaped(wording->Heading) + L"</h1><p>" + Escaped(explanation) + L"</p><p class=\"address\">" +
                      Escaped(url) + L"</p>";
  // Both conditions matter: the runtime's own limits have no system text worth showing, and a code
  // of 0 would print a meaningless "Error 0".
  if (wording->SystemText && code != 0) page += L"<p>" + Escaped(SystemLine(code)) + L"</p>";
  page += L"<p>Press F5 to try again.</p></body></html>";
  // The encoding must match the charset that the page declares in its head.
  return WideToUtf8(page);
}

}  // namespace

TLoadFailure LoadFailureOf(DWORD errorCode) {
  // WinHTTP reports its own codes; an implementation may pass the socket's on instead, which
  // say the same.
  switch (errorCode) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED: return TLoadFailure::Refused;
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case WSAHOST_NOT_FOUND: return TLoadFailure::HostNotFound;
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT: return TLoadFailure::TimedOut;
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case WSAECONNRESET:
    case WSAECONNABORTED: return TLoadFailure::Reset;
    case ERROR_WINHTTP_REDIRECT_FAILED: return TLoadFailure::TooManyRedirects;
    // A general Windows code rather than one of WinHTTP's. Its row is worded as a size limit, and
    // ErrorPage supplies the number.
    case ERROR_FILE_TOO_LARGE: return TLoadFailure::TooLarge;
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    // A server that demands a client certificate shares this row, as its wording also covers
    // security that could not be agreed on.
    case ERROR_WINHTTP_CLIENT_AUTH_CERT_NEEDED: return TLoadFailure::Certificate;
    // An unlisted code still gets a page, and its number appears in the system line unless it is
    // 0.
    default: return TLoadFailure::Other;
  }
}

// True means that page holds a finished error page to show instead of the answer. False leaves
// page untouched, and the answer's own body is fit to show.
bool ErrorPage(const std::wstring& url, const TFetchResult& answer, std::string& page) {
  // Tested first, so that status, body and type are looked at only for a transfer that did not
  // fail.
  if (answer.Failed) {
    const TLoadFailure failure = LoadFailureOf(answer.ErrorCode);
    // Shifting by 20 bits turns bytes into whole megabytes: 8388608 would read as "8 MB".
    const std::wstring limit = std::to_wstring(TFetcher::MaxBody >> 20) + L" MB";
    // Only the wording for a too large page has a place for the limit, so other failures pass an
    // empty detail.
    page = Page(url, failure, failure == TLoadFailure::TooLarge ? limit : L"", answer.ErrorCode);
    return true;
  }
  // An error status with a body of its own shows that body, as browsers do.
  if (answer.Status >= 400 && answer.Body.empty()) {
    const wchar_t* phrase = StatusPhrase(answer.Status);
    // The code is 0 because the transfer itself succeeded and there is no system error to quote.
    page = Page(url, TLoadFailure::HttpStatus,
                std::to_wstring(answer.Status) + (phrase ? L" (" + std::wstring(phrase) + L")" : L""), 0);
    return true;
  }
  // Error statuses with a body arrive here too: a 500 with an HTML body is shown as sent, while a
  // 500 with a JSON body gets the page for unsupported types.
  const std::wstring type = MediaType(answer.ContentType);
  if (Shown(type)) return false;
  // The cleaned type is passed as the detail, so the reader sees "application/pdf" without its
  // parameters.
  page = Page(url, TLoadFailure::Unsupported, type, 0);
  return true;
}
