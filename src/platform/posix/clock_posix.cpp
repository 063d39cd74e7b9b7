/*
 * POSIX clock: the UTC seconds field through gmtime_r, sleeps through std::this_thread.
 */
#include <ctime>

#include <chrono>
#include <thread>

#include "platform/clock.h"

namespace kr::platform {
namespace {

class PosixClock final : public Clock {
 public:
  int UtcSecond() override {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The reentrant form fills the local tm, not a shared static one.
    gmtime_r(&now, &utc);
    return utc.tm_sec;
  }
  void SleepMs(unsigned milliseconds) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
};

}  // namespace

Clock& SystemClock() {
  // One function-local instance, built on first call.
  static PosixClock clock;
  return clock;
}

}  // namespace kr::platform
