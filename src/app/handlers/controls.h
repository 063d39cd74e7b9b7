// The main dialog's controls by name, for the code that reads and writes them. The numbers
// are the template's own (app/dialog_ids.h).
#pragma once

#include "app/dialog_ids.h"

namespace kr::control {

inline constexpr int kPayloadSize = IDC_PAYLOAD_SIZE;  // size of the payload just prepared
inline constexpr int kStatusLine = IDC_STATUS;
inline constexpr int kWriteGpsSample = IDC_WRITE_GPS_SAMPLE;
inline constexpr int kComList = IDC_COM_LIST;
inline constexpr int kAutoOpen = IDC_AUTO_OPEN;
inline constexpr int kFirmwareUpgrade = IDC_FIRMWARE_UPGRADE;
inline constexpr int kLedTest = IDC_LED_TEST;
inline constexpr int kAllWaveTest = IDC_ALL_WAVE_TEST;
inline constexpr int kButtonTest = IDC_BUTTON_TEST;
inline constexpr int kWriteSn = IDC_WRITE_SN;
inline constexpr int kSetDefaultSn = IDC_SET_DEFAULT_SN;
inline constexpr int kGpsTest = IDC_GPS_TEST;
inline constexpr int kAdTest = IDC_AD_TEST;
inline constexpr int kOneWaveTest = IDC_ONE_WAVE_TEST;
inline constexpr int kVibrationTest = IDC_VIBRATION_TEST;
inline constexpr int kKernelSwitch = IDC_KERNEL_SWITCH;
inline constexpr int kIncreaseSn = IDC_INCREASE_SN;
inline constexpr int kDumpFlash = IDC_DUMP_FLASH;

// The service fields of the identity record (the record's field table names them too).
inline constexpr int kCountry = IDC_COUNTRY;
inline constexpr int kFwVersion = IDC_FW_VERSION;
inline constexpr int kHwVersion = IDC_HW_VERSION;
inline constexpr int kDateCode = IDC_DATE_CODE;
inline constexpr int kSerialNumber = IDC_SERIAL_NUMBER;
inline constexpr int kDistributor = IDC_DISTRIBUTOR;
inline constexpr int kModel = IDC_MODEL;
inline constexpr int kSerialLine = IDC_SERIAL_LINE;
inline constexpr int kDbVersion = IDC_DB_VERSION;

// The factory tests' windows and the selection boxes of the automatic run.
inline constexpr int kGpsText = IDC_GPS_TEXT;
inline constexpr int kTestLog = IDC_TEST_LOG;
inline constexpr int kGpsActivity = IDC_GPS_ACTIVITY;
inline constexpr int kSelectLed = IDC_SELECT_LED;
inline constexpr int kSelectOneWave = IDC_SELECT_ONE_WAVE;
inline constexpr int kSelectGps = IDC_SELECT_GPS;
inline constexpr int kSelectAd = IDC_SELECT_AD;
inline constexpr int kSelectVibration = IDC_SELECT_VIBRATION;
inline constexpr int kSelectButton = IDC_SELECT_BUTTON;

}  // namespace kr::control
