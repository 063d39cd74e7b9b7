// Clock of the fuzz build: every look at the time finds the next second and sleeping takes
// no time, so the programming wait after a firmware upload passes at once.
#include "platform/clock.h"

namespace kr::platform {
namespace {

class SteppingClock final : public Clock {
 public:
  int UtcSecond() override { return second_++ % 60; }
  void SleepMs(unsigned) override {}

 private:
  int second_ = 0;
};

}  // namespace

Clock& SystemClock() {
  static SteppingClock clock;
  return clock;
}

}  // namespace kr::platform
