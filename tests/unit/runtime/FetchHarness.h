// The runtime's fetcher on its own, as the runtime holds it: the process's sessions (reading
// the user's proxy settings when made), the task queue it reports through, and a wait that
// runs the queue as the runtime's loop does. What a fetch gave back is then read directly.
#pragma once
#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "runtime/Fetch.h"
#include "runtime/TaskQueue.h"

class FetchHarness {
public:
  FetchHarness() : FSession(L"FetchHarness/1.0"), FFetcher(FSession, FQueue) {}
  ~FetchHarness() {
    // Let WinHTTP finish with what it holds before the sessions close.
    for (int i = 0; i < 200 && LiveHttpFetchCount() > 0; ++i) {
      FQueue.RunPending();
      Sleep(10);
    }
  }

  // Fetches url and waits for its answer.
  TFetchResult Get(const std::wstring& url, TCacheUse cache = TCacheUse::Normal,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30), const TFetchRequest& request = {}) {
    std::optional<TFetchResult> answer;
    auto fetch = FFetcher.Fetch(url, TFetchPriority::Navigation,
                                [&](TFetchResult& result) { answer = std::move(result); }, cache, request);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (fetch && !answer && std::chrono::steady_clock::now() < end) {
      FQueue.RunPending();
      Sleep(2);
    }
    if (!answer) {
      TFetchResult none;
      none.Failed = true;
      none.Error = L"no answer in time";
      return none;
    }
    return *answer;
  }

private:
  TTaskQueue FQueue;
  THttpSession FSession;
  TFetcher FFetcher;
};
