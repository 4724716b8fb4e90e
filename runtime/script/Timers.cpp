/*
 * Holds the pending timers in an unsorted vector and picks the next by scanning for the earliest
 * due time, then the lowest arming order. While a callback runs, RunDue keeps that timer's nesting
 * in FNesting, from which Add derives the level and the clamp of timers set inside it.
 */
#include "runtime/script/Timers.h"

#include <algorithm>

namespace script {
namespace {

// Timers nested deeper than this wait at least 4 ms, as the HTML standard clamps them.
constexpr int kClampNesting = 5;
constexpr int64_t kClampedDelay = 4;

}  // namespace

int TTimerQueue::Add(uint64_t now, int64_t delay, bool repeat) {
  int nesting = FNesting + 1;
  delay = std::max<int64_t>(delay, 0);
  // In a chain of 0 ms timers, levels 1 to 5 wait 0 ms and level 6 waits 4 ms.
  if (nesting > kClampNesting) delay = std::max(delay, kClampedDelay);
  FLastId = FLastId == INT32_MAX ? 1 : FLastId + 1;
  FTimers.push_back({FLastId, now + static_cast<uint64_t>(delay), FOrder++, delay, repeat, nesting});
  return FLastId;
}

void TTimerQueue::Remove(int id) {
  std::erase_if(FTimers, [id](const TTimer& timer) { return timer.Id == id; });
}

std::optional<uint64_t> TTimerQueue::NextDue() const {
  if (FTimers.empty()) return std::nullopt;
  return std::min_element(FTimers.begin(), FTimers.end(),
                          [](const TTimer& a, const TTimer& b) { return a.Due < b.Due; })->Due;
}

void TTimerQueue::RunDue(uint64_t now, size_t max, const std::function<void(int id)>& run) {
  // Whatever is armed during this slice gets an order at or above this mark and is passed over
  // until the next call.
  const uint64_t sliceStart = FOrder;
  for (size_t ran = 0; ran < max; ++ran) {
    auto due = FTimers.end();
    for (auto it = FTimers.begin(); it != FTimers.end(); ++it)
      if (it->Due <= now && it->Order < sliceStart &&
          (due == FTimers.end() || it->Due < due->Due || (it->Due == due->Due && it->Order < due->Order)))
        due = it;
    if (due == FTimers.end()) return;
    // A copy, because the callback may add or remove timers and so invalidate the iterator.
    TTimer timer = *due;
    if (timer.Repeat) {
      // The interval counts from now, not from the old due time, so missed periods are not made
      // up.
      due->Due = now + static_cast<uint64_t>(std::max(timer.Interval, timer.Nesting > kClampNesting ? kClampedDelay : 0));
      due->Order = FOrder++;
      due->Nesting = std::min(timer.Nesting + 1, kClampNesting + 1);
    } else {
      FTimers.erase(due);
    }
    FNesting = timer.Nesting;
    run(timer.Id);
    FNesting = 0;
  }
}

}  // namespace script
