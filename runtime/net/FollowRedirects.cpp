#include "runtime/net/FollowRedirects.h"

#include <memory>

#include "runtime/Url.h"

namespace {
bool IsRedirect(const TFetchResult& result) {
  return !result.Failed && result.Status >= 300 && result.Status < 400 && !result.Location.empty();
}

TFetchResult TooManyRedirects() {
  TFetchResult failed;
  failed.Failed = true;
  failed.ErrorCode = ERROR_WINHTTP_REDIRECT_FAILED;
  failed.Error = L"too many redirects";
  return failed;
}

// One hop and, for a redirect, the next ones.
void Hop(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request, int hops,
         std::shared_ptr<TFollowedDone> done) {
  auto fetch = fetcher.Fetch(url, TFetchPriority::Subresource, [&fetcher, url, request, hops, done](TFetchResult& result) {
    std::wstring next;
    if (!IsRedirect(result)) return (*done)(result, url);
    if (hops >= TFetcher::MaxRedirects || !ResolveUrl(url, result.Location, next)) {
      TFetchResult failed = TooManyRedirects();
      return (*done)(failed, url);
    }
    Hop(fetcher, next, Redirected(request, result.Status), hops + 1, done);
  }, TCacheUse::Normal, request);
  // An address the fetcher does not fetch fails as late as any answer comes.
  if (!fetch)
    fetcher.Queue().Post([url, done] {
      TFetchResult failed;
      failed.Failed = true;
      failed.ErrorCode = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
      (*done)(failed, url);
    });
}
}  // namespace

void FetchFollowing(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request, TFollowedDone done) {
  Hop(fetcher, url, request, 0, std::make_shared<TFollowedDone>(std::move(done)));
}

TFetchResult FetchFollowingNow(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request,
                               ULONGLONG deadline, std::wstring& finalUrl) {
  finalUrl = url;
  TFetchRequest sent = request;
  for (int hops = 0;; ++hops) {
    TFetchResult result = fetcher.FetchNow(finalUrl, sent, deadline);
    std::wstring next;
    if (!IsRedirect(result)) return result;
    if (hops >= TFetcher::MaxRedirects || !ResolveUrl(finalUrl, result.Location, next)) return TooManyRedirects();
    finalUrl = next;
    sent = Redirected(sent, result.Status);
  }
}
