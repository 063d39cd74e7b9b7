#include "factory/test_log.h"

#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"

namespace kr {

std::string testLog;

void AppendTestLog(const std::string& text) {
  testLog += text;
}

void ShowTestLog() {
  platform::Dialog().SetControlText(IDC_TEST_LOG, testLog);
}

void ResetTestLog() {
  testLog.clear();
}

}  // namespace kr
