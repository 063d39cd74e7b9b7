/*
 * Keeps the test report in one shared string, which ShowTestLog copies whole into the info window
 * control.
 */
#include "app/handlers/test_log.h"

#include "app/handlers/controls.h"
#include "platform/dialog_host.h"

namespace kr {

std::string testLog;

void AppendTestLog(const std::string& text) {
  testLog += text;
}

void ShowTestLog() {
  platform::Dialog().SetControlText(control::kTestLog, testLog);
}

void ResetTestLog() {
  testLog.clear();
}

}  // namespace kr
