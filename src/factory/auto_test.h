#pragma once

namespace kr {

// What the operator is told.
inline constexpr char kWrongFirmware[] = "'FW_Ver Error";
// The automatic run's last line in the test log.
inline constexpr char kTestRunOver[] = "Test Over";

// Click on "Auto TEST".
void OnAutoTest();

// Check state of the test selection boxes, looked up by title.
int LedTestSelected();
int OneWaveTestSelected();
int GpsTestSelected();
int AdTestSelected();
int VibrationTestSelected();
int ButtonTestSelected();

}  // namespace kr
