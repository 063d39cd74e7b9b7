/*
 * Runs the factory tests from their buttons. Single tests go to RunSelfTest, and the GPS test goes
 * to RunGpsTest with the selected port. The automatic run learns the selection boxes through
 * Ticked, and when it ends as done or with a failed test, "Test Over" is added to the test log.
 */
#include "app/handlers/test_handlers.h"

#include "app/handlers/controls.h"
#include "app/handlers/dialog_screen.h"
#include "app/handlers/selected_port.h"
#include "app/handlers/test_log.h"
#include "platform/dialog_host.h"

namespace kr {
namespace {

constexpr char kWrongFirmware[] = "'FW_Ver Error";
// The automatic run's last line in the test log.
constexpr char kTestRunOver[] = "Test Over";

// Turns the box's check state into the 1 or 0 that the Selected functions return.
int CheckState(int id) {
  return platform::Dialog().IsChecked(id) ? 1 : 0;
}

bool Ticked(FactoryTest test) {
  switch (test) {
    case FactoryTest::kLed:
      return LedTestSelected();
    case FactoryTest::kOneWave:
      return OneWaveTestSelected();
    case FactoryTest::kGps:
      return GpsTestSelected();
    case FactoryTest::kAd:
      return AdTestSelected();
    case FactoryTest::kVibration:
      return VibrationTestSelected();
    case FactoryTest::kButtons:
      return ButtonTestSelected();
    // The all-wave test has no selection box, so the automatic run never includes it.
    case FactoryTest::kAllWave:
      break;  // not part of the run
  }
  return false;
}

void RunTest(FactoryTest test) {
  ops::RunSelfTest(test, DialogCall());
}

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

void OnLedTest() {
  RunTest(FactoryTest::kLed);
}
void OnAllWaveTest() {
  RunTest(FactoryTest::kAllWave);
}
void OnOneWaveTest() {
  RunTest(FactoryTest::kOneWave);
}
void OnButtonTest() {
  RunTest(FactoryTest::kButtons);
}
void OnAdTest() {
  RunTest(FactoryTest::kAd);
}
void OnVibrationTest() {
  RunTest(FactoryTest::kVibration);
}

// The GPS test takes the selected COM number as well as the dialog call.
void OnGpsTest() {
  ops::RunGpsTest(SelectedComNumber(), DialogCall());
}

// A device that goes away ends the run where it is, without "Test Over": the run is not over.
void OnAutoTest() {
  const ops::AutoRunResult result = ops::RunAutoTest(Ticked, SelectedComNumber(), DialogCall());
  switch (result.outcome) {
    // A device with other firmware gets only this message; nothing is added to the test log.
    case ops::Outcome::kOtherFirmware:
      platform::Dialog().ShowMessage(kWrongFirmware, "Info", platform::MessageOwner::kThisDialog);
      return;
    case ops::Outcome::kDone:
    case ops::Outcome::kTestFailed:  // a failed test does not stop the run
      AppendTestLog(kTestRunOver);
      ShowTestLog();
      return;
    // Other outcomes, such as a lost device, add nothing to the log.
    default:
      return;
  }
}

}  // namespace kr
