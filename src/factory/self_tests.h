// The device's self-tests: each enters update mode on the open port, sends its command and
// watches the device's replies.
#pragma once

#include "protocol/events.h"

namespace kr {

enum class TestEnd {
  kPassed,             // the device reported a pass (every button, for the button test)
  kFailed,             // the device reported a failure (a button missing)
  kNoVerdict,          // the test has no verdict, or the device ended without one
  kUpdateModeRefused,  // the device did not enter update mode
  kLost,               // the device went away (reported)
  kTimedOut,           // the deadline in force passed; the exchange is left open
};

struct SelfTestRun {
  TestEnd end = TestEnd::kNoVerdict;
  bool buttons[3] = {false, false, false};  // the button test: which buttons reported
};

// One of led, all-wave, one-wave, buttons, ad and vibration. The observer hears kTestStarted
// once the command is out, then what the test reports.
SelfTestRun RunDeviceSelfTest(FactoryTest test);

}  // namespace kr
