#include "runtime/TaskQueue.h"

#include <windows.h>

#include <utility>

TTaskQueue::THold::THold(TTaskQueue& queue) : FQueue(queue), FStart(std::chrono::steady_clock::now()) {
  ++FQueue.FHolds;
}

TTaskQueue::THold::~THold() {
  --FQueue.FHolds;
  FQueue.FHeldTime += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart);
}

void TTaskQueue::Post(std::function<void()> task) { Add(std::move(task), false); }

void TTaskQueue::PostAfterTurn(std::function<void()> task) { Add(std::move(task), true); }

void TTaskQueue::Add(std::function<void()> task, bool afterTurn) {
  TTaskQueue* forward = nullptr;
  {
    std::lock_guard<std::mutex> lock(FLock);
    forward = FForward;
    if (!forward) {
      (afterTurn ? FAfterTurn : FTasks).push_back(std::move(task));
      FPosted.notify_all();
      if (FWake && !FRunning && !std::exchange(FWakePosted, true)) FWake();
    }
  }
  if (forward) forward->Add(std::move(task), afterTurn);
}

void TTaskQueue::SetWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(FLock);
  FWake = std::move(wake);
}

void TTaskQueue::WakeArrived() {
  std::lock_guard<std::mutex> lock(FLock);
  FWakePosted = false;
}

void TTaskQueue::RunPending() {
  if (Held() || FRunning) return;
  {
    // What waited for the host's turn runs now, after what is queued by now, in order.
    std::lock_guard<std::mutex> lock(FLock);
    FRunning = true;
    FTasks.insert(FTasks.end(), std::make_move_iterator(FAfterTurn.begin()), std::make_move_iterator(FAfterTurn.end()));
    FAfterTurn.clear();
  }
  std::deque<std::function<void()>> tasks;
  bool ranAny = false;
  bool yielded = false;   // to the host's messages
  bool finished = false;  // nothing was left to run; neither ended the turn at its budget
  const auto end = std::chrono::steady_clock::now() + Budget;
  while (std::chrono::steady_clock::now() < end) {
    if (tasks.empty()) {
      // What the first tasks queued runs now, unless the host has messages waiting (a remote
      // call, the reader's input): they come first, as they would have without them.
      if (ranAny && HIWORD(GetQueueStatus(QS_INPUT | QS_ALLPOSTMESSAGE | QS_SENDMESSAGE)) != 0) {
        yielded = true;
        break;
      }
      std::lock_guard<std::mutex> lock(FLock);
      tasks.swap(FTasks);
      if (tasks.empty()) {
        finished = true;
        break;
      }
    }
    const std::function<void()> task = std::move(tasks.front());
    tasks.pop_front();
    ranAny = true;
    try {
      task();
    } catch (...) {
      // A failed task leaves its frame as it was; the others still run.
    }
  }
  std::lock_guard<std::mutex> lock(FLock);
  FTasks.insert(FTasks.begin(), std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end()));
  FRunning = false;
  const bool left = !FTasks.empty() || !FAfterTurn.empty();
  if (left && FWake && (yielded || finished) && !std::exchange(FWakePosted, true)) FWake();
}

void TTaskQueue::Clear() {
  std::deque<std::function<void()>> tasks, afterTurn;
  std::lock_guard<std::mutex> lock(FLock);
  tasks.swap(FTasks);
  afterTurn.swap(FAfterTurn);
}

bool TTaskQueue::Empty() {
  std::lock_guard<std::mutex> lock(FLock);
  return FTasks.empty() && FAfterTurn.empty();
}

bool TTaskQueue::WaitsForTurn() {
  std::lock_guard<std::mutex> lock(FLock);
  return !FAfterTurn.empty();
}

void TTaskQueue::WaitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(FLock);
  FPosted.wait_for(lock, timeout, [this] { return !FTasks.empty() || !FAfterTurn.empty(); });
}

void TTaskQueue::ForwardTo(TTaskQueue& other) {
  std::deque<std::function<void()>> tasks, afterTurn;
  {
    std::lock_guard<std::mutex> lock(FLock);
    FForward = &other;
    tasks.swap(FTasks);
    afterTurn.swap(FAfterTurn);
  }
  for (auto& task : tasks) other.Add(std::move(task), false);
  for (auto& task : afterTurn) other.Add(std::move(task), true);
}
