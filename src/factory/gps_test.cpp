#include "factory/gps_test.h"

#include <string>

#include "factory/test_log.h"
#include "platform/dialog_host.h"
#include "protocol/dialog_controls.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/status_line.h"
#include "serial/port.h"

namespace kr {
namespace {

constexpr int kReadCount = 32;
constexpr int kReadSize = 128;
constexpr char kGpsError[] = "GPS Error\r\n";
constexpr char kTestingStatus[] = "GPS Test ..... ";
constexpr char kTestingActivity[] = " Testing .............";
constexpr char kTestOverStatus[] = "GPS Test over ..... ";

// Appends what one read returned, up to a zero byte among it, and tells whether a '$' in it
// does not start a line. A '$' in the read's first byte cannot be judged and is accepted.
bool TakeRead(const uint8_t* bytes, int count, std::string& text) {
  int textEnd = 0;
  while (textEnd < count && bytes[textEnd] != 0) ++textEnd;
  text.append(reinterpret_cast<const char*>(bytes), size_t(textEnd));
  for (int i = 1; i < count; ++i)
    if (bytes[i] == '$' && bytes[i - 1] != '\n') return true;
  return false;
}

}  // namespace

void OnGpsTest() {
  platform::DialogHost& dialog = platform::Dialog();
  dialog.SetControlText(control::kGpsText, "");
  if (!OpenSelectedPort()) return;
  ShowStatus(kTestingStatus);
  dialog.SetControlText(control::kGpsActivity, kTestingActivity);

  std::string text;
  std::string verdict;  // one error line however many misplaced '$' arrive
  bool lost = false;
  for (int pass = 0; pass < kReadCount && !lost; ++pass) {
    const int count = ReadPort(IoBuffer, kReadSize);
    if (count > 0 && TakeRead(IoBuffer, count, text)) verdict = kGpsError;
    lost = count == 0 && PortLost();
  }
  dialog.SetControlText(control::kGpsText, text);
  if (lost) {
    // What arrived is shown, but a device gone in the middle gets no verdict either way.
    dialog.SetControlText(control::kGpsActivity, "");
    ReportConnectionLost();
    return;
  }
  if (text.empty()) {
    AppendTestLog(kGpsError);
    ShowTestLog();
  }
  if (!verdict.empty()) {
    AppendTestLog(verdict);
    ShowTestLog();
  }
  ShowStatus(kTestOverStatus + verdict);
  dialog.SetControlText(control::kGpsActivity, "");
  // The device was never put into update mode: no exit token.
  ClosePort();
}

}  // namespace kr
