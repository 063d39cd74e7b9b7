// KrUpgrade.exe itself against kr-sim on COM3: connect and close, a whole firmware upgrade,
// a device gone in the middle of one, and a whole flash dump. Every wait is bounded; the program
// and the simulator are ended at the end of each test, whatever happened.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/dialog_ids.h"
#include "payload/firmware_image.h"
#include "protocol/tokens.h"
#include "utility_process.h"
#include "wine_sim.h"

namespace kr::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDevicePort = 3;
constexpr auto kConnectLimit = Milliseconds(60000);
constexpr auto kUpgradeLimit = Milliseconds(600000);
constexpr auto kDumpLimit = Milliseconds(1200000);
constexpr auto kExitLimit = Milliseconds(30000);
constexpr int kConnectAttempts = 3;

const char kNoUpdateModeText[] = "Device can not into update mode";
const char kEraseText[] = " Erase Falsh ..... wait please";
const char kPageSuffix[] = " page";
const char kProgrammingText[] = "Programming Firmware, Please wait ...";
const char kLostText[] = "Device connection lost, please check the USB cable and try again ... ";

std::string ExitToken() {
  return std::string(token::kExit, sizeof token::kExit);
}

// The page number of an "N page" status text, or -1.
int PageNumber(const std::string& text) {
  const size_t suffix = sizeof kPageSuffix - 1;
  if (text.size() <= suffix || text.compare(text.size() - suffix, suffix, kPageSuffix) != 0)
    return -1;
  const std::string digits = text.substr(0, text.size() - suffix);
  if (digits.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::stoi(digits);
}

// The image the device must receive: the carried image made plain, its trailer as zeros.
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

// kr-sim's default flash: byte i is (i + i / 64) mod 256.
std::string DefaultFlash(size_t size) {
  std::string flash(size, '\0');
  for (size_t i = 0; i < size; ++i) flash[i] = char((i + i / 64) & 0xFF);
  return flash;
}

class EndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(work.Created());
    ASSERT_TRUE(HideOtherPorts(scratch));
  }

  void StartDevice(const std::vector<std::string>& args = {}) {
    ASSERT_TRUE(device.Start(kDevicePort, args)) << device.StartError();
  }

  void StartUtility() {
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
  void Connect() {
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
      ASSERT_TRUE(utility.Responsive(kConnectLimit));
    }
    ASSERT_TRUE(utility.Responsive(kConnectLimit)) << "the identity read did not end";
    ASSERT_FALSE(utility.FindMessageBox());
    EXPECT_EQ(utility.Text(IDC_FW_VERSION), "1.4");
    EXPECT_EQ(utility.Text(IDC_HW_VERSION), "0.1");
    EXPECT_EQ(utility.Text(IDC_SERIAL_LINE), "Serial Number : 100");
    EXPECT_TRUE(utility.Enabled(IDC_FIRMWARE_UPGRADE));
    EXPECT_FALSE(utility.Enabled(IDC_AUTO_OPEN));
  }

  std::string SimReport() const {
    std::string report;
    for (const std::string& line : device.ReportLines()) report += "  " + line + "\n";
    return report;
  }

  // Reads the status line until a message box shows; the distinct texts in order.
  std::vector<std::string> SampleStatusUntilMessageBox(Milliseconds limit,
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

  // Ended in reverse order: the program before the simulator it talks to, then the folders.
  TempFolder scratch{"kr-e2e-scratch"};
  TempFolder work{"kr-e2e-work"};
  WineSim device;
  UtilityProcess utility;
};

TEST_F(EndToEnd, ConnectShowsTheIdentityAndExitEndsTheConnection) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ASSERT_NO_FATAL_FAILURE(StartUtility());
  ASSERT_NO_FATAL_FAILURE(Connect());

  utility.Click(IDC_EXIT);
  EXPECT_EQ(utility.WaitExit(kExitLimit), std::optional<DWORD>(0));
  // The last bytes the device received: the exit token, zero byte included.
  std::string received;
  EXPECT_TRUE(WaitUntil(
      [&] {
        received = device.ReceivedBytes();
        return received.size() >= ExitToken().size() &&
               received.compare(received.size() - ExitToken().size(), ExitToken().size(),
                                ExitToken()) == 0;
      },
      Milliseconds(5000)))
      << received.substr(received.size() > 40 ? received.size() - 40 : 0);
  EXPECT_FALSE(device.WaitForReport("close", Milliseconds(5000)).empty());
}

TEST_F(EndToEnd, FirmwareUpgradeDeliversTheCarriedImageAndEndsWithStatus1) {
  const std::string saved = device.UnixPath("upload.bin");
  ASSERT_NO_FATAL_FAILURE(StartDevice({"--save-upload", saved}));
  ASSERT_NO_FATAL_FAILURE(StartUtility());
  ASSERT_NO_FATAL_FAILURE(Connect());

  utility.Click(IDC_FIRMWARE_UPGRADE);
  std::optional<MessageBoxSeen> box;
  const std::vector<std::string> texts = SampleStatusUntilMessageBox(kUpgradeLimit, &box);
  ASSERT_TRUE(box) << "no finish message";
  EXPECT_EQ(box->text, "F/W Upgrade Finish, Please Remove USB Cable");
  EXPECT_EQ(box->caption, "Update Kernel Code");
  EXPECT_EQ(box->owner, nullptr);
  EXPECT_EQ(utility.StoredText(IDC_PAYLOAD_SIZE), "65536");
  UtilityProcess::Dismiss(*box);
  EXPECT_EQ(utility.WaitExit(kExitLimit), std::optional<DWORD>(1));

  // The upload's progress texts (erasing, then rising page numbers up to 1023), then the
  // programming wait.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), kProgrammingText);
  size_t progress = 0;
  int lastPage = 0;
  for (size_t i = 0; i + 1 < texts.size(); ++i) {
    const int page = PageNumber(texts[i]);
    if (texts[i] == kEraseText) {
      EXPECT_EQ(lastPage, 0) << "erasing after page " << lastPage;
    } else if (page >= 0) {
      EXPECT_GE(page, std::max(lastPage, 2)) << texts[i];
      EXPECT_LE(page, 1023) << texts[i];
      lastPage = page;
    } else {
      EXPECT_EQ(progress, 0u) << "unexpected status during the upload: " << texts[i];
      continue;
    }
    ++progress;
  }
  EXPECT_GE(progress, 1u) << "no erase or page text seen";

  const std::string upload = device.WaitForReport("upload ", Milliseconds(5000));
  EXPECT_EQ(upload.rfind("upload kind=3 size=65536 ", 0), 0u) << upload;
  EXPECT_NE(upload.find(" verdict=ok "), std::string::npos) << upload;
  EXPECT_TRUE(ReadWholeFile(WindowsPathOf(saved)) == ExpectedFirmwarePayload())
      << "the device received another image";
}

TEST_F(EndToEnd, ADeviceGoneDuringTheUploadIsToldOnceAndTheProgramCarriesOn) {
  ASSERT_NO_FATAL_FAILURE(StartDevice({"--hangup-at", "upload-chunks"}));
  ASSERT_NO_FATAL_FAILURE(StartUtility());
  ASSERT_NO_FATAL_FAILURE(Connect());

  utility.Click(IDC_FIRMWARE_UPGRADE);
  std::optional<MessageBoxSeen> box;
  const std::vector<std::string> texts = SampleStatusUntilMessageBox(kUpgradeLimit, &box);
  ASSERT_TRUE(box) << "no message after the hang-up";
  EXPECT_EQ(box->text, kLostText);
  EXPECT_EQ(box->caption, "Info");
  EXPECT_EQ(box->owner, nullptr);
  EXPECT_EQ(device.WaitForReport("hangup", Milliseconds(5000)).rfind("hangup at=upload-chunks", 0),
            0u);
  EXPECT_EQ(std::find(texts.begin(), texts.end(), kProgrammingText), texts.end());
  UtilityProcess::Dismiss(*box);

  // Told once, and nothing claimed: the program is back at its dialog and ends as usual.
  ASSERT_TRUE(WaitUntil([&] { return !utility.FindMessageBox(); }, kExitLimit));
  ASSERT_TRUE(utility.Responsive(kExitLimit));
  EXPECT_FALSE(utility.FindMessageBox()) << "a second message";
  EXPECT_TRUE(utility.Running()) << "a lost device must not end the program";
  utility.Click(IDC_EXIT);
  EXPECT_EQ(utility.WaitExit(kExitLimit), std::optional<DWORD>(0));
}

TEST_F(EndToEnd, FlashDumpWritesTheWholeFlashToDumpBin) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ASSERT_NO_FATAL_FAILURE(StartUtility());
  ASSERT_NO_FATAL_FAILURE(Connect());

  // The dump's control is hidden; its command reaches the dialog all the same.
  const auto start = Clock::now();
  utility.Click(IDC_DUMP_FLASH);
  std::optional<MessageBoxSeen> box;
  const std::vector<std::string> texts = SampleStatusUntilMessageBox(kDumpLimit, &box);
  const long ms = long(std::chrono::duration_cast<Milliseconds>(Clock::now() - start).count());
  ::testing::Test::RecordProperty("dump_ms", int(ms));
  std::printf("The flash dump took %ld ms\n", ms);
  ASSERT_TRUE(box) << "no message after the dump";
  EXPECT_EQ(box->text, "Dump into ' Dump.Bin ' successfull");
  EXPECT_EQ(box->caption, "Dump flash data");
  EXPECT_EQ(box->owner, utility.Dialog());
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Dump all flash data ....."), texts.end());
  UtilityProcess::Dismiss(*box);

  EXPECT_EQ(device.WaitForReport("dump ", Milliseconds(5000)), "dump blocks=65536 bytes=4194304");
  const std::string dump = ReadWholeFile(work.WindowsPath("Dump.bin"));
  EXPECT_EQ(dump.size(), 4194304u);
  EXPECT_TRUE(dump == DefaultFlash(4194304)) << "Dump.bin differs from the device's flash";

  ASSERT_TRUE(utility.Responsive(kExitLimit));
  utility.Click(IDC_EXIT);
  EXPECT_EQ(utility.WaitExit(kExitLimit), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace kr::test
