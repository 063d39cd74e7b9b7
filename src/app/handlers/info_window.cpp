/*
 * Empties both the GPS text window and the test log window by setting each to an empty string.
 */
#include "app/handlers/info_window.h"

#include "app/handlers/controls.h"
#include "platform/dialog_host.h"

namespace kr {

void OnClearInfoWindow() {
  platform::Dialog().SetControlText(control::kGpsText, "");
  platform::Dialog().SetControlText(control::kTestLog, "");
}

}  // namespace kr
