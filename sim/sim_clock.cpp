#include "sim_clock.h"

#include <thread>

#include "stop_signal.h"

namespace krsim {

void sleepUntil(TimePoint when) {
  // Every sleep of the simulator is a few milliseconds at most, so a stop request is
  // seen soon enough after it.
  if (!stopRequested()) std::this_thread::sleep_until(when);
}

int millisUntil(TimePoint when, int cap) {
  const auto now = Clock::now();
  if (when <= now) return 0;
  // Round up so a poll never wakes just before its deadline and spins.
  const auto ms = std::chrono::duration_cast<Millis>(when - now + std::chrono::microseconds(999));
  return ms.count() > cap ? cap : static_cast<int>(ms.count());
}

}  // namespace krsim
