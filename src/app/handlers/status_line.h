// The status line (control 1009): every progress and result text of the dialog goes here.
#pragma once

#include <string>

namespace kr {

// Replaces the whole text of the status line of the main dialog.
void ShowStatus(const std::string& text);

}  // namespace kr
