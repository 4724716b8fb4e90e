// Work handed to the runtime's UI thread by its other threads (WinHTTP's, the pop-up
// question's) and by the UI thread itself for later: queued under a lock, run in order by
// tbr_do_message_loop_work. Post from any thread; RunPending on the UI thread only.
#pragma once
#include <deque>
#include <functional>
#include <mutex>

class TTaskQueue {
public:
  void Post(std::function<void()> task);
  // Runs what was queued before the call; tasks queued meanwhile wait for the next one, so a
  // task that re-posts itself cannot starve the host's message loop.
  void RunPending();
  void Clear();

private:
  std::mutex FLock;
  std::deque<std::function<void()>> FTasks;
};
