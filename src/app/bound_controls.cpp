/*
 * Keeps one window object per bound control of the main dialog, in a process-wide array that
 * parallels the identifier table. BindControls attaches the objects and BoundControl looks them
 * up.
 */
#include "app/bound_controls.h"

#include "app/dialog_ids.h"

namespace kr {

const int kBoundControlIds[kBoundControlCount] = {
    IDC_COM_LIST,         IDC_AUTO_OPEN,      IDC_UPDATE_CAMERA_DB, IDC_UPDATE_WAVE,
    IDC_WRITE_GPS_SAMPLE, IDC_LED_TEST,       IDC_ALL_WAVE_TEST,    IDC_BUTTON_TEST,
    IDC_WRITE_SN,         IDC_SET_DEFAULT_SN, IDC_FIRMWARE_UPGRADE, IDC_GPS_TEST,
    IDC_AD_TEST,          IDC_ONE_WAVE_TEST,  IDC_KERNEL_SWITCH,    IDC_DUMP_FLASH,
    IDC_VIBRATION_TEST,   IDC_INCREASE_SN,    IDC_SELECT_LED,       IDC_SELECT_ONE_WAVE,
    IDC_SELECT_GPS,       IDC_SELECT_AD,      IDC_SELECT_VIBRATION, IDC_SELECT_BUTTON,
};

ui::Window boundControls[kBoundControlCount];

// Scans all 24 identifiers in turn; an identifier not in the table, such as IDC_EXIT, gives null.
ui::Window* BoundControl(int id) {
  for (size_t i = 0; i < kBoundControlCount; ++i) {
    if (kBoundControlIds[i] == id) return &boundControls[i];
  }
  return nullptr;
}

void BindControls(HWND dialog) {
  for (size_t i = 0; i < kBoundControlCount; ++i) {
    // GetDlgItem yields a null handle when `dialog` has no control with that identifier.
    boundControls[i].Attach(::GetDlgItem(dialog, kBoundControlIds[i]));
  }
}

}  // namespace kr
