#include "launcher/unWow64FsRedirection.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "base/Handle.h"
#include "tests/fixtures/launcher/Wow64Stub.h"
#include "tests/support/Process.h"
#include "tests/unit/launcher/LauncherTestSupport.h"

namespace {

// Loads a stand-in beside the test program and resets what it counted.
TModuleHandle LoadStub(const wchar_t* name, TWow64StubState*& state) {
  TModuleHandle module(LoadLibraryW((BinDir() + L"\\" + name).c_str()));
  // On a failed load the state pointer stays as it was, so callers assert the handle before they
  // read through it.
  if (!module) return module;
  auto stateOf = reinterpret_cast<TWow64StubStateFunction>(
      reinterpret_cast<void*>(GetProcAddress(module.get(), "StubState")));
  state = stateOf();
  *state = TWow64StubState{0, 0, TRUE, reinterpret_cast<PVOID>(0x5eed), nullptr};
  return module;
}

// A non-null marker, so that even a null written to the saved value would show.
const PVOID kUntouched = reinterpret_cast<PVOID>(0x1234);

}  // namespace

TEST(Wow64FsRedirection, SwitchesOnlyTheCallingThreadOffAndBack) {
  const RealSystemFile probe(LaunchTargetPath(), UniqueName(L"tamsa-probe") + L".exe");
  ASSERT_TRUE(Wow64FsRedirectionAvailable());
  ASSERT_FALSE(FileVisible(probe.Path())) << "redirection on: the 32-bit folder is seen";

  std::atomic<bool> switchedOff{false}, otherThreadDone{false};
  // Each flag starts at the opposite of what is expected, so a step that never ran fails its
  // check.
  bool seenWhileOff = false, seenAfterRevert = true, seenByOtherThread = true;
  bool disabled = false, reverted = false;
  std::thread switcher([&] {
    PVOID saved = nullptr;
    disabled = Wow64FsRedirectionDisable(saved);
    seenWhileOff = FileVisible(probe.Path());
    switchedOff = true;
    // Holds redirection off until the main thread has looked. Reverting earlier would let that
    // look pass even if the switch affected the whole process.
    WaitUntil([&] { return otherThreadDone.load(); });
    reverted = Wow64FsRedirectionRevert(saved);
    seenAfterRevert = FileVisible(probe.Path());
  });
  ASSERT_TRUE(WaitUntil([&] { return switchedOff.load(); }));
  seenByOtherThread = FileVisible(probe.Path());
  otherThreadDone = true;
  // The switcher's plain bools are read only after this join, so they need no lock.
  switcher.join();

  EXPECT_TRUE(disabled);
  EXPECT_TRUE(seenWhileOff);
  EXPECT_FALSE(seenByOtherThread);
  EXPECT_TRUE(reverted);
  EXPECT_FALSE(seenAfterRevert);
}

TEST(Wow64FsRedirection, ModuleLackingEitherFunctionMakesEveryOperationFailWithoutACall) {
  TWow64StubState* half = nullptr;
  const TModuleHandle halfStub = LoadStub(L"wow64_half_stub.dll", half);
  ASSERT_TRUE(halfStub);
  // user32 has neither function, the half stand-in only the disable one, the last is not loaded.
  for (const wchar_t* name : {L"user32.dll", L"wow64_half_stub.dll", L"tamsa-not-loaded.dll"}) {
    SCOPED_TRACE(testing::Message() << Narrow(name));
    TWow64FsRedirection redirection(name);
    PVOID saved = kUntouched;
    EXPECT_FALSE(redirection.Available());
    EXPECT_FALSE(redirection.Disable(saved));
    EXPECT_EQ(saved, kUntouched);
    EXPECT_FALSE(redirection.Revert(saved));
  }
  // This DLL does have the disable function, so zero calls shows that a switch-off with no way
  // back is not even tried.
  EXPECT_EQ(half->DisableCalls, 0);
}

TEST(Wow64FsRedirection, LookupIsMadeAtTheFirstCallOnlyEvenWhenItFoundNothing) {
  TWow64FsRedirection early(L"wow64_stub.dll");
  // Were the module already loaded, the first lookup would succeed and the test would show
  // nothing.
  ASSERT_FALSE(GetModuleHandleW(L"wow64_stub.dll"));
  EXPECT_FALSE(early.Available());

  TWow64StubState* state = nullptr;
  const TModuleHandle stub = LoadStub(L"wow64_stub.dll", state);
  ASSERT_TRUE(stub);
  PVOID saved = nullptr;
  EXPECT_FALSE(early.Available());
  EXPECT_FALSE(early.Disable(saved));
  EXPECT_FALSE(early.Revert(saved));
  EXPECT_EQ(state->DisableCalls + state->RevertCalls, 0);

  // A second object on the same name finds the module, so the remembered result belongs to the
  // object, not to the name.
  TWow64FsRedirection late(L"wow64_stub.dll");
  EXPECT_TRUE(late.Available()) << "the module is there now, for a lookup not yet made";
}

TEST(Wow64FsRedirection, HandsOutWhatTheSystemLeftAndRevertsWithExactlyThatValue) {
  TWow64StubState* state = nullptr;
  const TModuleHandle stub = LoadStub(L"wow64_stub.dll", state);
  ASSERT_TRUE(stub);
  TWow64FsRedirection redirection(L"wow64_stub.dll");

  // A refused switch-off still hands out what the system wrote.
  state->DisableResult = FALSE;
  PVOID saved = nullptr;
  EXPECT_FALSE(redirection.Disable(saved));
  EXPECT_EQ(saved, reinterpret_cast<PVOID>(0x5eed));

  // A value other than the first 0x5eed shows that the revert passes on the latest one.
  state->DisableResult = TRUE;
  state->DisableValue = reinterpret_cast<PVOID>(0xbeef);
  EXPECT_TRUE(redirection.Disable(saved));
  EXPECT_EQ(saved, reinterpret_cast<PVOID>(0xbeef));
  EXPECT_TRUE(redirection.Revert(saved));
  EXPECT_EQ(state->LastRevertValue, reinterpret_cast<PVOID>(0xbeef));
  EXPECT_EQ(state->DisableCalls, 2);
  EXPECT_EQ(state->RevertCalls, 1);
}

TEST(Wow64FsRedirection, ThirtyTwoThreadsMakingTheFirstCallTogetherAllFindBothEntryPoints) {
  TWow64StubState* state = nullptr;
  const TModuleHandle stub = LoadStub(L"wow64_stub.dll", state);
  ASSERT_TRUE(stub);
  // Available() is not asked here, since that would make the lookup before the threads could
  // compete for it.
  TWow64FsRedirection redirection(L"wow64_stub.dll");

  constexpr int kThreads = 32;
  std::atomic<int> ready{0}, succeeded{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&] {
      ++ready;
      while (!go) std::this_thread::yield();
      PVOID saved = nullptr;
      // Counts a thread only if both calls worked, so one that saw a half-finished lookup leaves
      // the total below 32.
      if (redirection.Disable(saved) && redirection.Revert(saved)) ++succeeded;
    });
  }
  while (ready < kThreads) std::this_thread::yield();
  // Released together once all are running, the threads' first calls can overlap.
  go = true;
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(succeeded, kThreads);
  EXPECT_EQ(state->DisableCalls, kThreads);
  EXPECT_EQ(state->RevertCalls, kThreads);
}
