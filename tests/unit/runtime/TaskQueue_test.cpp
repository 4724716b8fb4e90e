// The runtime's task queue: what a task queues runs in the same turn of the host's loop, in
// order, while the turn's budget lasts and no message waits for the host; a task that queues
// itself again and again gives the host's loop its turn back, and what is left runs first the
// next time; work posted after the turn waits for the next one. Work that arrives between
// turns calls for a wake-up, once until it came.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/TaskQueue.h"

namespace {

TEST(TaskQueue, TasksQueuedByTasksRunInTheSameTurnInOrder) {
  TTaskQueue queue;
  std::string order;
  queue.Post([&] {
    order += "a";
    queue.Post([&] {
      order += "c";
      queue.Post([&] { order += "d"; });
    });
  });
  queue.Post([&] { order += "b"; });
  queue.RunPending();
  EXPECT_EQ(order, "abcd");
  EXPECT_TRUE(queue.Empty());
}

// A slice of longer work waits for the host's next turn, and then for what is queued by then.
TEST(TaskQueue, WorkPostedAfterTheTurnWaitsForTheNextOne) {
  TTaskQueue queue;
  std::string order;
  queue.Post([&] {
    order += "a";
    queue.PostAfterTurn([&] {
      order += "c";
      queue.PostAfterTurn([&] { order += "e"; });
    });
    queue.Post([&] { order += "b"; });
  });
  queue.RunPending();
  EXPECT_EQ(order, "ab");
  EXPECT_FALSE(queue.Empty());
  queue.Post([&] { order += "d"; });
  queue.RunPending();
  EXPECT_EQ(order, "abdc");
  queue.RunPending();
  EXPECT_EQ(order, "abdce");
  EXPECT_TRUE(queue.Empty());
}

TEST(TaskQueue, AMessageForTheHostComesBeforeWhatTasksQueued) {
  MSG message{};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);  // the thread's message queue, made now
  TTaskQueue queue;
  std::string order;
  queue.Post([&] {
    order += "a";
    PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);  // as a remote call arrives
    queue.Post([&] { order += "c"; });
  });
  queue.Post([&] { order += "b"; });
  queue.RunPending();
  EXPECT_EQ(order, "ab");
  EXPECT_TRUE(PeekMessageW(&message, nullptr, WM_APP, WM_APP, PM_REMOVE));
  queue.RunPending();
  EXPECT_EQ(order, "abc");
}

TEST(TaskQueue, ATaskThatQueuesItselfForeverGivesTheTurnBack) {
  TTaskQueue queue;
  int runs = 0;
  std::function<void()> again = [&] {
    ++runs;
    queue.Post(again);
  };
  queue.Post(again);
  queue.Post([&] { runs += 1000000; });  // queued before the others: it still runs in this turn
  queue.RunPending();                     // returns: the budget ends the turn
  EXPECT_GE(runs, 1000000);
  EXPECT_FALSE(queue.Empty());
  const int before = runs;
  std::string later;
  queue.Post([&] { later = "ran"; });
  queue.RunPending();
  EXPECT_GT(runs, before);
  EXPECT_EQ(later, "ran");
}

TEST(TaskQueue, WorkFromAnotherThreadBetweenTurnsCallsForOneWakeUp) {
  TTaskQueue queue;
  std::atomic<int> wakes{0};
  queue.SetWake([&] { ++wakes; });
  std::string order;
  std::thread([&] {
    queue.Post([&] { order += "a"; });
    queue.Post([&] { order += "b"; });
  }).join();
  EXPECT_EQ(wakes, 1);  // the second post finds one on its way
  queue.WakeArrived();
  queue.RunPending();
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(wakes, 1);  // what a turn queues and runs itself needs none
  queue.Post([&] { order += "c"; });
  EXPECT_EQ(wakes, 2);
}

// What is left when a turn ends: a slice for after the turn, or tasks behind a message for the
// host, call for a wake-up; tasks left at the end of the budget wait for the host's tick.
TEST(TaskQueue, WhatATurnLeavesCallsForAWakeUpUnlessItsBudgetEndedIt) {
  MSG message{};
  PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
  struct TCase {
    const char* Name;
    std::function<void(TTaskQueue&)> Work;
    int Wakes;
  };
  std::function<void()> again;
  const TCase cases[] = {
      {"a slice after the turn", [](TTaskQueue& queue) { queue.PostAfterTurn([] {}); }, 1},
      {"a message for the host",
       [](TTaskQueue& queue) {
         PostThreadMessageW(GetCurrentThreadId(), WM_APP, 0, 0);
         queue.Post([] {});
       },
       1},
      {"nothing left", [](TTaskQueue&) {}, 0},
      {"the budget spent",
       [&again](TTaskQueue& queue) {
         again = [&queue, &again] { queue.Post(again); };
         queue.Post(again);
       },
       0},
  };
  for (const TCase& test : cases) {
    TTaskQueue queue;
    int wakes = 0;
    queue.SetWake([&] { ++wakes; });
    queue.Post([&] { test.Work(queue); });
    queue.WakeArrived();
    wakes = 0;
    queue.RunPending();
    EXPECT_EQ(wakes, test.Wakes) << test.Name;
    PeekMessageW(&message, nullptr, WM_APP, WM_APP, PM_REMOVE);
    queue.Clear();
  }
}

}  // namespace
