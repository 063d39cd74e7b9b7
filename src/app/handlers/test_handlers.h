// The factory test buttons and the automatic run.
#pragma once

namespace kr {

void OnLedTest();
void OnAllWaveTest();
void OnOneWaveTest();
void OnButtonTest();
void OnAdTest();
void OnVibrationTest();
// The GPS text test on the port chosen in the COM list.
void OnGpsTest();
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
