// Win32 clock: the seconds field of the system (UTC) time, and Sleep.
#include <windows.h>

#include "platform/clock.h"

namespace kr::platform {
namespace {

class Win32Clock final : public Clock {
 public:
  int UtcSecond() override {
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    return now.wSecond;
  }

  void SleepMs(unsigned milliseconds) override { ::Sleep(milliseconds); }
};

}  // namespace

Clock& SystemClock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace kr::platform
