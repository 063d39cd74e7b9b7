// The Win32 clock reads the seconds field of the system's UTC time.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace kr::test {
namespace {

TEST(SystemClockTest, UtcSecondIsTheSecondsFieldOfSystemTime) {
  SYSTEMTIME before, after;
  ::GetSystemTime(&before);
  const int second = platform::SystemClock().UtcSecond();
  ::GetSystemTime(&after);
  EXPECT_TRUE(second == before.wSecond || second == after.wSecond) << second;
  EXPECT_GE(second, 0);
  EXPECT_LE(second, 59);
}

}  // namespace
}  // namespace kr::test
