#include "sim_clock.h"

#include <cerrno>
#include <ctime>

#include "stop_signal.h"

namespace krsim {

void sleepUntil(TimePoint when) {
  // steady_clock is CLOCK_MONOTONIC, so an absolute sleep on it does not drift.
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::nanoseconds>(when.time_since_epoch());
  timespec deadline{};
  deadline.tv_sec = static_cast<time_t>(since_epoch.count() / 1000000000);
  deadline.tv_nsec = static_cast<long>(since_epoch.count() % 1000000000);
  while (!stopRequested()) {
    const int rc = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
    if (rc != EINTR) return;
  }
}

int millisUntil(TimePoint when, int cap) {
  const auto now = Clock::now();
  if (when <= now) return 0;
  // Round up so a poll never wakes just before its deadline and spins.
  const auto ms = std::chrono::duration_cast<Millis>(when - now + std::chrono::microseconds(999));
  return ms.count() > cap ? cap : static_cast<int>(ms.count());
}

}  // namespace krsim
