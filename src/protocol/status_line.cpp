/*
 * Writes the text into the dialog's status-line control, replacing what it showed.
 */
#include "protocol/status_line.h"

#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"

namespace kr {

void ShowStatus(const std::string& text) {
  platform::Dialog().SetControlText(control::kStatusLine, text);
}

}  // namespace kr
