/*
 * Keeps a sliding window of admitted hand-offs under a lock; a refused one is not recorded, so
 * repeated tries do not prolong the wait.
 */
#include "shell/HandOffRation.h"

#include <algorithm>

bool THandOffRation::Admit(const std::wstring& address, TClock::time_point now) {
  std::lock_guard lock(FLock);
  while (!FRecent.empty() && now - FRecent.front().first >= Window) FRecent.pop_front();
  if (FRecent.size() >= MostInWindow) return false;
  const bool again = std::any_of(FRecent.begin(), FRecent.end(), [&](const auto& handOff) {
    return handOff.second == address && now - handOff.first < SameAddressGap;
  });
  if (again) return false;
  FRecent.emplace_back(now, address);
  return true;
}
