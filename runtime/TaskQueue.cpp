#include "runtime/TaskQueue.h"

void TTaskQueue::Post(std::function<void()> task) {
  std::lock_guard<std::mutex> lock(FLock);
  FTasks.push_back(std::move(task));
}

void TTaskQueue::RunPending() {
  std::deque<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(FLock);
    tasks.swap(FTasks);
  }
  for (auto& task : tasks) {
    try {
      task();
    } catch (...) {
      // A failed task leaves its frame as it was; the others still run.
    }
  }
}

void TTaskQueue::Clear() {
  std::deque<std::function<void()>> tasks;
  std::lock_guard<std::mutex> lock(FLock);
  tasks.swap(FTasks);
}
