// The accumulated test report, shown whole in the info window (control 1039).
#pragma once

#include <string>

namespace kr {

extern std::string testLog;

void AppendTestLog(const std::string& text);
// Shows testLog in the info window.
void ShowTestLog();

void ResetTestLog();

}  // namespace kr
