// Fetches that follow their redirects themselves and ask nobody about them: XMLHttpRequest's,
// which are not navigations. At most TFetcher::MaxRedirects hops, each sent as Redirected
// says and each as the caller allows; the answer comes with the address it came from at last.
#pragma once
#include <functional>
#include <string>

#include "runtime/Fetch.h"

using TFollowedDone = std::function<void(TFetchResult& result, const std::wstring& url)>;
// Whether a hop from one address to the next may be followed; a refused one fails the fetch.
using TMayFollow = std::function<bool(const std::wstring& from, const std::wstring& to)>;

// Later, on the UI thread, as the fetcher reports.
void FetchFollowing(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request, TMayFollow mayFollow,
                    TFollowedDone done);
// Now, the calling thread waiting for every hop, all of them by deadline (GetTickCount64's clock).
TFetchResult FetchFollowingNow(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request,
                               const TMayFollow& mayFollow, ULONGLONG deadline, std::wstring& finalUrl);
