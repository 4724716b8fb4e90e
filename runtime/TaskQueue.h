// Work handed to the runtime's UI thread by its other threads (WinHTTP's, the pop-up
// question's) and by the UI thread itself for later: queued under a lock, run in order by
// tbr_do_message_loop_work, and held while a script's modal box is up. Post from any thread;
// RunPending and holds on the UI thread only.
#pragma once
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

class TTaskQueue {
public:
  // How long one RunPending may hold the host's thread: the host's messages (remote calls,
  // input) wait no longer than this however much a page queued.
  static constexpr std::chrono::milliseconds Budget{50};

  // While one lives, RunPending runs nothing: a script waits for the reader in a modal box,
  // and nothing may change or go under it. What is queued meanwhile runs after, in order.
  class THold {
  public:
    explicit THold(TTaskQueue& queue);
    ~THold();
    THold(const THold&) = delete;
    THold& operator=(const THold&) = delete;

  private:
    TTaskQueue& FQueue;
    std::chrono::steady_clock::time_point FStart;
  };

  void Post(std::function<void()> task);
  // As Post, but run no sooner than the next RunPending: work done a slice at a time (a long
  // page's parse) gives the host's thread its turn between slices, to paint what is done.
  void PostAfterTurn(std::function<void()> task);
  // Runs what is queued, in order, until the budget is spent; the rest runs first the next
  // time. Tasks queued meanwhile run in the same call while the budget lasts and no message
  // waits for the host's thread, as a browser's task loop runs them, rather than a tick of the
  // host's timer later; a task that re-posts itself cannot starve the host's message loop.
  void RunPending();
  // Who runs the queue soon when work arrives while it is not being run: called under the
  // queue's lock on the thread that queued (so it must not block), at most once until
  // WakeArrived, so that work posted from WinHTTP's threads (or by the host between its turns)
  // runs at once rather than at the host's next tick. A turn that ends for the host's messages
  // with work left calls it too; one that used up its budget leaves the rest to the tick, so
  // that the host's timers keep their turn. An empty one ends the wake-ups.
  void SetWake(std::function<void()> wake);
  // The wake-up came: the next post or turn may call for another.
  void WakeArrived();
  void Clear();
  // Nothing is queued (what runs now may still queue more).
  bool Empty();
  // Work posted for after the turn is queued.
  bool WaitsForTurn();
  bool Held() const { return FHolds > 0; }
  // How long the queue stood held so far, all holds that ended: runaway limits leave that out.
  std::chrono::milliseconds HeldTime() const { return FHeldTime; }
  // Until a task is queued or timeout has passed.
  void WaitFor(std::chrono::milliseconds timeout);
  // What is queued here, and all that is posted later, goes to other (which must outlive
  // every post): a queue of one request's own that nobody runs any more.
  void ForwardTo(TTaskQueue& other);

private:
  void Add(std::function<void()> task, bool afterTurn);

  std::mutex FLock;
  std::condition_variable FPosted;
  std::deque<std::function<void()>> FTasks;
  std::deque<std::function<void()>> FAfterTurn;
  TTaskQueue* FForward = nullptr;
  std::function<void()> FWake;
  bool FRunning = false;  // in RunPending: a nested call (a modal loop inside a task) runs nothing
  bool FWakePosted = false;
  int FHolds = 0;  // the UI thread's
  std::chrono::milliseconds FHeldTime{0};
};
