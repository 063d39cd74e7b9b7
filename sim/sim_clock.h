// Monotonic time for the simulator's schedules (banner period, reply gaps, line pacing).
#pragma once

#include <chrono>

namespace krsim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Millis = std::chrono::milliseconds;

// Sleeps until `when` (a few milliseconds ahead at most); no sleep once a stop is requested.
void sleepUntil(TimePoint when);

// Whole milliseconds from now until `when`, 0 when it has passed, at most `cap`.
int millisUntil(TimePoint when, int cap);

}  // namespace krsim
