// Time as the core needs it: the seconds field of the UTC time and a short sleep.
#pragma once

namespace kr::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // The seconds field (0..59) of the current UTC time.
  virtual int UtcSecond() = 0;
  virtual void SleepMs(unsigned milliseconds) = 0;
};

// The operating system's clock.
Clock& SystemClock();

}  // namespace kr::platform
