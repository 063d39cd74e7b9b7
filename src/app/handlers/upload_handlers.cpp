/*
 * Button handlers that push firmware, voice prompts or GPS sample data into the device through the
 * ops calls bound to the dialog, then report success on the status line.
 */
#include "app/handlers/upload_handlers.h"

#include "app/handlers/dialog_screen.h"
#include "app/handlers/status_line.h"
#include "payload/gps_payload.h"

namespace kr {
namespace {

constexpr char kWaveDone[] = "Wave files update successful";
constexpr char kGpsDone[] = "GPS Sample data files update successful";

}  // namespace

void OnFirmwareUpgrade() {
  ops::UpgradeFirmware(DialogCall());
}

void OnUpdateWaveFiles() {
  // The status text appears only when the upload reports Done(); otherwise nothing is shown here.
  if (ops::UploadVoice("", DialogCall()).Done()) ShowStatus(kWaveDone);
}

void OnWriteGpsSample() {
  if (ops::UploadGpsSamples(kGpsFileName, DialogCall()).Done()) ShowStatus(kGpsDone);
}

}  // namespace kr
