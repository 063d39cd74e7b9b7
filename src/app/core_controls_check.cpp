// The core addresses the dialog's controls by number; those numbers must be the template's.
#include "app/dialog_ids.h"
#include "protocol/dialog_controls.h"

namespace kr::control {

// Each assertion fails the build when a core number and a template identifier differ;
// kPayloadSize, for one, must be 1008 because IDC_PAYLOAD_SIZE is.
static_assert(kPayloadSize == IDC_PAYLOAD_SIZE && kStatusLine == IDC_STATUS);
static_assert(kWriteGpsSample == IDC_WRITE_GPS_SAMPLE && kComList == IDC_COM_LIST);
static_assert(kAutoOpen == IDC_AUTO_OPEN && kFirmwareUpgrade == IDC_FIRMWARE_UPGRADE);
static_assert(kLedTest == IDC_LED_TEST && kAllWaveTest == IDC_ALL_WAVE_TEST);
static_assert(kButtonTest == IDC_BUTTON_TEST && kWriteSn == IDC_WRITE_SN);
static_assert(kSetDefaultSn == IDC_SET_DEFAULT_SN && kGpsTest == IDC_GPS_TEST);
static_assert(kAdTest == IDC_AD_TEST && kOneWaveTest == IDC_ONE_WAVE_TEST);
static_assert(kVibrationTest == IDC_VIBRATION_TEST && kKernelSwitch == IDC_KERNEL_SWITCH);
static_assert(kIncreaseSn == IDC_INCREASE_SN && kDumpFlash == IDC_DUMP_FLASH);
// The identity fields, 1024 to 1030, are addressed by number as well.
static_assert(kCountry == IDC_COUNTRY && kFwVersion == IDC_FW_VERSION);
static_assert(kHwVersion == IDC_HW_VERSION && kDateCode == IDC_DATE_CODE);
static_assert(kSerialNumber == IDC_SERIAL_NUMBER && kDistributor == IDC_DISTRIBUTOR);
static_assert(kModel == IDC_MODEL && kSerialLine == IDC_SERIAL_LINE);
static_assert(kDbVersion == IDC_DB_VERSION && kGpsText == IDC_GPS_TEXT);
static_assert(kTestLog == IDC_TEST_LOG && kGpsActivity == IDC_GPS_ACTIVITY);
// The select boxes, 1044 to 1049, are also in the bound-control table, so their identifiers serve
// both places.
static_assert(kSelectLed == IDC_SELECT_LED && kSelectOneWave == IDC_SELECT_ONE_WAVE);
static_assert(kSelectGps == IDC_SELECT_GPS && kSelectAd == IDC_SELECT_AD);
// Identifiers with no pair here, such as IDC_UPDATE_WAVE or IDC_CLEAR_INFO, are not checked.
static_assert(kSelectVibration == IDC_SELECT_VIBRATION && kSelectButton == IDC_SELECT_BUTTON);

}  // namespace kr::control
