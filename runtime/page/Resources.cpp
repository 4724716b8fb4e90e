/*
 * Keeps one entry per address and takes it from waiting to under way to done. Want makes and
 * queues it, StartWaiting hands turns to Start while FActive allows, and Finish reports the result
 * through FArrived and passes the turn on. Entries are not erased, so a failed address is not
 * fetched again and the reference held by a fetch's callback stays valid as the map grows.
 */
#include "runtime/page/Resources.h"

#include "runtime/image/DataUrl.h"
#include "runtime/style/Properties.h"

namespace page {

void TResources::SetLoader(TResourceLoader* loader) {
  FLoader = loader;
  if (!FLoader) {
    std::deque<std::wstring> waiting;
    // Emptied first, since Finish calls FArrived, which may call Want and so add to the queue
    // being walked.
    waiting.swap(FWaiting);
    for (const std::wstring& url : waiting) Finish(url, FEntries[url], std::nullopt, false);
  }
  StartWaiting();
}

bool TResources::Pending(const std::wstring& url) const {
  auto found = FEntries.find(url);
  return found != FEntries.end() && !found->second.Done;
}

bool TResources::Want(const std::wstring& url) {
  if (url.empty() || FEntries.count(url) || static_cast<int>(FEntries.size()) >= MaxAddresses) return false;
  TEntry& entry = FEntries[url];
  entry.Current = url;
  if (image::IsDataUrl(url)) {
    std::optional<image::TDataUrl> data = image::DecodeDataUrl(url, MaxBody);
    Finish(url, entry, data ? std::optional<std::string>(std::move(data->Bytes)) : std::nullopt, false);
    return true;
  }
  FWaiting.push_back(url);
  StartWaiting();
  return true;
}

const std::string* TResources::Body(const std::wstring& url) const {
  auto found = FEntries.find(url);
  return found != FEntries.end() && found->second.Body ? &*found->second.Body : nullptr;
}

void TResources::StartWaiting() {
  while (FLoader && FActive < MaxParallel && !FWaiting.empty()) {
    const std::wstring url = FWaiting.front();
    FWaiting.pop_front();
    ++FActive;
    Start(url, FEntries[url]);
  }
}

void TResources::Start(const std::wstring& url, TEntry& entry) {
  entry.Request = FLoader->Load(entry.Current, [this, url, &entry](TFetched& fetched) {
    if (fetched.Failed) return Finish(url, entry, std::nullopt, true);
    if (fetched.Location.empty()) {
      if (fetched.Body.size() > MaxBody) return Finish(url, entry, std::nullopt, true);
      return Finish(url, entry, std::move(fetched.Body), true);
    }
    // Resolved against the address that redirected, not the first one. The whole chain runs under
    // the first address and on one turn, so FActive stays as it is.
    const std::wstring next = style::ResolveUrl(entry.Current, fetched.Location);
    if (++entry.Hops > MaxRedirects || next.empty()) return Finish(url, entry, std::nullopt, true);
    entry.Current = next;
    Start(url, entry);
  });
  if (!entry.Request) Finish(url, entry, std::nullopt, true);
}

void TResources::Finish(const std::wstring& url, TEntry& entry, std::optional<std::string> body, bool active) {
  if (entry.Done) return;
  entry.Done = true;
  entry.Body = std::move(body);
  // Given back before FArrived runs, so that a Want made inside the report can use the turn.
  if (active) --FActive;
  // Dropped at once, so that the host's fetch goes too; this may run inside the fetch's own
  // report, which keeps the fetch alive until it returns.
  entry.Request.reset();
  FArrived(url, entry.Body ? &*entry.Body : nullptr);
  if (active) StartWaiting();
}

}  // namespace page
