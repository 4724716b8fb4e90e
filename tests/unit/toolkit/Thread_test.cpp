#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "tests/support/Process.h"
#include "toolkit/Application.h"
#include "toolkit/Thread.h"

namespace {

// Counts how often and where OnTerminate ran, and whether the thread object was still alive.
struct Watcher : TObject {
  std::atomic<int> Calls{0};
  DWORD ThreadId = 0;
  void Ended(TObject*) {
    ++Calls;
    ThreadId = GetCurrentThreadId();
  }
};

class TBodyThread : public TThread {
public:
  std::function<void(TBodyThread&)> Body;
  std::atomic<bool>* Destroyed = nullptr;
  std::atomic<bool> Ran{false};
  ~TBodyThread() override {
    if (Destroyed) *Destroyed = true;
  }

protected:
  void Execute() override {
    Ran = true;
    if (Body) Body(*this);
  }
};

}  // namespace

TEST(TThread, RunsTheBodyOnceOnAThreadOfItsOwnAfterStart) {
  auto* thread = TThread::Create<TBodyThread>(true);
  std::atomic<DWORD> bodyThread{0};
  thread->Body = [&](TBodyThread&) { bodyThread = GetCurrentThreadId(); };
  EXPECT_FALSE(thread->Ran);  // created suspended
  thread->Start();
  thread->WaitFor();
  EXPECT_TRUE(thread->Ran);
  EXPECT_NE(bodyThread.load(), GetCurrentThreadId());
  EXPECT_THROW(thread->Start(), EThread);  // already started
  delete thread;
}

TEST(TThread, RefusesStartWhenNotCreatedSuspended) {
  auto* thread = TThread::Create<TBodyThread>(false);
  EXPECT_THROW(thread->Start(), EThread);
  thread->WaitFor();
  EXPECT_TRUE(thread->Ran);
  delete thread;
}

TEST(TThread, OnTerminateRunsOnceOnTheMainThreadThenTheThreadFreesItself) {
  Watcher watcher;
  std::atomic<bool> destroyed{false};
  auto* thread = TThread::Create<TBodyThread>(true);
  thread->Destroyed = &destroyed;
  thread->FreeOnTerminate = true;
  thread->OnTerminate = TNotifyEvent(&watcher, &Watcher::Ended);
  thread->Start();
  ASSERT_TRUE(WaitUntil([&] { return destroyed.load(); }));
  EXPECT_EQ(watcher.Calls, 1);
  EXPECT_EQ(watcher.ThreadId, GetCurrentThreadId());
}

TEST(TThread, OnTerminateSeesTheObjectBeforeItIsFreed) {
  std::atomic<bool> destroyed{false};
  struct Probe : TObject {
    std::atomic<bool>* Destroyed = nullptr;
    bool SawAlive = false;
    void Ended(TObject*) { SawAlive = !*Destroyed; }
  } probe;
  probe.Destroyed = &destroyed;
  auto* thread = TThread::Create<TBodyThread>(true);
  thread->Destroyed = &destroyed;
  thread->FreeOnTerminate = true;
  thread->OnTerminate = TNotifyEvent(&probe, &Probe::Ended);
  thread->Start();
  ASSERT_TRUE(WaitUntil([&] { return destroyed.load(); }));
  EXPECT_TRUE(probe.SawAlive);
}

TEST(TThread, KeepsTheExceptionThatLeftTheBody) {
  auto* thread = TThread::Create<TBodyThread>(true);
  thread->Body = [](TBodyThread&) { throw Exception(L"body failed"); };
  thread->Start();
  thread->WaitFor();
  ASSERT_TRUE(thread->FatalException());
  try {
    std::rethrow_exception(thread->FatalException());
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message, L"body failed");
  }
  delete thread;
}

TEST(TThread, BodyDoesNotRunWhenTerminatedBeforeStart) {
  auto* thread = TThread::Create<TBodyThread>(true);
  thread->Terminate();
  thread->Start();
  thread->WaitFor();
  EXPECT_FALSE(thread->Ran);
  delete thread;
}

TEST(TThread, DestroyingARunningThreadRequestsTerminationAndWaits) {
  std::atomic<bool> bodyEnded{false};
  auto* thread = TThread::Create<TBodyThread>(true);
  thread->Body = [&](TBodyThread& self) {
    while (!self.Terminated()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    bodyEnded = true;
  };
  thread->Start();
  ASSERT_TRUE(WaitUntil([&] { return thread->Ran.load(); }));
  delete thread;
  EXPECT_TRUE(bodyEnded);
}

TEST(TThread, WaitForOnTheMainThreadServesTheWorkersOnTerminate) {
  // The worker hands OnTerminate to the main thread while the main thread waits for it.
  Watcher watcher;
  auto* thread = TThread::Create<TBodyThread>(true);
  thread->OnTerminate = TNotifyEvent(&watcher, &Watcher::Ended);
  thread->Start();
  thread->WaitFor();
  EXPECT_EQ(watcher.Calls, 1);
  EXPECT_EQ(watcher.ThreadId, GetCurrentThreadId());
  delete thread;
}

TEST(TThread, SynchronizeIsServedInsideAModalLoop) {
  // A message box's own loop serves the hand-over, since it is a message to the
  // application's window; the worker closes the box once its call has run.
  const DWORD mainThread = GetCurrentThreadId();
  DWORD ranOn = 0;
  std::thread worker([&] {
    HWND box = nullptr;
    WaitUntil([&] { return (box = FindWindowW(L"#32770", L"nested")) != nullptr; });
    TThread::Synchronize([&] { ranOn = GetCurrentThreadId(); });
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  MessageBoxW(nullptr, L"nested", L"nested", MB_OK);
  worker.join();
  EXPECT_EQ(ranOn, mainThread);
}

TEST(TThread, SynchronizeSurvivesALostWakeUp) {
  // The first wake-up message is taken away unserved, as a failed post would lose it; the
  // call must still be made.
  std::atomic<bool> done{false};
  std::thread worker([&] {
    TThread::Synchronize([] {});
    done = true;
  });
  bool swallowed = false;
  for (int i = 0; i < 1000 && !swallowed; ++i) {
    MSG message;
    swallowed = PeekMessageW(&message, Application->Handle(), WM_SYNCHRONIZE, WM_SYNCHRONIZE,
                             PM_REMOVE) != FALSE;
    if (!swallowed) Sleep(5);
  }
  ASSERT_TRUE(swallowed);
  EXPECT_TRUE(WaitUntil([&] { return done.load(); }, std::chrono::seconds(5)));
  worker.join();
}
