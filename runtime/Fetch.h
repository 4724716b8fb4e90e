// Fetching one address: http and https with WinHTTP's asynchronous mode on WinHTTP's own
// threads, through a pool that rations connections, the user's proxy settings, an in-memory
// cache and compressed answers decoded; file addresses and about:blank are read at once. Each
// fetch reports at most once, always later on the UI thread, and never after Cancel.
// Redirects are reported (status and Location), not followed: the frame asks about each hop
// itself. A request may carry a method, headers and a body; only GET answers are kept.
#pragma once
#include <windows.h>
#include <winhttp.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/TaskQueue.h"

using THeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// What is sent besides the address.
struct TFetchRequest {
  std::wstring Method = L"GET";
  THeaderList Headers;  // Content-Type among them when there is a body
  std::string Body;
};

// The request a redirect with status makes of request, as browsers send it: after 301 and
// 302 a POST becomes a GET, after 303 anything but HEAD does, without its body; 307 and 308
// repeat it as it was.
TFetchRequest Redirected(const TFetchRequest& request, unsigned status);

struct TFetchResult {
  bool Failed = false;
  std::wstring Error;        // why it failed
  DWORD ErrorCode = 0;       // the system's code for it: WinHTTP's, or Win32's for local files
  DWORD Status = 0;          // HTTP status; 200 for local addresses
  std::wstring StatusText;   // the server's reason phrase
  std::wstring ContentType;  // "" : the document is sniffed as HTML
  std::wstring Location;     // of a 3xx answer
  THeaderList Headers;       // every header of the answer, in order
  std::string Body;
};

using TFetchDone = std::function<void(TFetchResult&)>;

// Whether a fetch failed for want of a secure connection: a certificate the system does not
// trust, that does not fit the host, has expired or was revoked, or a TLS negotiation that
// failed. Such a page is refused; nothing lets the user past it.
bool IsSecureChannelError(DWORD errorCode);

// Start on the UI thread; Cancel on the UI thread; the rest runs where WinHTTP calls back.
class TFetch : public std::enable_shared_from_this<TFetch> {
public:
  virtual ~TFetch() = default;
  TFetch(const TFetch&) = delete;
  TFetch& operator=(const TFetch&) = delete;
  virtual void Cancel() { FCancelled = true; }
  bool Cancelled() const { return FCancelled; }

protected:
  TTaskQueue& Queue() const { return FQueue; }
  // The queue outlives every fetch: the runtime waits for WinHTTP to let go before it ends.
  TFetch(TTaskQueue& queue, TFetchDone done) : FQueue(queue), FDone(std::move(done)) {}
  // Hands the result to the UI thread, the first time only.
  void Report(TFetchResult result);

private:
  TTaskQueue& FQueue;
  TFetchDone FDone;
  std::atomic<bool> FCancelled{false};
  std::atomic<bool> FReported{false};
};

// Who waits first for a connection: navigations, then sub-resources (style sheets, images,
// scripts), which a page has many more of.
enum class TFetchPriority { Navigation, Subresource };

// How the in-memory cache serves a fetch: by the HTTP caching rules; for history navigation
// (Back, Forward) with whatever it keeps, however old, as browsers show such pages; for a
// reload asking the server again (a conditional request where the answer kept allows it).
enum class TCacheUse { Normal, History, Reload };

class TConnectionPool;
class TMemoryCache;
class THttpSession;
class TProxyRoutes;

// The runtime's fetcher. A page cannot make it open connections (and so WinHTTP threads)
// without bound: at most MaxPerHost at a time to one host and MaxInAll in all; the others
// wait by priority, then in the order they were asked for, and a host at its limit holds up
// no other host. UI thread only.
class TFetcher {
public:
  // A larger answer fails (ERROR_FILE_TOO_LARGE) rather than exhaust the address space; a
  // compressed one is cut off there once decoded.
  static constexpr size_t MaxBody = 64u << 20;
  // A request body over this is not sent (ERROR_FILE_TOO_LARGE).
  static constexpr size_t MaxRequestBody = 16u << 20;
  static constexpr int MaxPerHost = 6;
  // Hops of one request, by whoever follows them.
  static constexpr int MaxRedirects = 20;
  static constexpr int MaxInAll = 16;
  // A cancelled fetch gives its connection back at once, though WinHTTP may keep the request
  // (and a thread) while a server holds it open; with this many such, nothing new starts.
  static constexpr int MaxClosing = 16;

  TFetcher(THttpSession& session, TTaskQueue& queue);
  ~TFetcher();  // starts nothing more; what WinHTTP holds ends on its own
  TFetcher(const TFetcher&) = delete;
  TFetcher& operator=(const TFetcher&) = delete;

  // Null for an address the runtime cannot fetch (a scheme it does not know).
  std::shared_ptr<TFetch> Fetch(const std::wstring& url, TFetchPriority priority, TFetchDone done,
                                TCacheUse cache = TCacheUse::Normal, const TFetchRequest& request = {});
  // The same, but the calling thread waits for the answer (a synchronous XMLHttpRequest):
  // until deadline (GetTickCount64's clock), after which the fetch fails as timed out. Nothing
  // else of the runtime runs meanwhile. It takes no place in the connection limits, which
  // could make it wait for what cannot move while this thread waits: there is never more
  // than one such fetch at a time.
  TFetchResult FetchNow(const std::wstring& url, const TFetchRequest& request, ULONGLONG deadline);
  // Where the fetches report.
  TTaskQueue& Queue() const { return FQueue; }

private:
  // Whether the server of url may get the user's Windows sign-on; asked once a host.
  bool MaySignOn(const std::wstring& host, const std::wstring& url);

  TTaskQueue& FQueue;
  std::shared_ptr<TProxyRoutes> FRoutes;
  std::shared_ptr<TMemoryCache> FCache;
  std::shared_ptr<TConnectionPool> FPool;
  std::map<std::wstring, bool> FSignOnHosts;
};

// HTTP fetches WinHTTP still holds: its threads call into this module until it lets go.
int LiveHttpFetchCount();

// The process's WinHTTP sessions, one for each way out the user's proxy settings name:
// asynchronous, cookies in memory only, bounded waits. Opened and closed on the UI thread;
// WinHTTP's threads call back through them.
class THttpSession {
public:
  explicit THttpSession(const std::wstring& userAgent);
  ~THttpSession();
  THttpSession(const THttpSession&) = delete;
  THttpSession& operator=(const THttpSession&) = delete;
  HINTERNET get() const;
  // Shared with the proxy look-ups under way, which may outlive this.
  const std::shared_ptr<TProxyRoutes>& Routes() const { return FRoutes; }

private:
  std::shared_ptr<TProxyRoutes> FRoutes;
};
