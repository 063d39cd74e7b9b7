/*
 * Writes the given text over the whole status line control of the main dialog.
 */
#include "app/handlers/status_line.h"

#include "app/handlers/controls.h"
#include "platform/dialog_host.h"

namespace kr {

void ShowStatus(const std::string& text) {
  platform::Dialog().SetControlText(control::kStatusLine, text);
}

}  // namespace kr
