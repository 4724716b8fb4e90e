#include "toolkit/Thread.h"

#include <process.h>

#include <deque>
#include <mutex>

#include "base/Boundary.h"
#include "base/Text.h"
#include "toolkit/Application.h"

namespace {

// A call handed to the main thread. It lives on the waiting worker's stack; the worker
// re-posts its wake-up until the call has run, so a lost or refused message delays the call
// but never drops it.
struct SyncRequest {
  const std::function<void()>* Call;
  std::exception_ptr Error;
  TKernelHandle Done;
};

std::mutex gSyncMutex;
std::deque<SyncRequest*> gSyncQueue;
// Calls handed over without waiting; owned here until they have run.
std::deque<std::function<void()>> gQueuedCalls;
// Set whenever a request is queued, so that a main thread waiting for a worker serves it.
TKernelHandle gSyncEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr));

constexpr DWORD kRepostMs = 100;

void WakeMainThread() {
  SetEvent(gSyncEvent.get());
  if (Application != nullptr) PostMessageW(Application->Handle(), WM_SYNCHRONIZE, 0, 0);
}

bool OnMainThread() {
  return Application == nullptr || GetCurrentThreadId() == Application->MainThreadId();
}

}  // namespace

void CheckSynchronize() {
  for (;;) {
    std::function<void()> queued;
    {
      std::lock_guard lock(gSyncMutex);
      if (!gQueuedCalls.empty()) {
        queued = std::move(gQueuedCalls.front());
        gQueuedCalls.pop_front();
      }
    }
    if (queued) {
      Guarded(queued, HandleException);
      continue;
    }
    SyncRequest* request;
    {
      std::lock_guard lock(gSyncMutex);
      if (gSyncQueue.empty()) return;
      request = gSyncQueue.front();
      gSyncQueue.pop_front();
    }
    Guarded([request] { (*request->Call)(); },
            [request] { request->Error = std::current_exception(); });
    SetEvent(request->Done.get());
  }
}

void TThread::Synchronize(const std::function<void()>& call) {
  if (OnMainThread()) {
    call();
    return;
  }
  SyncRequest request{&call, nullptr, TKernelHandle(CreateEventW(nullptr, TRUE, FALSE, nullptr))};
  {
    std::lock_guard lock(gSyncMutex);
    gSyncQueue.push_back(&request);
  }
  WakeMainThread();
  while (WaitForSingleObject(request.Done.get(), kRepostMs) == WAIT_TIMEOUT) WakeMainThread();
  if (request.Error) std::rethrow_exception(request.Error);
}

void TThread::Queue(std::function<void()> call) {
  if (OnMainThread()) {
    call();
    return;
  }
  {
    std::lock_guard lock(gSyncMutex);
    gQueuedCalls.push_back(std::move(call));
  }
  WakeMainThread();
}

TThread::~TThread() {
  if (FStarted && GetCurrentThreadId() != FThreadId) {
    if (!FFinished) Terminate();
    WaitFor();
  }
}

void TThread::Start() {
  if (FStarted || !FCreateSuspended)
    throw EThread(L"Cannot call Start on a running or suspended thread");
  Launch();
}

void TThread::Launch() {
  FStarted = true;
  unsigned id = 0;
  FHandle.reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadProc, this, 0, &id)));
  if (!FHandle) {
    FStarted = false;
    throw EThread(L"Thread creation error: " + SystemMessage(GetLastError()));
  }
  FThreadId = id;
}

DWORD TThread::WaitFor() {
  if (OnMainThread()) {
    // Serve the worker's synchronized calls and sent messages while waiting, or a worker
    // that hands its OnTerminate to us would wait for us forever.
    HANDLE handles[] = {FHandle.get(), gSyncEvent.get()};
    for (;;) {
      const DWORD result = MsgWaitForMultipleObjects(2, handles, FALSE, INFINITE, QS_SENDMESSAGE);
      if (result == WAIT_OBJECT_0 || result == WAIT_FAILED) break;
      if (result == WAIT_OBJECT_0 + 1) {
        CheckSynchronize();
      } else {
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
      }
    }
  } else {
    WaitForSingleObject(FHandle.get(), INFINITE);
  }
  DWORD exitCode = 0;
  GetExitCodeThread(FHandle.get(), &exitCode);
  return exitCode;
}

void TThread::DoTerminate() {
  if (OnTerminate) Synchronize([this] { OnTerminate(this); });
}

unsigned __stdcall TThread::ThreadProc(void* parameter) {
  auto* self = static_cast<TThread*>(parameter);
  if (!self->Terminated())
    Guarded([self] { self->Execute(); },
            [self] { self->FFatalException = std::current_exception(); });
  const bool freeOnTerminate = self->FreeOnTerminate;
  Guarded([self] { self->DoTerminate(); }, [self] {
    if (!self->FFatalException) self->FFatalException = std::current_exception();
  });
  self->FFinished = true;
  if (freeOnTerminate) delete self;
  return 0;
}
