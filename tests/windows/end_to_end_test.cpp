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
#include "end_to_end_fixture.h"

namespace kr::test {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kDumpLimit = Milliseconds(1200000);
const char kLostText[] = "Device connection lost, please check the USB cable and try again ... ";

// kr-sim's default flash: byte i is (i + i / 64) mod 256.
std::string DefaultFlash(size_t size) {
  std::string flash(size, '\0');
  for (size_t i = 0; i < size; ++i) flash[i] = char((i + i / 64) & 0xFF);
  return flash;
}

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

// A second copy of the program, started after this one, has a dialog of the same title: what
// this copy shows goes into its own dialog only.
TEST_F(EndToEnd, TwoCopiesEachWriteOnlyIntoTheirOwnDialog) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ASSERT_NO_FATAL_FAILURE(StartUtility());
  UtilityProcess other;
  std::string error;
  ASSERT_TRUE(other.Start(work.Windows(), &error)) << error;
  const std::string otherStatus = other.Text(IDC_STATUS);
  ASSERT_NO_FATAL_FAILURE(Connect());

  EXPECT_EQ(other.Text(IDC_SERIAL_LINE), "");
  EXPECT_EQ(other.Text(IDC_STATUS), otherStatus);
  EXPECT_FALSE(other.FindMessageBox());
  utility.Click(IDC_EXIT);
  other.Click(IDC_EXIT);
  EXPECT_EQ(utility.WaitExit(kExitLimit), std::optional<DWORD>(0));
  EXPECT_EQ(other.WaitExit(kExitLimit), std::optional<DWORD>(0));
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
  EXPECT_FALSE(utility.WaitForMessageBox(Milliseconds(2000))) << "a second message";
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

  utility.Click(IDC_EXIT);
  EXPECT_EQ(utility.WaitExit(kExitLimit), std::optional<DWORD>(0));
}

}  // namespace
}  // namespace kr::test
