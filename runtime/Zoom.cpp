#include "runtime/Zoom.h"

#include <algorithm>
#include <iterator>

namespace zoom {

namespace {
constexpr int Levels[] = {25, 33, 50, 67, 75, 80, 90, 100, 110, 125, 150, 175, 200, 250, 300, 400, 500};
}

int StepFrom(int percent, int steps) {
  for (; steps > 0; --steps) {
    const int* next = std::upper_bound(std::begin(Levels), std::end(Levels), percent);
    percent = next == std::end(Levels) ? Levels[std::size(Levels) - 1] : *next;
  }
  for (; steps < 0; ++steps) {
    const int* at = std::lower_bound(std::begin(Levels), std::end(Levels), percent);
    percent = at == std::begin(Levels) ? Levels[0] : *(at - 1);
  }
  return percent;
}

}  // namespace zoom
