// Threads the toolkit way: created suspended, started once, OnTerminate run on the main
// thread while the worker waits, optionally freeing themselves when done.
#pragma once
#include <windows.h>
#include <atomic>
#include <exception>
#include <functional>
#include <utility>

#include "toolkit/Event.h"
#include "toolkit/Exception.h"
#include "base/Handle.h"

class EThread : public Exception {
public:
  using Exception::Exception;
};

class TThread : public TObject {
public:
  // Builds the thread object and, unless createSuspended, starts it once it is fully built.
  template <typename T, typename... Args>
  static T* Create(bool createSuspended, Args&&... args) {
    T* thread = new T(std::forward<Args>(args)...);
    thread->FCreateSuspended = createSuspended;
    if (!createSuspended) thread->Launch();
    return thread;
  }

  // Destroying a thread whose body has not ended requests termination and waits for it.
  ~TThread() override;

  // Runs Execute on a new thread; raises EThread when the thread is running or was started.
  void Start();
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated.load(); }
  bool Finished() const { return FFinished.load(); }
  // Waits for the body to end; on the main thread, synchronized calls keep being served.
  DWORD WaitFor();
  // The exception that left Execute, if any.
  std::exception_ptr FatalException() const { return FFatalException; }
  HANDLE Handle() const { return FHandle.get(); }

  bool FreeOnTerminate = false;
  TNotifyEvent OnTerminate;

  // Runs call on the main thread and waits until it has run; on the main thread it runs at
  // once. An exception from call is raised again in the calling thread.
  static void Synchronize(const std::function<void()>& call);
  // Hands call to the main thread and returns at once; it runs there when the main thread
  // next serves synchronized calls. On the main thread it runs at once.
  static void Queue(std::function<void()> call);

protected:
  TThread() = default;
  virtual void Execute() = 0;
  // After the body: runs OnTerminate on the main thread, if it is assigned.
  virtual void DoTerminate();

private:
  void Launch();
  static unsigned __stdcall ThreadProc(void* parameter);

  TKernelHandle FHandle;
  DWORD FThreadId = 0;
  bool FCreateSuspended = true;
  bool FStarted = false;
  std::atomic<bool> FTerminated{false};
  std::atomic<bool> FFinished{false};
  std::exception_ptr FFatalException;
};

// The message that tells the application's window that synchronized calls are waiting.
inline constexpr UINT WM_SYNCHRONIZE = WM_APP + 0x100;

// Serves the calls that threads have handed to the main thread (main thread only).
void CheckSynchronize();
