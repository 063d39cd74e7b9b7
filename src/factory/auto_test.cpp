#include "factory/auto_test.h"

#include "factory/gps_test.h"
#include "factory/self_tests.h"
#include "factory/test_log.h"
#include "identity/identity_exchange.h"
#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

constexpr char kRequiredFirmware[] = "1.4";
constexpr int kSettleReadSize = 32;

int CheckState(int id) {
  return platform::Dialog().IsChecked(id) ? 1 : 0;
}

// Every exchange of the run ends by closing the port, so a step that needs the device opens
// it again: the port the scan found, or else the one chosen in the COM list. One read lets
// what is still on its way settle first, as the scan's read does before the connect step:
// a test that ends at its verdict leaves the device's completion token in flight, and an
// idle device sends its banner; either would stand in front of the update-mode answer.
// False when the port will not open or fails meanwhile: the device has gone.
bool EnsurePortOpen() {
  if (!portHandle) {
    const bool opened =
        detectedPort != 0 ? OpenComNumber(detectedPort, kDeviceBaudRate) : OpenSelectedPort();
    if (opened) ReadPort(IoBuffer, kSettleReadSize);
  }
  return !PortLost();
}

struct SelectableTest {
  int (*selected)();
  void (*run)();
  bool needsPort;  // the GPS test opens its own port
};
constexpr SelectableTest kRunOrder[] = {
    {LedTestSelected, OnLedTest, true},
    {OneWaveTestSelected, OnOneWaveTest, true},
    {GpsTestSelected, OnGpsTest, false},
    {AdTestSelected, OnAdTest, true},
    {VibrationTestSelected, OnVibrationTest, true},
    {ButtonTestSelected, OnButtonTest, true},
};

}  // namespace

int LedTestSelected() {
  return CheckState(control::kSelectLed);
}
int OneWaveTestSelected() {
  return CheckState(control::kSelectOneWave);
}
int GpsTestSelected() {
  return CheckState(control::kSelectGps);
}
int AdTestSelected() {
  return CheckState(control::kSelectAd);
}
int VibrationTestSelected() {
  return CheckState(control::kSelectVibration);
}
int ButtonTestSelected() {
  return CheckState(control::kSelectButton);
}

// A device that goes away ends the run where it is, told once: the tests after it could
// only fail one by one, and the run is not over.
void OnAutoTest() {
  const unsigned long lossesBefore = ConnectionLossCount();
  auto deviceLost = [&] { return ConnectionLossCount() != lossesBefore; };
  EnsurePortOpen();
  if (EnterUpdateMode()) {
    ReadIdentity();
    if (deviceLost()) return;
    EndUpdateMode();
  }
  // A failed identity exchange leaves the version of an earlier read to judge by.
  if (fwVersionText != kRequiredFirmware) {
    platform::Dialog().ShowMessage(kWrongFirmware, "Info", platform::MessageOwner::kThisDialog);
    return;
  }
  ResetTestLog();
  ShowTestLog();
  for (const SelectableTest& test : kRunOrder) {
    if (!test.selected()) continue;
    if (test.needsPort && !EnsurePortOpen()) {
      ReportConnectionLost();
      return;
    }
    test.run();  // a failed test does not stop the run
    if (deviceLost()) return;
  }
  AppendTestLog(kTestRunOver);
  ShowTestLog();
}

}  // namespace kr
