// Monotonic time for the simulator's schedules (banner period, reply gaps, line pacing).
#pragma once

#include <chrono>

namespace krsim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Millis = std::chrono::milliseconds;

// Sleeps until `when`; returns early when a stop was requested.
void sleepUntil(TimePoint when);

// Whole milliseconds from now until `when`, 0 when it has passed, at most `cap`.
int millisUntil(TimePoint when, int cap);

}  // namespace krsim
