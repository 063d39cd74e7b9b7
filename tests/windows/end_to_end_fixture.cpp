#include "end_to_end_fixture.h"

#include <cstdio>

#include "app/dialog_ids.h"
#include "payload/firmware_image.h"
#include "protocol/tokens.h"

namespace kr::test {
namespace {

constexpr int kConnectAttempts = 3;
const char kNoUpdateModeText[] = "Device can not into update mode";
const char kPageSuffix[] = " page";

}  // namespace

std::string ExitToken() {
  return std::string(token::kExit, sizeof token::kExit);
}

int PageNumber(const std::string& text) {
  const size_t suffix = sizeof kPageSuffix - 1;
  if (text.size() <= suffix || text.compare(text.size() - suffix, suffix, kPageSuffix) != 0)
    return -1;
  const std::string digits = text.substr(0, text.size() - suffix);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(digits);
}

std::string ExpectedFirmwarePayload() {
  ResetFirmwareImage();
  UnscrambleImage();
  std::string image(reinterpret_cast<const char*>(FirmwareImage), kImageChecksumOffset);
  return image + std::string(kImageTrailerSize, '\0');
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  char digits[4];
  for (unsigned char byte : bytes) {
    std::snprintf(digits, sizeof digits, "%02x ", byte);
    hex += digits;
  }
  return hex;
}

void EndToEnd::SetUp() {
  ASSERT_TRUE(work.Created());
  ASSERT_TRUE(HideOtherPorts(scratch));
}

void EndToEnd::StartDevice(const std::vector<std::string>& args) {
  ASSERT_TRUE(device.Start(kDevicePort, args)) << device.StartError();
}

void EndToEnd::StartUtility() {
  std::string error;
  ASSERT_TRUE(utility.Start(work.Windows(), &error)) << error;
}

// "Auto Open COM Port": the scan finds the device, update mode, the identity shown.
//
// Idle, the device sends its banner every 100 ms, and the scan's read ends 50 ms after the
// banner it caught. Should the program stall for 50 ms or more before its enter token goes
// out (this machine stalls processes for 50 to 100 ms now and then), the next banner lands
// in the read of the update-mode answer, and the program rightly reports "Device can not
// into update mode" (once in some two hundred connections here). An operator clicks again,
// and so does this test, a few times; each failed attempt is logged with what kr-sim saw.
void EndToEnd::Connect() {
  std::optional<MessageBoxSeen> box;
  for (int attempt = 1;; ++attempt) {
    utility.Click(IDC_AUTO_OPEN);
    ASSERT_TRUE(WaitUntil(
        [&] {
          box = utility.FindMessageBox();
          return box || utility.Enabled(IDC_FIRMWARE_UPGRADE);
        },
        kConnectLimit, Milliseconds(20)))
        << "the connection was not made";
    if (!box) break;
    const std::string failure = box->caption + ": " + box->text + "\nkr-sim's report:\n" +
                                SimReport() + "kr-sim received: " + Hex(device.ReceivedBytes());
    ASSERT_TRUE(box->text == kNoUpdateModeText && attempt < kConnectAttempts) << failure;
    std::printf("Connection attempt %d failed: %s\n", attempt, failure.c_str());
    UtilityProcess::Dismiss(*box);
    ASSERT_TRUE(WaitUntil([&] { return !utility.FindMessageBox(); }, kConnectLimit));
  }
  // The serial number line is the last field the identity read fills in.
  ASSERT_TRUE(WaitUntil([&] { return utility.Text(IDC_SERIAL_LINE) == "Serial Number : 100"; },
                        kConnectLimit, Milliseconds(20)))
      << "the identity was not shown";
  ASSERT_FALSE(utility.FindMessageBox());
  EXPECT_EQ(utility.Text(IDC_FW_VERSION), "1.4");
  EXPECT_EQ(utility.Text(IDC_HW_VERSION), "0.1");
  EXPECT_TRUE(utility.Enabled(IDC_FIRMWARE_UPGRADE));
  EXPECT_FALSE(utility.Enabled(IDC_AUTO_OPEN));
}

std::string EndToEnd::SimReport() const {
  std::string report;
  for (const std::string& line : device.ReportLines()) report += "  " + line + "\n";
  return report;
}

std::vector<std::string> EndToEnd::SampleStatusUntilMessageBox(Milliseconds limit,
                                                               std::optional<MessageBoxSeen>* box) {
  std::vector<std::string> texts;
  WaitUntil(
      [&] {
        const std::string text = utility.StoredText(IDC_STATUS);
        if (texts.empty() || texts.back() != text) texts.push_back(text);
        *box = utility.FindMessageBox();
        return box->has_value() || !utility.Running();
      },
      limit, Milliseconds(1));
  return texts;
}

}  // namespace kr::test
