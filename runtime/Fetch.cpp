#include "runtime/Fetch.h"

#include <shlwapi.h>
#include <urlmon.h>

#include <deque>
#include <map>
#include <mutex>
#include <optional>

#include "base/Text.h"
#include "runtime/Handles.h"
#include "runtime/Url.h"
#include "runtime/net/BodyDecoder.h"
#include "runtime/net/MemoryCache.h"
#include "runtime/net/ProxyRoutes.h"
#include "runtime/net/SignOn.h"

namespace {
using TInternetHandle = TOwner<HINTERNET, WinHttpCloseHandle>;

constexpr size_t MaxBody = TFetcher::MaxBody;
constexpr DWORD ReadChunk = 256u << 10;
std::atomic<int> LiveHttpFetches{0};

std::wstring ErrorText(DWORD error) {
  const bool own = error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST;
  const std::wstring result = SystemMessage(error, own ? GetModuleHandleW(L"winhttp.dll") : nullptr);
  return result.empty() ? L"error " + std::to_wstring(error) : result;
}

TFetchResult Failure(DWORD error) {
  TFetchResult failed;
  failed.Failed = true;
  failed.Error = ErrorText(error);
  failed.ErrorCode = error;
  return failed;
}

class THttpFetch;
}  // namespace

// The connections the fetcher rations, shared with every fetch it started. A fetch holds its
// host's connection until it is done or cancelled, and its place among all requests until
// WinHTTP lets the request go: a cancelled request that a server holds open still keeps a
// WinHTTP thread busy, yet a stop never waits for it.
class TConnectionPool : public std::enable_shared_from_this<TConnectionPool> {
public:
  explicit TConnectionPool(TTaskQueue& queue) : FQueue(&queue) {}
  // UI thread: queues the fetch, then starts whatever the limits allow.
  void Enqueue(const std::shared_ptr<THttpFetch>& fetch, TFetchPriority priority);
  // UI thread: a fetch cancelled before its turn leaves the queue.
  void Forget(const THttpFetch* fetch);
  // Any thread: a fetch no longer needs its connection to host (done or cancelled).
  void LeaveHost(const std::wstring& host);
  // Any thread: WinHTTP is done with a request.
  void EndRequest();
  // UI thread: nothing starts any more.
  void Close();

private:
  struct TWaiting {
    unsigned long long Order;
    std::weak_ptr<THttpFetch> Fetch;
  };
  struct THost {
    int Active = 0;
    std::deque<TWaiting> Waiting[2];  // by TFetchPriority
  };
  using THosts = std::map<std::wstring, THost>;
  // With the lock held: the next waiting fetch starts from the queue.
  void PostStart();
  void StartWaiting();
  // Drops a host that has nothing running and nothing waiting.
  void Tidy(THosts::iterator host);
  // The oldest fetch of the highest priority whose host has room; null when none may start.
  std::shared_ptr<THttpFetch> TakeNext();

  std::mutex FLock;
  TTaskQueue* FQueue;  // null once closed
  THosts FHosts;
  int FActive = 0;    // connections in use
  int FRequests = 0;  // requests WinHTTP holds: those in use and cancelled ones not yet let go
  unsigned long long FOrder = 0;
  bool FStartPosted = false;
};

namespace {
// What a fetch brings to WinHTTP besides its address.
struct THttpWork {
  std::shared_ptr<TProxyRoutes> Routes;
  std::shared_ptr<TMemoryCache> Cache;
  std::shared_ptr<const TCacheEntry> Stored;  // to revalidate; null for a plain request
  bool MaySignOn = false;
  TFetchRequest Request;
  std::shared_ptr<TTaskQueue> OwnQueue;  // a waiting fetch's: what it reports through lives as long as it
};

// Only answers to GET are kept, and only they are served from what is kept.
bool Cacheable(const TFetchRequest& request) { return request.Method == L"GET"; }

// Whether a request may change what the server has at its address (RFC 9110's unsafe methods).
bool Unsafe(const TFetchRequest& request) {
  return request.Method != L"GET" && request.Method != L"HEAD" && request.Method != L"OPTIONS" &&
         request.Method != L"TRACE";
}

// "Name: value" lines after the status line of WinHTTP's raw headers.
THeaderList HeaderLines(const std::wstring& raw) {
  THeaderList headers;
  size_t start = raw.find(L"\r\n");
  while (start != std::wstring::npos) {
    start += 2;
    const size_t end = raw.find(L"\r\n", start);
    const std::wstring line = raw.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
    const size_t colon = line.find(L':');
    if (colon != std::wstring::npos && colon > 0) {
      const size_t value = line.find_first_not_of(L" \t", colon + 1);
      headers.emplace_back(line.substr(0, colon), value == std::wstring::npos ? L"" : line.substr(value));
    }
    start = end;
  }
  return headers;
}

class THttpFetch : public TFetch {
public:
  THttpFetch(TTaskQueue& queue, TFetchDone done, std::shared_ptr<TConnectionPool> pool, THttpWork work)
      : TFetch(queue, std::move(done)), FPool(std::move(pool)), FWork(std::move(work)) {
    ++LiveHttpFetches;
  }
  ~THttpFetch() override {
    EndRequest();
    --LiveHttpFetches;
  }

  // Splits the address; a fetch that cannot go out fails here.
  bool Prepare(const std::wstring& url);
  const std::wstring& Host() const { return FHost; }
  void AllowSignOn(bool allowed) { FWork.MaySignOn = allowed; }
  // The pool's turn for this fetch: it holds one of the pool's connections from now on
  // (unless it goes outside the pool: a waiting fetch). The way out is found first, off the UI
  // thread where that may take a script's download.
  void Start(bool pooled = true);
  void Cancel() override {
    TFetch::Cancel();
    FPool->Forget(this);
    CloseRequest();
    LeaveHost();
  }
  static void CALLBACK Callback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                DWORD length);
  void Fail(DWORD error);

private:
  // A thread of the pool: finds the way out for the fetch in context, then opens it on the UI thread.
  static void CALLBACK LookUp(PTP_CALLBACK_INSTANCE, void* context) {
    std::unique_ptr<std::shared_ptr<THttpFetch>> owned(static_cast<std::shared_ptr<THttpFetch>*>(context));
    std::shared_ptr<THttpFetch> fetch = *owned;
    HINTERNET session = fetch->FWork.Routes->SessionFor(fetch->FUrl);
    fetch->Queue().Post([fetch, session] { fetch->Open(session); });
  }
  // UI thread: the request goes out on session.
  void Open(HINTERNET session);
  void Send();
  void OnStatus(DWORD status, LPVOID info, DWORD length);
  void ReadHeaders();
  // A 401 or 407 that the user's sign-on may answer is sent again with it.
  bool SignOn();
  std::wstring Header(DWORD query);
  // Runs the next WinHTTP step unless the request is closed; a refused step fails the fetch.
  template <typename F>
  void Step(F step) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (FRequest && !step(FRequest.get())) Fail(GetLastError());
  }
  void Finish();
  void CloseRequest() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FRequest.reset();
  }
  void LeaveHost() {
    if (FOnHost.exchange(false)) FPool->LeaveHost(FHost);
  }
  void EndRequest() {
    LeaveHost();
    if (FInPool.exchange(false)) FPool->EndRequest();
  }

  std::shared_ptr<TConnectionPool> FPool;
  THttpWork FWork;
  std::wstring FUrl;   // as sent: without the fragment
  std::wstring FHost;  // scheme, host and port: what the per-host limit counts
  std::wstring FHostName;
  INTERNET_PORT FPort = 0;
  std::wstring FPath;
  bool FSecure = false;
  std::wstring FHeaders;      // sent with every attempt
  bool FSystemDecodes = false;  // WinHTTP undoes the compression itself
  bool FSignedOn[2] = {};       // by WINHTTP_AUTH_TARGET_*: answered once, a second refusal stands
  std::atomic<bool> FOnHost{false};
  std::atomic<bool> FInPool{false};
  // Guards FRequest against a close from the UI thread while a WinHTTP thread uses it;
  // recursive because WinHTTP may call back inline from within a step.
  std::recursive_mutex FLock;
  TInternetHandle FConnection;
  TInternetHandle FRequest;
  std::shared_ptr<TFetch> FSelf;  // keeps this alive until WinHTTP closes the request
  TFetchResult FResult;
  TCacheHeaders FCacheHeaders;
  std::optional<TBodyDecoder> FDecoder;
  std::string FBuffer;
};

bool THttpFetch::Prepare(const std::wstring& url) {
  // The fragment stays with the browser: the server gets path and query only.
  FUrl = url.substr(0, url.find(L'#'));
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(FUrl.c_str(), static_cast<DWORD>(FUrl.size()), 0, &parts)) {
    Fail(GetLastError());
    return false;
  }
  FHostName.assign(parts.lpszHostName, parts.dwHostNameLength);
  FPort = parts.nPort;
  FSecure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  FHost = (FSecure ? L"https://" : L"http://") + FHostName + L":" + std::to_wstring(FPort);
  FPath.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (FPath.empty()) FPath = L"/";
  FPath.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  return true;
}

void THttpFetch::Start(bool pooled) {
  FOnHost = pooled;
  FInPool = pooled;
  FSelf = shared_from_this();
  if (FWork.Routes->Known(FUrl)) return Open(FWork.Routes->SessionFor(FUrl));
  // The look-up holds this fetch (and so the runtime's wait at its end) until it is done.
  auto fetch = std::static_pointer_cast<THttpFetch>(shared_from_this());
  auto* task = new std::shared_ptr<THttpFetch>(fetch);
  if (!TrySubmitThreadpoolCallback(LookUp, task, nullptr)) {
    delete task;
    Open(FWork.Routes->Main());
  }
}

void THttpFetch::Open(HINTERNET session) {
  if (Cancelled()) {
    FSelf.reset();
    return EndRequest();
  }
  FConnection.reset(WinHttpConnect(session, FHostName.c_str(), FPort, 0));
  if (FConnection)
    FRequest.reset(WinHttpOpenRequest(FConnection.get(), FWork.Request.Method.c_str(), FPath.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, FSecure ? WINHTTP_FLAG_SECURE : 0));
  if (!FRequest) {
    // No request handle: WinHTTP will not say when it is done, so the connection goes back now.
    Fail(GetLastError());
    FSelf.reset();
    return EndRequest();
  }
  DWORD feature = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
  // The user's credentials go only where SignOn decides they may.
  DWORD policy = WINHTTP_AUTOLOGON_SECURITY_LEVEL_HIGH;
  WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &policy, sizeof(policy));
  // Certificates are checked for revocation where the system can; a failed check refuses the
  // page as any other certificate error does.
  if (FSecure) {
    DWORD revocation = WINHTTP_ENABLE_SSL_REVOCATION;
    WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_ENABLE_FEATURE, &revocation, sizeof(revocation));
  }
  DWORD decompression = WINHTTP_DECOMPRESSION_FLAG_ALL;
  FSystemDecodes = WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_DECOMPRESSION, &decompression,
                                    sizeof(decompression)) != FALSE;
  if (!FSystemDecodes) FHeaders += L"Accept-Encoding: " + std::wstring(TBodyDecoder::Accepted) + L"\r\n";
  if (FWork.Stored && !FWork.Stored->ETag.empty()) FHeaders += L"If-None-Match: " + FWork.Stored->ETag + L"\r\n";
  if (FWork.Stored && !FWork.Stored->LastModified.empty())
    FHeaders += L"If-Modified-Since: " + FWork.Stored->LastModified + L"\r\n";
  for (const auto& [name, value] : FWork.Request.Headers) FHeaders += name + L": " + value + L"\r\n";
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(this);
  WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  Send();
}

void THttpFetch::Send() {
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(this);
  Step([&](HINTERNET request) {
    // The body stays with the fetch until WinHTTP is done sending it, again for a sign-on.
    std::string& body = FWork.Request.Body;
    const DWORD size = static_cast<DWORD>(body.size());
    return WinHttpSendRequest(request, FHeaders.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : FHeaders.c_str(),
                              static_cast<DWORD>(FHeaders.size()), body.empty() ? WINHTTP_NO_REQUEST_DATA : body.data(),
                              size, size, context);
  });
}

void CALLBACK THttpFetch::Callback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                   DWORD length) {
  if (context == 0) return;  // the connection's own notifications
  auto* fetch = reinterpret_cast<THttpFetch*>(context);
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    // WinHTTP is done with the request: the last thing this fetch hears.
    fetch->EndRequest();
    std::shared_ptr<TFetch> last = std::move(fetch->FSelf);
    return;
  }
  try {
    fetch->OnStatus(status, info, length);
  } catch (...) {
    fetch->Fail(ERROR_NOT_ENOUGH_MEMORY);
  }
}

void THttpFetch::OnStatus(DWORD status, LPVOID info, DWORD length) {
  switch (status) {
    case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      Step([](HINTERNET request) { return WinHttpReceiveResponse(request, nullptr); });
      break;
    case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
      ReadHeaders();
      break;
    case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE: {
      const DWORD available = *static_cast<DWORD*>(info);
      if (available == 0) return Finish();
      FBuffer.resize(available < ReadChunk ? available : ReadChunk);
      Step([&](HINTERNET request) {
        return WinHttpReadData(request, FBuffer.data(), static_cast<DWORD>(FBuffer.size()), nullptr);
      });
      break;
    }
    case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
      if (length == 0) return Finish();
      if (!FDecoder->Add(FBuffer.data(), length, FResult.Body)) {
        // An answer over the cap is refused, but a compressed one that grows past it (a
        // decompression bomb) shows what arrived.
        if (FDecoder->Capped() && !FDecoder->Decodes()) return Fail(ERROR_FILE_TOO_LARGE);
        return Finish();
      }
      Step([](HINTERNET request) { return WinHttpQueryDataAvailable(request, nullptr); });
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      // Certificate errors end here too: they are never ignored.
      Fail(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError);
      break;
    default:
      break;
  }
}

std::wstring THttpFetch::Header(DWORD query) {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  DWORD size = 0;
  if (!FRequest) return {};
  WinHttpQueryHeaders(FRequest.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER,
                      &size, WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(FRequest.get(), query, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX))
    return {};
  value.resize(size / sizeof(wchar_t));
  return value;
}

bool THttpFetch::SignOn() {
  std::lock_guard<std::recursive_mutex> lock(FLock);
  DWORD offered = 0, first = 0, target = 0;
  if (!FRequest || !WinHttpQueryAuthSchemes(FRequest.get(), &offered, &first, &target)) return false;
  const DWORD scheme = SignOnScheme(offered);
  // The proxy is the system's own: it is always answered. A server only where the zone
  // settings allow it.
  const bool proxy = target == WINHTTP_AUTH_TARGET_PROXY;
  if (scheme == 0 || (!proxy && !FWork.MaySignOn) || FSignedOn[proxy]) return false;
  FSignedOn[proxy] = true;
  // The decision is the runtime's own (above): WinHTTP is not to narrow it further.
  DWORD policy = WINHTTP_AUTOLOGON_SECURITY_LEVEL_LOW;
  WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_AUTOLOGON_POLICY, &policy, sizeof(policy));
  if (!WinHttpSetCredentials(FRequest.get(), target, scheme, nullptr, nullptr, nullptr)) return false;
  Send();
  return true;
}

void THttpFetch::ReadHeaders() {
  const std::wstring status = Header(WINHTTP_QUERY_STATUS_CODE);
  FResult.Status = static_cast<DWORD>(wcstoul(status.c_str(), nullptr, 10));
  if ((FResult.Status == HTTP_STATUS_DENIED || FResult.Status == HTTP_STATUS_PROXY_AUTH_REQ) && SignOn()) return;
  FCacheHeaders.CacheControl = Header(WINHTTP_QUERY_CACHE_CONTROL);
  FCacheHeaders.Pragma = Header(WINHTTP_QUERY_PRAGMA);
  FCacheHeaders.Expires = Header(WINHTTP_QUERY_EXPIRES);
  FCacheHeaders.Date = Header(WINHTTP_QUERY_DATE);
  FCacheHeaders.LastModified = Header(WINHTTP_QUERY_LAST_MODIFIED);
  FCacheHeaders.ETag = Header(WINHTTP_QUERY_ETAG);
  FCacheHeaders.Age = Header(WINHTTP_QUERY_AGE);
  FCacheHeaders.Vary = Header(WINHTTP_QUERY_VARY);
  if (FResult.Status == HTTP_STATUS_NOT_MODIFIED && FWork.Stored) {
    // What is kept is still good: it is shown, and fresh again for as long as the server says.
    FWork.Cache->Refresh(FUrl, FCacheHeaders);
    Report(FWork.Stored->Answer);
    return CloseRequest();
  }
  FResult.StatusText = Header(WINHTTP_QUERY_STATUS_TEXT);
  FResult.ContentType = Header(WINHTTP_QUERY_CONTENT_TYPE);
  FResult.Location = Header(WINHTTP_QUERY_LOCATION);
  FResult.Headers = HeaderLines(Header(WINHTTP_QUERY_RAW_HEADERS_CRLF));
  FDecoder.emplace(FSystemDecodes ? std::wstring() : Header(WINHTTP_QUERY_CONTENT_ENCODING), MaxBody);
  if (FResult.Status >= 300 && FResult.Status < 400 && !FResult.Location.empty()) return Finish();
  Step([](HINTERNET request) { return WinHttpQueryDataAvailable(request, nullptr); });
}

void THttpFetch::Finish() {
  // A body cut off at the cap is shown, never kept as if it were the whole answer.
  if (Cacheable(FWork.Request) && (!FDecoder || !FDecoder->Capped())) FWork.Cache->Store(FUrl, FResult, FCacheHeaders);
  if (Unsafe(FWork.Request) && FResult.Status < 400) FWork.Cache->Forget(FUrl);
  Report(std::move(FResult));
  CloseRequest();
}

void THttpFetch::Fail(DWORD error) {
  Report(Failure(error));
  CloseRequest();
}

// An answer the cache keeps, shown without asking the server.
class TStoredFetch : public TFetch {
public:
  TStoredFetch(TTaskQueue& queue, TFetchDone done) : TFetch(queue, std::move(done)) {}
  void Start(const TFetchResult& answer) { Report(answer); }
};

class TLocalFetch : public TFetch {
public:
  TLocalFetch(TTaskQueue& queue, TFetchDone done) : TFetch(queue, std::move(done)) {}
  void Start(const std::wstring& url, bool blank);
};

void TLocalFetch::Start(const std::wstring& url, bool blank) {
  TFetchResult result;
  result.Status = 200;
  if (blank) {
    result.ContentType = L"text/html";
    return Report(std::move(result));
  }
  wchar_t path[MAX_PATH * 4] = L"";
  DWORD length = MAX_PATH * 4;
  if (FAILED(PathCreateFromUrlW(url.c_str(), path, &length, 0))) return Report(Failure(ERROR_BAD_PATHNAME));
  TFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  if (!file) return Report(Failure(GetLastError()));
  char buffer[64 * 1024];
  DWORD read = 0;
  while (result.Body.size() <= TFetcher::MaxBody && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) &&
         read > 0)
    result.Body.append(buffer, read);
  if (result.Body.size() > TFetcher::MaxBody) return Report(Failure(ERROR_FILE_TOO_LARGE));
  // The system's type for the file name; unknown names are sniffed as HTML.
  TTaskMemory mime;
  if (SUCCEEDED(FindMimeFromData(nullptr, path, nullptr, 0, nullptr, FMFD_URLASFILENAME, mime.put(), 0)) &&
      mime && wcscmp(mime.get(), L"application/octet-stream") != 0)
    result.ContentType = mime.get();
  Report(std::move(result));
}
}  // namespace

int LiveHttpFetchCount() { return LiveHttpFetches; }

TFetchRequest Redirected(const TFetchRequest& request, unsigned status) {
  const bool toGet = status == 303 ? request.Method != L"HEAD" : (status == 301 || status == 302) && request.Method == L"POST";
  if (!toGet) return request;
  TFetchRequest get;
  // What described the body goes with it.
  for (const auto& header : request.Headers) {
    const std::wstring name = LowerCase(header.first);
    if (name != L"content-type" && name != L"content-language" && name != L"content-encoding" &&
        name != L"content-location")
      get.Headers.push_back(header);
  }
  return get;
}

bool IsSecureChannelError(DWORD errorCode) {
  switch (errorCode) {
    case ERROR_WINHTTP_SECURE_FAILURE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    case ERROR_WINHTTP_SECURE_INVALID_CA:
    case ERROR_WINHTTP_SECURE_INVALID_CERT:
    case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
    case ERROR_WINHTTP_SECURE_CERT_WRONG_USAGE:
    case ERROR_WINHTTP_SECURE_CERT_REV_FAILED:
    case ERROR_WINHTTP_SECURE_CERT_REVOKED:
      return true;
    default:
      return false;
  }
}

void TFetch::Report(TFetchResult result) {
  if (FCancelled || FReported.exchange(true)) return;
  std::shared_ptr<TFetch> self = shared_from_this();
  FQueue.Post(
      [self, result = std::make_shared<TFetchResult>(std::move(result))] {
        if (!self->FCancelled) self->FDone(*result);
      });
}

void TConnectionPool::Enqueue(const std::shared_ptr<THttpFetch>& fetch, TFetchPriority priority) {
  {
    std::lock_guard<std::mutex> lock(FLock);
    if (!FQueue) return;
    FHosts[fetch->Host()].Waiting[static_cast<int>(priority)].push_back({FOrder++, fetch});
  }
  StartWaiting();
}

void TConnectionPool::Forget(const THttpFetch* fetch) {
  std::lock_guard<std::mutex> lock(FLock);
  auto host = FHosts.find(fetch->Host());
  if (host == FHosts.end()) return;
  for (auto& waiting : host->second.Waiting)
    for (auto it = waiting.begin(); it != waiting.end(); ++it)
      if (it->Fetch.lock().get() == fetch) {
        waiting.erase(it);
        return Tidy(host);
      }
}

void TConnectionPool::Tidy(THosts::iterator host) {
  const THost& state = host->second;
  if (state.Active == 0 && state.Waiting[0].empty() && state.Waiting[1].empty()) FHosts.erase(host);
}

void TConnectionPool::LeaveHost(const std::wstring& host) {
  std::lock_guard<std::mutex> lock(FLock);
  auto found = FHosts.find(host);
  if (found != FHosts.end()) {
    --found->second.Active;
    Tidy(found);
  }
  --FActive;
  PostStart();
}

void TConnectionPool::EndRequest() {
  std::lock_guard<std::mutex> lock(FLock);
  --FRequests;
  PostStart();
}

void TConnectionPool::PostStart() {
  if (!FQueue || FStartPosted) return;
  FStartPosted = true;
  // Started on the UI thread, where every WinHTTP request of the runtime begins.
  FQueue->Post([pool = shared_from_this()] { pool->StartWaiting(); });
}

void TConnectionPool::Close() {
  std::lock_guard<std::mutex> lock(FLock);
  FQueue = nullptr;
  FHosts.clear();
}

std::shared_ptr<THttpFetch> TConnectionPool::TakeNext() {
  std::lock_guard<std::mutex> lock(FLock);
  FStartPosted = false;
  while (FQueue && FActive < TFetcher::MaxInAll && FRequests < TFetcher::MaxInAll + TFetcher::MaxClosing) {
    auto best = FHosts.end();
    int chosen = 0;
    for (int priority = 0; priority < 2 && best == FHosts.end(); ++priority) {
      for (auto host = FHosts.begin(); host != FHosts.end(); ++host) {
        const auto& waiting = host->second.Waiting[priority];
        if (host->second.Active < TFetcher::MaxPerHost && !waiting.empty() &&
            (best == FHosts.end() || waiting.front().Order < best->second.Waiting[priority].front().Order))
          best = host;
      }
      chosen = priority;
    }
    if (best == FHosts.end()) return nullptr;
    auto& waiting = best->second.Waiting[chosen];
    std::shared_ptr<THttpFetch> fetch = waiting.front().Fetch.lock();
    waiting.pop_front();
    if (fetch && !fetch->Cancelled()) {
      ++best->second.Active;
      ++FActive;
      ++FRequests;
      return fetch;
    }
    Tidy(best);
  }
  return nullptr;
}

void TConnectionPool::StartWaiting() {
  // WinHTTP is called without the lock held: it may call back into the pool on this thread.
  while (std::shared_ptr<THttpFetch> fetch = TakeNext()) fetch->Start();
}

TFetcher::TFetcher(THttpSession& session, TTaskQueue& queue)
    : FQueue(queue), FRoutes(session.Routes()), FCache(std::make_shared<TMemoryCache>()),
      FPool(std::make_shared<TConnectionPool>(queue)) {}

TFetcher::~TFetcher() { FPool->Close(); }

std::shared_ptr<TFetch> TFetcher::Fetch(const std::wstring& url, TFetchPriority priority, TFetchDone done,
                                        TCacheUse cache, const TFetchRequest& request) {
  const std::wstring scheme = UrlScheme(url);
  if (scheme == L"http" || scheme == L"https") {
    std::shared_ptr<const TCacheEntry> stored = Cacheable(request) ? FCache->Find(url) : nullptr;
    if (stored && cache != TCacheUse::Reload && (cache == TCacheUse::History || stored->Fresh())) {
      auto fetch = std::make_shared<TStoredFetch>(FQueue, std::move(done));
      fetch->Start(stored->Answer);
      return fetch;
    }
    THttpWork work{FRoutes, FCache, stored && stored->Revalidatable() ? stored : nullptr, false, request, nullptr};
    auto fetch = std::make_shared<THttpFetch>(FQueue, std::move(done), FPool, work);
    if (request.Body.size() > MaxRequestBody) {
      fetch->Fail(ERROR_FILE_TOO_LARGE);
    } else if (fetch->Prepare(url)) {
      // Asked here, on the UI thread, where the zone settings can be read.
      fetch->AllowSignOn(MaySignOn(fetch->Host(), url));
      FPool->Enqueue(fetch, priority);
    }
    return fetch;
  }
  if (scheme == L"file" || url == L"about:blank") {
    auto fetch = std::make_shared<TLocalFetch>(FQueue, std::move(done));
    fetch->Start(url, scheme != L"file");
    return fetch;
  }
  return nullptr;
}

TFetchResult TFetcher::FetchNow(const std::wstring& url, const TFetchRequest& request, ULONGLONG deadline) {
  auto answer = std::make_shared<std::optional<TFetchResult>>();
  TFetchDone done = [answer](TFetchResult& result) { *answer = std::move(result); };
  const std::wstring scheme = UrlScheme(url);
  if (scheme != L"http" && scheme != L"https") {
    if (scheme != L"file" && url != L"about:blank") return Failure(ERROR_INVALID_PARAMETER);
    // Local addresses answer at once, through a queue of their own.
    TTaskQueue queue;
    auto fetch = std::make_shared<TLocalFetch>(queue, done);
    fetch->Start(url, scheme != L"file");
    queue.RunPending();
    return answer->has_value() ? std::move(**answer) : Failure(ERROR_INVALID_PARAMETER);
  }
  // The fetch reports through a queue of its own, which this thread runs while it waits.
  auto queue = std::make_shared<TTaskQueue>();
  THttpWork work{FRoutes, FCache, nullptr, false, request, queue};
  auto fetch = std::make_shared<THttpFetch>(*queue, done, FPool, work);
  if (request.Body.size() > MaxRequestBody) {
    fetch->Fail(ERROR_FILE_TOO_LARGE);
  } else if (fetch->Prepare(url)) {
    fetch->AllowSignOn(MaySignOn(fetch->Host(), url));
    fetch->Start(false);
  }
  for (ULONGLONG now = GetTickCount64(); !answer->has_value() && now < deadline; now = GetTickCount64()) {
    queue->WaitFor(std::chrono::milliseconds(deadline - now));
    queue->RunPending();
  }
  if (!answer->has_value()) fetch->Cancel();
  // What comes for it later (WinHTTP letting go) runs on the runtime's queue.
  queue->ForwardTo(FQueue);
  return answer->has_value() ? std::move(**answer) : Failure(ERROR_WINHTTP_TIMEOUT);
}

bool TFetcher::MaySignOn(const std::wstring& host, const std::wstring& url) {
  auto known = FSignOnHosts.find(host);
  if (known == FSignOnHosts.end()) known = FSignOnHosts.emplace(host, MaySignOnTo(url)).first;
  return known->second;
}

THttpSession::THttpSession(const std::wstring& userAgent)
    : FRoutes(std::make_shared<TProxyRoutes>(userAgent, THttpFetch::Callback)) {}

THttpSession::~THttpSession() = default;

HINTERNET THttpSession::get() const { return FRoutes->Main(); }
