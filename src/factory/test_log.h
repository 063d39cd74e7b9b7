#pragma once

#include <string>

namespace kr {

// The accumulated test report shown whole in the info window.
extern std::string testLog;

void AppendTestLog(const std::string& text);
// Shows testLog in the info window.
void ShowTestLog();

void ResetTestLog();

}  // namespace kr
