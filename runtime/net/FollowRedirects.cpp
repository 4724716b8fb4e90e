#include "runtime/net/FollowRedirects.h"

#include <memory>

#include "runtime/Url.h"

namespace {
bool IsRedirect(const TFetchResult& result) {
  return !result.Failed && result.Status >= 300 && result.Status < 400 && !result.Location.empty();
}

TFetchResult RedirectFailed() {
  TFetchResult failed;
  failed.Failed = true;
  failed.ErrorCode = ERROR_WINHTTP_REDIRECT_FAILED;
  failed.Error = L"a redirect that is not followed";
  return failed;
}

// The next address of a redirect, when it is to be followed.
bool NextHop(const std::wstring& url, const TFetchResult& result, int hops, const TMayFollow& mayFollow,
             std::wstring& next) {
  return hops < TFetcher::MaxRedirects && ResolveUrl(url, result.Location, next) && mayFollow(url, next);
}

struct TFollowing {
  TMayFollow MayFollow;
  TFollowedDone Done;
  // The hop under way, kept until it answers: the fetcher holds a fetch only once it has
  // started, not while it waits its turn behind the connections to its host.
  std::shared_ptr<TFetch> Fetch;
};

// One hop and, for a redirect, the next ones.
void Hop(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request, int hops,
         std::shared_ptr<TFollowing> following) {
  following->Fetch = fetcher.Fetch(url, TFetchPriority::Subresource, [&fetcher, url, request, hops, following](TFetchResult& result) {
    following->Fetch.reset();  // the report holds it meanwhile
    std::wstring next;
    if (!IsRedirect(result)) return following->Done(result, url);
    if (!NextHop(url, result, hops, following->MayFollow, next)) {
      TFetchResult failed = RedirectFailed();
      return following->Done(failed, url);
    }
    Hop(fetcher, next, Redirected(request, result.Status), hops + 1, following);
  }, TCacheUse::Normal, request);
  // An address the fetcher does not fetch fails as late as any answer comes.
  if (!following->Fetch)
    fetcher.Queue().Post([url, following] {
      TFetchResult failed;
      failed.Failed = true;
      failed.ErrorCode = ERROR_WINHTTP_UNRECOGNIZED_SCHEME;
      following->Done(failed, url);
    });
}
}  // namespace

void FetchFollowing(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request, TMayFollow mayFollow,
                    TFollowedDone done) {
  Hop(fetcher, url, request, 0, std::make_shared<TFollowing>(TFollowing{std::move(mayFollow), std::move(done)}));
}

TFetchResult FetchFollowingNow(TFetcher& fetcher, const std::wstring& url, const TFetchRequest& request,
                               const TMayFollow& mayFollow, ULONGLONG deadline, std::wstring& finalUrl) {
  finalUrl = url;
  TFetchRequest sent = request;
  for (int hops = 0;; ++hops) {
    TFetchResult result = fetcher.FetchNow(finalUrl, sent, deadline);
    std::wstring next;
    if (!IsRedirect(result)) return result;
    if (!NextHop(finalUrl, result, hops, mayFollow, next)) return RedirectFailed();
    finalUrl = next;
    sent = Redirected(sent, result.Status);
  }
}
