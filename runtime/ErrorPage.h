// The runtime's own pages for an address it cannot show: why, in plain words, with the
// address, the system's text for the error and how to try again. They are HTML made here and
// shown by the page engine like any other page (no script).
#pragma once
#include <windows.h>

#include <string>

#include "runtime/Fetch.h"

enum class TLoadFailure {
  Refused,           // nothing accepts connections there
  HostNotFound,      // the name does not resolve
  TimedOut,
  Reset,             // the connection broke off
  TooManyRedirects,  // or a redirect to nowhere
  TooLarge,          // over the fetcher's limit
  Certificate,       // the secure connection was refused
  Unsupported,       // content of a type no page is made of
  HttpStatus,        // an error status without a body of its own
  Other,
};

// The class of a failed fetch, from the system error code it carries.
TLoadFailure LoadFailureOf(DWORD errorCode);

// What a frame shows for the answer to url when that is not the answer itself: false when the
// answer is shown as it is (a page, or an error status with the server's own body).
bool ErrorPage(const std::wstring& url, const TFetchResult& answer, std::string& page);
