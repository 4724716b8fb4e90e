#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/Process.h"
#include "toolkit/Application.h"

TEST(TApplication, OtherThreadsSeeTerminatedOnceTheQuitMessageArrives) {
  // Run by itself in a child process' main thread would end the test program's loop; the
  // test program's own application object is used instead and the state is checked from a
  // second thread, lock-free.
  std::atomic<bool> seenBefore{true}, seenAfter{false};
  std::thread reader([&] { seenBefore = Application->Terminated(); });
  reader.join();
  Application->Terminate();
  Application->Run();  // returns at the quit message
  std::thread later([&] { seenAfter = Application->Terminated(); });
  later.join();
  EXPECT_FALSE(seenBefore);
  EXPECT_TRUE(seenAfter);
}

TEST(TWindow, ATopLevelWindowIsFoundByAnotherProcessAndItsTextRead) {
  TestProcess window(BinDir() + L"\\fixture_window.exe", L"Hello from the fixture \u00e9");
  ASSERT_TRUE(window.Running());
  HWND found = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (found = MainWindowOf(window.Id())) != nullptr; }));
  EXPECT_EQ(WindowText(found), L"Hello from the fixture \u00e9");
  EXPECT_EQ(ClassName(found), L"TFixtureWindow");
  PostMessageW(found, WM_CLOSE, 0, 0);
  ASSERT_TRUE(window.WaitForExit(10000));
  EXPECT_EQ(window.ExitCode(), 7u);  // ended through its own message loop, not killed
}
