/*
 * Keeps the test report in one string: AppendTestLog grows it, ResetTestLog empties it and
 * ShowTestLog puts it whole in the info window.
 */
#include "factory/test_log.h"

#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"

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
