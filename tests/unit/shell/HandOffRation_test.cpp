#include <gtest/gtest.h>

#include <string>

#include "shell/HandOffRation.h"

namespace {
using namespace std::chrono_literals;
using TClock = THandOffRation::TClock;
}  // namespace

TEST(HandOffRation, TheSameAddressWaitsFiveSecondsAfterItsLastHandOff) {
  THandOffRation ration;
  const TClock::time_point start{};
  EXPECT_TRUE(ration.Admit(L"http://h/a.pdf", start));
  EXPECT_FALSE(ration.Admit(L"http://h/a.pdf", start + 4999ms));
  EXPECT_TRUE(ration.Admit(L"http://h/b.pdf", start + 4999ms));  // another address goes
  EXPECT_TRUE(ration.Admit(L"http://h/a.pdf", start + 5s));
  EXPECT_FALSE(ration.Admit(L"http://h/a.pdf", start + 9s));  // counted from the last one
}

TEST(HandOffRation, AtMostTenLeaveInAnyTenSeconds) {
  THandOffRation ration;
  const TClock::time_point start{};
  for (int i = 0; i < 10; ++i)
    EXPECT_TRUE(ration.Admit(L"http://h/" + std::to_wstring(i) + L".pdf", start + i * 100ms));
  EXPECT_FALSE(ration.Admit(L"http://h/10.pdf", start + 1s));
  EXPECT_FALSE(ration.Admit(L"http://h/11.pdf", start + 9999ms));
  // The window slides: ten seconds after the first, one more may go, and so on.
  EXPECT_TRUE(ration.Admit(L"http://h/12.pdf", start + 10s));
  EXPECT_FALSE(ration.Admit(L"http://h/13.pdf", start + 10050ms));
  EXPECT_TRUE(ration.Admit(L"http://h/14.pdf", start + 10100ms));
}

TEST(HandOffRation, APersonClickingThroughDocumentsNeverMeetsIt) {
  THandOffRation ration;
  const TClock::time_point start{};
  // A document every second and a half for a minute, four in turn.
  for (int i = 0; i < 40; ++i)
    EXPECT_TRUE(ration.Admit(L"http://h/" + std::to_wstring(i % 4) + L".pdf", start + i * 1500ms))
        << i;
}
