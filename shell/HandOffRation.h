// The ration of hand-offs to the shell, so that a page cannot start outside programs at will:
// the same address is not handed out again within 5 s, and at most 10 leave in any 10 s.
// A person clicking through documents never meets it. Safe on any thread.
#pragma once
#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

class THandOffRation {
public:
  using TClock = std::chrono::steady_clock;
  static constexpr auto SameAddressGap = std::chrono::seconds(5);
  static constexpr auto Window = std::chrono::seconds(10);
  static constexpr size_t MostInWindow = 10;

  // True when address may be handed out at now, which is then counted; false when it is over
  // the ration.
  bool Admit(const std::wstring& address, TClock::time_point now);

private:
  std::mutex FLock;
  // The hand-offs of the last Window, oldest first.
  std::deque<std::pair<TClock::time_point, std::wstring>> FRecent;
};
