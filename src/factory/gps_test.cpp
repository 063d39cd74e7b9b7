#include "factory/gps_test.h"

#include <string>

#include "factory/test_log.h"
#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"
#include "protocol/io_buffer.h"
#include "serial/port.h"

namespace kr {
namespace {

constexpr int kReadCount = 32;
constexpr int kReadSize = 128;
constexpr char kGpsError[] = "GPS Error\r\n";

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
  dialog.SetControlText(IDC_GPS_TEXT, "");
  if (!OpenSelectedPort()) return;
  platform::ShowStatus("GPS Test ..... ");
  dialog.SetControlText(IDC_GPS_ACTIVITY, " Testing .............");

  std::string text;
  std::string verdict;  // one error line however many misplaced '$' arrive
  for (int pass = 0; pass < kReadCount; ++pass) {
    const int count = ReadPort(IoBuffer, kReadSize);
    if (count > 0 && TakeRead(IoBuffer, count, text)) verdict = kGpsError;
  }
  dialog.SetControlText(IDC_GPS_TEXT, text);
  if (text.empty()) {
    AppendTestLog(kGpsError);
    ShowTestLog();
  }
  if (!verdict.empty()) {
    AppendTestLog(verdict);
    ShowTestLog();
  }
  platform::ShowStatus("GPS Test over ..... " + verdict);
  dialog.SetControlText(IDC_GPS_ACTIVITY, "");
  // The device was never put into update mode: no exit token.
  ClosePort();
}

}  // namespace kr
