#include "runtime/Fetch.h"

#include <shlwapi.h>
#include <urlmon.h>

#include <mutex>

#include "base/Text.h"
#include "runtime/Handles.h"
#include "runtime/Url.h"

namespace {
using TInternetHandle = TOwner<HINTERNET, WinHttpCloseHandle>;

// Pages larger than this are shown cut off rather than exhausting the address space.
constexpr size_t MaxBody = 64u << 20;
constexpr DWORD ReadChunk = 256u << 10;
std::atomic<int> LiveHttpFetches{0};

std::wstring ErrorText(DWORD error) {
  const bool own = error >= WINHTTP_ERROR_BASE && error <= WINHTTP_ERROR_LAST;
  const std::wstring result = SystemMessage(error, own ? GetModuleHandleW(L"winhttp.dll") : nullptr);
  return result.empty() ? L"error " + std::to_wstring(error) : result;
}

class THttpFetch : public TFetch {
public:
  THttpFetch(TTaskQueue& queue, TFetchDone done) : TFetch(queue, std::move(done)) { ++LiveHttpFetches; }
  ~THttpFetch() override { --LiveHttpFetches; }

  void Start(HINTERNET session, const std::wstring& url);
  void Cancel() override {
    TFetch::Cancel();
    CloseRequest();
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
    if (FRequest && !step(FRequest.get())) Fail(ErrorText(GetLastError()));
  }
  void Finish();
  void Fail(const std::wstring& error);
  void CloseRequest() {
    std::lock_guard<std::recursive_mutex> lock(FLock);
    FRequest.reset();
  }

  // Guards FRequest against a close from the UI thread while a WinHTTP thread uses it;
  // recursive because WinHTTP may call back inline from within a step.
  std::recursive_mutex FLock;
  TInternetHandle FConnection;
  TInternetHandle FRequest;
  std::shared_ptr<TFetch> FSelf;  // keeps this alive until WinHTTP closes the request
  TFetchResult FResult;
  std::string FBuffer;
};

void THttpFetch::Start(HINTERNET session, const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts))
    return Fail(ErrorText(GetLastError()));
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The fragment stays with the browser; the server gets path and query.
  std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  extra = extra.substr(0, extra.find(L'#'));
  path = (path.empty() ? L"/" : path) + extra;

  FConnection.reset(WinHttpConnect(session, host.c_str(), parts.nPort, 0));
  if (!FConnection) return Fail(ErrorText(GetLastError()));
  FRequest.reset(WinHttpOpenRequest(FConnection.get(), L"GET", path.c_str(), nullptr,
                                    WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                    parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0));
  if (!FRequest) return Fail(ErrorText(GetLastError()));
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
    std::shared_ptr<TFetch> last = std::move(fetch->FSelf);
    return;
  }
  try {
    fetch->OnStatus(status, info, length);
  } catch (...) {
    fetch->Fail(L"out of memory");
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
      if (FResult.Body.size() >= MaxBody) return Finish();
      Step([](HINTERNET request) { return WinHttpQueryDataAvailable(request, nullptr); });
      break;
    case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
      // Certificate errors end here too: they are never ignored.
      Fail(ErrorText(static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError));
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

void THttpFetch::Fail(const std::wstring& error) {
  TFetchResult failed;
  failed.Failed = true;
  failed.Error = error;
  Report(std::move(failed));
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
  if (FAILED(PathCreateFromUrlW(url.c_str(), path, &length, 0))) {
    result.Failed = true;
    result.Error = ErrorText(ERROR_BAD_PATHNAME);
    return Report(std::move(result));
  }
  TFileHandle file(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr));
  if (!file) {
    result.Failed = true;
    result.Error = ErrorText(GetLastError());
    return Report(std::move(result));
  }
  char buffer[64 * 1024];
  DWORD read = 0;
  while (result.Body.size() < MaxBody && ReadFile(file.get(), buffer, sizeof buffer, &read, nullptr) &&
         read > 0)
    result.Body.append(buffer, read);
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

std::shared_ptr<TFetch> StartFetch(HINTERNET session, TTaskQueue& queue, const std::wstring& url,
                                   TFetchDone done) {
  const std::wstring scheme = UrlScheme(url);
  if (scheme == L"http" || scheme == L"https") {
    auto fetch = std::make_shared<THttpFetch>(queue, std::move(done));
    fetch->Start(session, url);
    return fetch;
  }
  if (scheme == L"file" || url == L"about:blank") {
    auto fetch = std::make_shared<TLocalFetch>(queue, std::move(done));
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
