#pragma once

namespace kr {

void OnLedTest();
void OnAllWaveTest();
void OnOneWaveTest();
void OnButtonTest();
void OnAdTest();
void OnVibrationTest();

}  // namespace kr
