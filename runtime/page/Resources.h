// The sub-resources of one page (style sheets and images): each address fetched at most once,
// a few at a time, redirects followed without asking anyone (they are not navigations), data:
// addresses read in place, bodies past a cap refused. The host hands in the fetching itself.
// UI thread only.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace page {

// What a fetch of one address gave: a body, a redirect to follow, or a failure.
struct TFetched {
  bool Failed = false;
  std::wstring Location;  // of a redirect, as the server wrote it
  std::string Body;
};

// A fetch under way; dropping it cancels it, and a cancelled fetch never reports.
class TRequest {
public:
  virtual ~TRequest() = default;
};

// The host's fetcher, for sub-resources only. done is called at most once, later, on the UI thread.
class TResourceLoader {
public:
  virtual ~TResourceLoader() = default;
  // Null when the address cannot be fetched (a scheme the host does not know).
  virtual std::unique_ptr<TRequest> Load(const std::wstring& url, std::function<void(TFetched&)> done) = 0;
};

class TResources {
public:
  // Of one page, so that its frames and neighbours get their turn; two, as HTTP/1.1 first
  // advised for one server. Each fetch under way holds a system pool thread while it waits for its
  // answer, and under Wine every such thread commits its whole stack for seconds after: six
  // at a time cost a page with many screenshots some 18 MB more than two.
  static constexpr int MaxParallel = 2;
  static constexpr int MaxAddresses = 2000;   // distinct addresses one page may ask for
  static constexpr int MaxRedirects = 10;
  static constexpr size_t MaxBody = 32u << 20;

  // body: null when the resource could not be had.
  using TArrived = std::function<void(const std::wstring& url, const std::string* body)>;

  explicit TResources(TArrived arrived) : FArrived(std::move(arrived)) {}
  TResources(const TResources&) = delete;
  TResources& operator=(const TResources&) = delete;

  // Without a loader only data: addresses are read, and what waits for its turn fails.
  void SetLoader(TResourceLoader* loader);
  // Asks for an absolute address once; false when it was asked for before or is over the bounds.
  // A data: address arrives at once, inside the call.
  bool Want(const std::wstring& url);
  // The body of an address that has arrived; null while it has not, or when it failed.
  const std::string* Body(const std::wstring& url) const;
  bool Busy() const { return FActive > 0 || !FWaiting.empty(); }
  // Asked for and not arrived (nor failed) yet.
  bool Pending(const std::wstring& url) const;

private:
  struct TEntry {
    bool Done = false;
    std::optional<std::string> Body;
    std::wstring Current;  // the address being fetched, after redirects
    int Hops = 0;
    std::unique_ptr<TRequest> Request;
  };

  void StartWaiting();
  void Start(const std::wstring& url, TEntry& entry);
  // active: it held one of the page's turns.
  void Finish(const std::wstring& url, TEntry& entry, std::optional<std::string> body, bool active);

  TArrived FArrived;
  TResourceLoader* FLoader = nullptr;
  std::map<std::wstring, TEntry> FEntries;
  std::deque<std::wstring> FWaiting;
  int FActive = 0;
};

}  // namespace page
