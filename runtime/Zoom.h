// The page zoom levels of a browser window: the steps browsers take from 25 % to 500 %, the
// next one up or down from any level, and 100 % to come back to. Pure functions.
#pragma once

namespace zoom {

constexpr int DefaultPercent = 100;

// The level steps away from percent (up when positive), held at the first and last steps;
// a level between two steps goes first to the step on that side.
int StepFrom(int percent, int steps);

}  // namespace zoom
