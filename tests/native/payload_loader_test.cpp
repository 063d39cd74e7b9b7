// Filling the upload buffer from the voice files and "GPS.txt", and the programming wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <string>

#include "app/handlers/dialog_screen.h"
#include "payload/gps_payload.h"
#include "payload/voice_payload.h"
#include "platform/recording/recording_dialog_host.h"
#include "protocol/upload.h"
#include "work_folder.h"

namespace kr {
namespace {

constexpr int32_t kMiB = 1048576;

class PayloadLoader : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetPayloadBuffer();
    platform::InstallDialogHost(&dialog);
  }
  void TearDown() override { platform::InstallDialogHost(nullptr); }

  // Writes the 46 voice files with the given sizes; file i is filled with byte i + 1.
  void WriteVoiceFiles(const std::vector<size_t>& sizes) {
    for (size_t i = 0; i < kVoiceFileCount; ++i)
      folder.Write(VoiceFileTable[i], std::string(sizes[i], char(i + 1)));
  }
  static std::vector<size_t> SizesTotalling(size_t total) {
    std::vector<size_t> sizes(kVoiceFileCount, total / kVoiceFileCount);
    sizes.back() += total % kVoiceFileCount;
    return sizes;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const auto& message : dialog.messages) texts.push_back(message.text);
    return texts;
  }

  testing::WorkFolder folder;
  platform::RecordingDialogHost dialog;
  DialogScreenScope screen;  // what the core tells shows on the dialog
};

TEST(VoiceFileTable, HoldsTheFortySixPromptsInDeviceOrder) {
  std::vector<std::string> expected = {
      "welcome.wav",         "GPS_search.wav",  "GPS_search_finished.wav",
      "BT_open.wav",         "BT_close.wav",    "slow_down.wav",
      "ding_dong.wav",       "battery_low.wav", "add_data.wav",
      "delete_all_data.wav", "finished.wav",    "failed.wav"};
  for (int hour = 1; hour <= 12; ++hour) expected.push_back(std::to_string(hour) + "_o_clock.wav");
  for (int type = 0; type <= 10; ++type) {
    expected.push_back("Type" + std::to_string(type) + "_in_500.wav");
    expected.push_back("Type" + std::to_string(type) + "_in_300.wav");
  }
  EXPECT_EQ(std::vector<std::string>(VoiceFileTable, VoiceFileTable + kVoiceFileCount), expected);
}

TEST_F(PayloadLoader, VoiceFilesTotallingExactlyOneMebibyteAreConcatenatedInTableOrder) {
  const auto sizes = SizesTotalling(kMiB);
  WriteVoiceFiles(sizes);
  ASSERT_TRUE(LoadVoicePayload());
  EXPECT_EQ(payloadSize, kMiB);
  size_t offset = 0;
  uint8_t checksum = 0;
  for (size_t i = 0; i < kVoiceFileCount; ++i) {
    for (size_t j = 0; j < sizes[i]; ++j) ASSERT_EQ(PayloadBuffer[offset + j], i + 1) << i;
    offset += sizes[i];
    if (sizes[i] % 2) checksum ^= uint8_t(i + 1);
  }
  EXPECT_EQ(payloadChecksum, checksum);
  EXPECT_TRUE(dialog.messages.empty());
}

TEST_F(PayloadLoader, ZeroLengthVoiceFilesAddNothing) {
  std::vector<size_t> sizes(kVoiceFileCount, 0);
  sizes[3] = 2;
  sizes[45] = 1;
  WriteVoiceFiles(sizes);
  ASSERT_TRUE(LoadVoicePayload());
  EXPECT_EQ(payloadSize, 3);
  EXPECT_EQ(std::string(PayloadBuffer, PayloadBuffer + 3), std::string("\4\4\56", 3));
  EXPECT_EQ(payloadChecksum, 46);
}

TEST_F(PayloadLoader, VoiceFailuresAreReportedInTableOrder) {
  struct Case {
    size_t total;
    int missing;  // index of a file that is not there, or -1
    const char* message;
  };
  const Case cases[] = {
      {kMiB + 1, -1, "Wave file total size over 1M bytes,please check it ... "},
      {1000, 7, "Uncompleted wave files,please check it ... "},
      // Over the limit before a missing file: the missing file is what is reported.
      {4 * kMiB, 40, "Uncompleted wave files,please check it ... "},
  };
  for (const Case& c : cases) {
    ResetPayloadBuffer();
    dialog.messages.clear();
    auto sizes = SizesTotalling(c.total);
    if (c.missing >= 0) std::fill(sizes.begin() + c.missing + 1, sizes.end(), 0);
    WriteVoiceFiles(sizes);
    if (c.missing >= 0) std::remove(VoiceFileTable[c.missing]);
    EXPECT_FALSE(LoadVoicePayload()) << c.total;
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message}) << c.total;
    EXPECT_FALSE(dialog.messages[0].hasCaption);
    EXPECT_EQ(dialog.messages[0].owner, platform::MessageOwner::kNone);
  }
}

TEST_F(PayloadLoader, NothingIsEverWrittenPastTheBuffer) {
  // Files that pass the limit halfway: what lies within the buffer is as before, nothing
  // beyond it is touched (AddressSanitizer watches the buffer's end).
  std::vector<size_t> sizes(kVoiceFileCount, 0);
  sizes[0] = kMiB - 10;
  sizes[1] = 100;
  WriteVoiceFiles(sizes);
  EXPECT_FALSE(LoadVoicePayload());
  EXPECT_EQ(PayloadBuffer[kMiB - 11], 1);
  EXPECT_EQ(PayloadBuffer[kMiB - 10], 0);
  EXPECT_EQ(PayloadBuffer[kMiB - 1], 0);
}

TEST_F(PayloadLoader, GpsSampleFileBySize) {
  struct Case {
    std::string contents;
    bool ok;
    int32_t size;
    uint8_t checksum;
  };
  const Case cases[] = {
      {"", true, 0, 0},
      {"abc", true, 3, 0x60},
      {std::string(kMiB, 'G'), true, kMiB, 0},
      {std::string(kMiB + 1, 'G'), false, 0, 0},
  };
  for (const Case& c : cases) {
    dialog.messages.clear();
    payloadChecksum = 0x5A;  // each load starts its checksum afresh
    folder.Write("GPS.txt", c.contents);
    EXPECT_EQ(LoadGpsPayload(), c.ok) << c.contents.size();
    EXPECT_EQ(payloadSize, c.size) << c.contents.size();
    EXPECT_EQ(payloadChecksum, c.checksum) << c.contents.size();
    if (c.ok) {
      EXPECT_TRUE(dialog.messages.empty());
      EXPECT_EQ(std::string(PayloadBuffer, PayloadBuffer + c.size), c.contents);
    } else {
      ASSERT_EQ(dialog.messages.size(), 1u);
      EXPECT_EQ(dialog.messages[0].text, "GPS sample data file over 1M bytes,please check it ... ");
    }
  }
}

TEST_F(PayloadLoader, AMissingGpsFileIsReported) {
  EXPECT_FALSE(LoadGpsPayload());
  ASSERT_EQ(dialog.messages.size(), 1u);
  EXPECT_EQ(dialog.messages[0].text, "Uncompleted GPS sample data file,please check it ... ");
  EXPECT_FALSE(dialog.messages[0].hasCaption);
}

// A clock that reads out a script of seconds, one per look, and counts the sleeps.
class ScriptedClock : public platform::Clock {
 public:
  explicit ScriptedClock(std::deque<int> seconds) : seconds_(std::move(seconds)) {}
  int UtcSecond() override {
    ++looks;
    if (seconds_.empty()) return last_;
    last_ = seconds_.front();
    seconds_.pop_front();
    return last_;
  }
  void SleepMs(unsigned milliseconds) override { slept += milliseconds; }
  int looks = 0;
  unsigned slept = 0;

 private:
  std::deque<int> seconds_;
  int last_ = 0;
};

TEST(ProgrammingWait, EndsAtTheSixthChangeOfTheSecondsField) {
  struct Case {
    std::deque<int> seconds;
    int looks;  // the look at which the wait ends
  };
  const Case cases[] = {
      // The first look counts as a change unless it reads 3, the starting last-seen value.
      {{10, 10, 11, 11, 12, 13, 14, 15, 16}, 8},
      {{3, 3, 4, 5, 6, 7, 8, 9}, 8},
      {{59, 0, 1, 2, 3, 4}, 6},
  };
  for (const Case& c : cases) {
    ScriptedClock clock(c.seconds);
    ProgrammingWait(clock);
    EXPECT_EQ(clock.looks, c.looks);
    EXPECT_GT(clock.slept, 0u) << "the wait sleeps between looks instead of spinning";
  }
}

}  // namespace
}  // namespace kr
