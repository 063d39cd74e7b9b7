// The main dialog's controls that the core reads and writes, by their identifiers. Through
// the dialog seam a control is only a number; these are the numbers of the dialog template,
// which the application checks against its resource identifiers at compile time.
#pragma once

namespace kr::control {

inline constexpr int kPayloadSize = 1008;  // size of the payload just prepared
inline constexpr int kStatusLine = 1009;
inline constexpr int kWriteGpsSample = 1013;
inline constexpr int kComList = 1014;
inline constexpr int kAutoOpen = 1015;
inline constexpr int kFirmwareUpgrade = 1016;
inline constexpr int kLedTest = 1017;
inline constexpr int kAllWaveTest = 1018;
inline constexpr int kButtonTest = 1019;
inline constexpr int kWriteSn = 1020;
inline constexpr int kSetDefaultSn = 1021;
inline constexpr int kGpsTest = 1022;
inline constexpr int kAdTest = 1023;
inline constexpr int kOneWaveTest = 1032;
inline constexpr int kVibrationTest = 1034;
inline constexpr int kKernelSwitch = 1035;
inline constexpr int kIncreaseSn = 1038;
inline constexpr int kDumpFlash = 1006;

// The service fields of the identity record.
inline constexpr int kCountry = 1024;
inline constexpr int kFwVersion = 1025;
inline constexpr int kHwVersion = 1026;
inline constexpr int kDateCode = 1027;
inline constexpr int kSerialNumber = 1028;
inline constexpr int kDistributor = 1029;
inline constexpr int kModel = 1030;
inline constexpr int kSerialLine = 1036;
inline constexpr int kDbVersion = 1037;

// The factory tests' windows and the selection boxes of the automatic run.
inline constexpr int kGpsText = 1031;
inline constexpr int kTestLog = 1039;
inline constexpr int kGpsActivity = 1040;
inline constexpr int kSelectLed = 1044;
inline constexpr int kSelectOneWave = 1045;
inline constexpr int kSelectGps = 1046;
inline constexpr int kSelectAd = 1047;
inline constexpr int kSelectVibration = 1048;
inline constexpr int kSelectButton = 1049;

}  // namespace kr::control
