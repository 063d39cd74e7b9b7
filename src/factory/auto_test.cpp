#include "factory/auto_test.h"

#include <string>

#include "factory/gps_test.h"
#include "factory/self_tests.h"
#include "identity/identity_exchange.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/list_port.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

constexpr int kSettleReadSize = 32;

// Every exchange of the run ends by closing the port, so a step that needs the device opens
// it again: the port the scan found, or else the one chosen in the COM list. One read lets
// what is still on its way settle first, as the scan's read does before the connect step:
// a test that ends at its verdict leaves the device's completion token in flight, and an
// idle device sends its banner; either would stand in front of the update-mode answer.
// False when the port will not open or fails meanwhile: the device has gone.
bool EnsurePortOpen(int listComNumber) {
  if (!portHandle) {
    const bool opened = detectedPort != 0 ? OpenComNumber(detectedPort, kDeviceBaudRate)
                                          : OpenListPort(listComNumber);
    if (opened) ReadPort(IoBuffer, kSettleReadSize);
  }
  return !PortLost();
}

// Runs one test; false when the run must end there (the device lost, the deadline passed).
bool RunOne(FactoryTest test, int listComNumber, AutoRun& run) {
  bool failed = false;
  if (test == FactoryTest::kGps) {
    const GpsTextRun gps = RunGpsTextTest(listComNumber);
    if (gps.lost) {
      run.end = AutoRunEnd::kLost;
      return false;
    }
    failed = gps.opened && (gps.text.empty() || gps.misplaced);
  } else {
    const SelfTestRun self = RunDeviceSelfTest(test);
    if (self.end == TestEnd::kLost || self.end == TestEnd::kTimedOut) {
      run.end = self.end == TestEnd::kLost ? AutoRunEnd::kLost : AutoRunEnd::kTimedOut;
      return false;
    }
    failed = self.end == TestEnd::kFailed;
  }
  if (failed) run.failed.push_back(test);
  return true;
}

}  // namespace

// A device that goes away ends the run where it is, told once: the tests after it could
// only fail one by one, and the run is not over.
AutoRun RunTestSequence(const TestTicked& ticked, int listComNumber) {
  AutoRun run;
  EnsurePortOpen(listComNumber);
  if (EnterUpdateMode()) {
    const IdentityRead read = ReadIdentityRecord();
    if (read.end != ReplyRead::kReply) {
      run.end = read.end == ReplyRead::kLost ? AutoRunEnd::kLost : AutoRunEnd::kTimedOut;
      return run;
    }
    EndUpdateMode();
  }
  // A failed identity exchange leaves the version of an earlier read to judge by.
  if (fwVersionText != kRequiredFirmware) {
    run.end = AutoRunEnd::kOtherFirmware;
    return run;
  }
  Notify(EventKind::kAutoRunStarted);
  for (FactoryTest test : kAutoRunOrder) {
    if (!ticked(test)) continue;
    if (test != FactoryTest::kGps && !EnsurePortOpen(listComNumber)) {
      ReportConnectionLost();
      run.end = AutoRunEnd::kLost;
      return run;
    }
    if (!RunOne(test, listComNumber, run)) return run;  // a failed test does not stop the run
  }
  return run;
}

}  // namespace kr
