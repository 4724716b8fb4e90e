#include "runtime/TaskQueue.h"

#include <windows.h>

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
      return;
    }
  }
  forward->Add(std::move(task), afterTurn);
}

void TTaskQueue::RunPending() {
  if (Held()) return;
  {
    // What waited for the host's turn runs now, after what is queued by now, in order.
    std::lock_guard<std::mutex> lock(FLock);
    FTasks.insert(FTasks.end(), std::make_move_iterator(FAfterTurn.begin()), std::make_move_iterator(FAfterTurn.end()));
    FAfterTurn.clear();
  }
  std::deque<std::function<void()>> tasks;
  bool ranAny = false;
  const auto end = std::chrono::steady_clock::now() + Budget;
  while (std::chrono::steady_clock::now() < end) {
    if (tasks.empty()) {
      // What the first tasks queued runs now, unless the host has messages waiting (a remote
      // call, the reader's input): they come first, as they would have without them.
      if (ranAny && HIWORD(GetQueueStatus(QS_INPUT | QS_ALLPOSTMESSAGE | QS_SENDMESSAGE)) != 0) return;
      std::lock_guard<std::mutex> lock(FLock);
      tasks.swap(FTasks);
      if (tasks.empty()) return;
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
  if (tasks.empty()) return;
  std::lock_guard<std::mutex> lock(FLock);
  FTasks.insert(FTasks.begin(), std::make_move_iterator(tasks.begin()), std::make_move_iterator(tasks.end()));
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
