// The timers of a document (setTimeout, setInterval): what is due when, in the order the
// standard runs them. The page drives the queue; each run is a bounded slice, so a timer that
// re-arms itself at 0 ms waits for the next slice and never starves the host's message loop.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace script {

class TTimerQueue {
public:
  // Times in milliseconds of one clock. Returns the timer's id (never 0).
  int Add(uint64_t now, int64_t delay, bool repeat);
  void Remove(int id);
  // When the next timer is due, or nothing.
  std::optional<uint64_t> NextDue() const;
  // Runs the timers that were due at now when the slice began, earliest first, at most max of
  // them; a repeating one is armed again before it runs.
  void RunDue(uint64_t now, size_t max, const std::function<void(int id)>& run);

private:
  struct TTimer {
    int Id;
    uint64_t Due;
    uint64_t Order;  // when it was armed, among timers due at the same time
    int64_t Interval;
    bool Repeat;
    int Nesting;  // how deep inside other timers' runs it was set
  };
  std::vector<TTimer> FTimers;
  int FLastId = 0;
  uint64_t FOrder = 0;
  int FNesting = 0;  // of the timer that runs now
};

}  // namespace script
