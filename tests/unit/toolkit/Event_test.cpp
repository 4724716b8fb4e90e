#include <gtest/gtest.h>

#include <string>

#include "toolkit/Event.h"

namespace {
struct Receiver {
  std::wstring Seen;
  int Calls = 0;
  void Take(std::wstring text) {
    Seen = text;
    ++Calls;
  }
  void Answer(bool& result) { result = true; }
};
}  // namespace

TEST(TEvent, EmptySlotDoesNothing) {
  TEvent<std::wstring> event;
  EXPECT_FALSE(event);
  EXPECT_NO_THROW(event(L"x"));
}

TEST(TEvent, CallsTheBoundMethodOfItsObject) {
  Receiver a, b;
  TEvent<std::wstring> event(&a, &Receiver::Take);
  EXPECT_TRUE(event);
  EXPECT_EQ(event.Object(), &a);
  event(L"page");
  EXPECT_EQ(a.Seen, L"page");
  event = TEvent<std::wstring>(&b, &Receiver::Take);  // one slot: the new handler replaces the old
  event(L"other");
  EXPECT_EQ(a.Calls, 1);
  EXPECT_EQ(b.Seen, L"other");
  event = {};
  event(L"none");
  EXPECT_EQ(b.Calls, 1);
}

TEST(TEvent, ReferenceArgumentsCarryTheAnswerBack) {
  Receiver receiver;
  TEvent<bool&> event(&receiver, &Receiver::Answer);
  bool result = false;
  event(result);
  EXPECT_TRUE(result);
}
