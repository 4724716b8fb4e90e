#include "runtime/Fetch.h"

#include <shlwapi.h>
#include <urlmon.h>

#include <deque>
#include <map>
#include <mutex>

#include "base/Text.h"
#include "runtime/Handles.h"
#include "runtime/Url.h"

namespace {
using TInternetHandle = TOwner<HINTERNET, WinHttpCloseHandle>;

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
  TConnectionPool(HINTERNET session, TTaskQueue& queue) : FSession(session), FQueue(&queue) {}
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
  HINTERNET FSession;
  TTaskQueue* FQueue;  // null once closed
  THosts FHosts;
  int FActive = 0;    // connections in use
  int FRequests = 0;  // requests WinHTTP holds: those in use and cancelled ones not yet let go
  unsigned long long FOrder = 0;
  bool FStartPosted = false;
};

namespace {
class THttpFetch : public TFetch {
public:
  THttpFetch(TTaskQueue& queue, TFetchDone done, std::shared_ptr<TConnectionPool> pool)
      : TFetch(queue, std::move(done)), FPool(std::move(pool)) {
    ++LiveHttpFetches;
  }
  ~THttpFetch() override {
    EndRequest();
    --LiveHttpFetches;
  }

  // Splits the address; a fetch that cannot go out fails here.
  bool Prepare(const std::wstring& url);
  const std::wstring& Host() const { return FHost; }
  // The pool's turn for this fetch: it holds one of the pool's connections from now on.
  void Start(HINTERNET session);
  void Cancel() override {
    TFetch::Cancel();
    FPool->Forget(this);
    CloseRequest();
    LeaveHost();
  }
  static void CALLBACK Callback(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info,
                                DWORD length);

private:
  void OnStatus(DWORD status, LPVOID info, DWORD length);
  void ReadHeaders();
  std::wstring Header(DWORD query);
  // Runs the next WinHTTP step unless the request is closed; a refused step fails the fetch.
  template <typename F>
  void Step(F step) {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    if (FRequest && !step(FRequest.get())) Fail(GetLastError());
  }
  void Finish();
  void Fail(DWORD error);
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
  std::wstring FHost;  // scheme, host and port: what the per-host limit counts
  std::wstring FHostName;
  INTERNET_PORT FPort = 0;
  std::wstring FPath;
  bool FSecure = false;
  std::atomic<bool> FOnHost{false};
  std::atomic<bool> FInPool{false};
  // Guards FRequest against a close from the UI thread while a WinHTTP thread uses it;
  // recursive because WinHTTP may call back inline from within a step.
  std::recursive_mutex FLock;
  TInternetHandle FConnection;
  TInternetHandle FRequest;
  std::shared_ptr<TFetch> FSelf;  // keeps this alive until WinHTTP closes the request
  TFetchResult FResult;
  std::string FBuffer;
};

bool THttpFetch::Prepare(const std::wstring& url) {
  // The fragment stays with the browser: the server gets path and query only.
  const std::wstring sent = url.substr(0, url.find(L'#'));
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(sent.c_str(), static_cast<DWORD>(sent.size()), 0, &parts)) {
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

void THttpFetch::Start(HINTERNET session) {
  FOnHost = true;
  FInPool = true;
  FConnection.reset(WinHttpConnect(session, FHostName.c_str(), FPort, 0));
  if (FConnection)
    FRequest.reset(WinHttpOpenRequest(FConnection.get(), L"GET", FPath.c_str(), nullptr, WINHTTP_NO_REFERER,
                                      WINHTTP_DEFAULT_ACCEPT_TYPES, FSecure ? WINHTTP_FLAG_SECURE : 0));
  if (!FRequest) {
    // No request handle: WinHTTP will not say when it is done, so the connection goes back now.
    Fail(GetLastError());
    return EndRequest();
  }
  DWORD feature = WINHTTP_DISABLE_REDIRECTS;
  WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_DISABLE_FEATURE, &feature, sizeof(feature));
  DWORD_PTR context = reinterpret_cast<DWORD_PTR>(this);
  WinHttpSetOption(FRequest.get(), WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof(context));
  FSelf = shared_from_this();
  Step([&](HINTERNET request) {
    return WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA,
                              0, 0, context);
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
      FResult.Body.append(FBuffer.data(), length);
      if (FResult.Body.size() > TFetcher::MaxBody) return Fail(ERROR_FILE_TOO_LARGE);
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

void THttpFetch::ReadHeaders() {
  const std::wstring status = Header(WINHTTP_QUERY_STATUS_CODE);
  FResult.Status = static_cast<DWORD>(wcstoul(status.c_str(), nullptr, 10));
  FResult.ContentType = Header(WINHTTP_QUERY_CONTENT_TYPE);
  FResult.Location = Header(WINHTTP_QUERY_LOCATION);
  if (FResult.Status >= 300 && FResult.Status < 400 && !FResult.Location.empty()) return Finish();
  Step([](HINTERNET request) { return WinHttpQueryDataAvailable(request, nullptr); });
}

void THttpFetch::Finish() {
  Report(std::move(FResult));
  CloseRequest();
}

void THttpFetch::Fail(DWORD error) {
  Report(Failure(error));
  CloseRequest();
}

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
  while (std::shared_ptr<THttpFetch> fetch = TakeNext()) fetch->Start(FSession);
}

TFetcher::TFetcher(HINTERNET session, TTaskQueue& queue)
    : FQueue(queue), FPool(std::make_shared<TConnectionPool>(session, queue)) {}

TFetcher::~TFetcher() { FPool->Close(); }

std::shared_ptr<TFetch> TFetcher::Fetch(const std::wstring& url, TFetchPriority priority, TFetchDone done) {
  const std::wstring scheme = UrlScheme(url);
  if (scheme == L"http" || scheme == L"https") {
    auto fetch = std::make_shared<THttpFetch>(FQueue, std::move(done), FPool);
    if (fetch->Prepare(url)) FPool->Enqueue(fetch, priority);
    return fetch;
  }
  if (scheme == L"file" || url == L"about:blank") {
    auto fetch = std::make_shared<TLocalFetch>(FQueue, std::move(done));
    fetch->Start(url, scheme != L"file");
    return fetch;
  }
  return nullptr;
}

THttpSession::THttpSession(const std::wstring& userAgent)
    : FSession(WinHttpOpen(userAgent.c_str(), WINHTTP_ACCESS_TYPE_DEFAULT_PROXY,
                           WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC)) {
  if (!FSession) return;
  // Name resolution, connection, sending, answer: a server that never answers is given up.
  WinHttpSetTimeouts(FSession, 10000, 10000, 30000, 30000);
  WinHttpSetStatusCallback(FSession, THttpFetch::Callback,
                           WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES, 0);
}

THttpSession::~THttpSession() {
  if (FSession) WinHttpCloseHandle(FSession);
}
