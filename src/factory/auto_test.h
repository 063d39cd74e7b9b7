// The automatic test run: the firmware check, then the chosen tests in their fixed order.
#pragma once

#include <functional>
#include <vector>

#include "protocol/events.h"

namespace kr {

// The firmware version the run's tests are made for.
inline constexpr char kRequiredFirmware[] = "1.4";

// The order in which the run takes the tests that are ticked.
inline constexpr FactoryTest kAutoRunOrder[] = {FactoryTest::kLed,       FactoryTest::kOneWave,
                                                FactoryTest::kGps,       FactoryTest::kAd,
                                                FactoryTest::kVibration, FactoryTest::kButtons};

enum class AutoRunEnd {
  kOver,           // every ticked test ran
  kOtherFirmware,  // the device's firmware (or, after a failed read, the last one read) is not
                   // the one the tests are for
  kLost,           // the device went away (reported); the run ends there
  kTimedOut,       // the deadline in force passed
};

struct AutoRun {
  AutoRunEnd end = AutoRunEnd::kOver;
  std::vector<FactoryTest> failed;  // the tests that reported a failure
};

// Asked for each test as the run reaches it.
using TestTicked = std::function<bool(FactoryTest test)>;

// Reopens the port where needed (the one the scan found, else COM `listComNumber`), reads the
// device's identity, and runs the ticked tests; the observer hears kAutoRunStarted once the
// firmware check has passed.
AutoRun RunTestSequence(const TestTicked& ticked, int listComNumber);

}  // namespace kr
