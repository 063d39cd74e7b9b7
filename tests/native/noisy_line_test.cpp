// A noisy line, against kr-sim: bytes that are no token and stray banners between the
// device's replies, and tokens split across two writes. Each read lands at the start of the
// buffer and is compared as a whole, over the fixed length of what the exchange looks for, so
// a token counts only where a read puts it whole; the results below follow from that rule.
// Where the token looked for never lands, the exchange keeps reading for as long as the
// device is there, and ends with the lost message once it goes.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

#include "app/handlers/controls.h"
#include "app/handlers/lost_device_text.h"
#include "app/handlers/test_handlers.h"
#include "app/handlers/test_log.h"
#include "app/handlers/upload_handlers.h"
#include "device_fixture.h"
#include "identity/identity_exchange.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

using std::chrono::milliseconds;

const std::string kLost = kConnectionLostText;
const char kNoUpdateMode[] = "Device can not into update mode";

enum class Start {
  kOpen,       // the device's port open, as the scan leaves it
  kConnected,  // after "Auto Open COM Port"
};

// What "Auto Open COM Port" does once its scan has found the port: update mode, then the
// identity read, whose wait the connection then leaves open.
void ConnectOnFoundPort() {
  if (EnterUpdateMode()) ReadIdentity();
}

struct NoiseCase {
  const char* name;
  std::vector<std::string> options;  // kr-sim's noise
  Start start;
  void (*action)();
  // The token looked for never lands whole: the action still reads after the device's last
  // reply, until the device goes.
  bool keepsReading;
  std::vector<std::string> messages;
  int control;       // where the result shows, if anywhere but in the messages
  const char* text;  // its text at the end
};

const NoiseCase kCases[] = {
    // The DB version's read takes the junk, up to its zero byte; the wait then skips the
    // real DB version and a second junk write before the completion token.
    {"JunkLandsInTheDbVersionRead",
     {"--junk", "3f 3f 00 3f"},
     Start::kOpen,
     ConnectOnFoundPort,
     false,
     {},
     control::kDbVersion,
     "DB Ver :??"},
    {"AStrayBannerLandsInTheDbVersionRead",
     {"--stray-banner"},
     Start::kOpen,
     ConnectOnFoundPort,
     false,
     {},
     control::kDbVersion,
     "DB Ver :Quellmarsh Tech."},
    {"JunkBetweenVerdictAndCompletionIsDropped",
     {"--junk", "ee 55 6a 75 6e 6b 7f"},
     Start::kConnected,
     OnWriteGpsSample,
     false,
     {},
     control::kStatusLine,
     "GPS Sample data files update successful"},
    {"BannersDoNotHideAChecksumError",
     {"--stray-banner", "--checksum", "error-then-ok"},
     Start::kConnected,
     OnWriteGpsSample,
     false,
     {"Checksum error,please update again ... "},
     control::kPayloadSize,
     "3"},
    {"BannersBetweenButtonsAreDropped",
     {"--stray-banner"},
     Start::kOpen,
     OnButtonTest,
     false,
     {},
     control::kStatusLine,
     "Button1 OK   ,Button2 OK   ,Button3 OK   "},
    // The one read of the update-mode answer takes what comes first.
    {"JunkBeforeTheAnswerFailsUpdateMode",
     {"--garbage"},
     Start::kOpen,
     ConnectOnFoundPort,
     false,
     {kNoUpdateMode},
     0,
     nullptr},
    {"AnAnswerSplitAtFiveFailsUpdateMode",
     {"--split-at", "5"},
     Start::kOpen,
     ConnectOnFoundPort,
     false,
     {kNoUpdateMode},
     0,
     nullptr},
    // "QV Update Over" arrives without its zero byte, but the byte after it in the buffer
    // is still the zero that ended the DB version: the comparison of 15 bytes matches.
    {"ACompletionSplitBeforeItsZeroByteStillMatchesAfterTheDbVersion",
     {"--split-at", "14"},
     Start::kOpen,
     ConnectOnFoundPort,
     false,
     {},
     control::kFwVersion,
     "1.4"},
    {"ACompletionSplitEarlierIsNeverSeen",
     {"--split-at", "12"},
     Start::kOpen,
     ConnectOnFoundPort,
     true,
     {kLost},
     control::kFwVersion,
     "1.4"},
    {"SplitButtonTokensAreNeverSeen",
     {"--split-at", "12"},
     Start::kOpen,
     OnButtonTest,
     true,
     {kLost},
     control::kStatusLine,
     "Please Press Button ..... "},
    {"ASplitAdVerdictIsNeverSeen",
     {"--split-at", "12", "--ad", "error"},
     Start::kOpen,
     OnAdTest,
     true,
     {kLost},
     control::kStatusLine,
     "AD Test ..... "},
};

void PrintTo(const NoiseCase& c, std::ostream* out) {
  *out << c.name;
}

class NoisyLine : public testing::DeviceTest, public ::testing::WithParamInterface<NoiseCase> {};

TEST_P(NoisyLine, TokensCountOnlyWhereAReadPutsThemWhole) {
  const NoiseCase& c = GetParam();
  work.Write("GPS.txt", "abc");
  StartDevice(c.options, c.start == Start::kOpen);
  if (c.start == Start::kConnected) {
    ASSERT_TRUE(ConnectByScan()) << "the connection must stand before the exchange";
  }
  dialog.messages.clear();
  ResetTestLog();

  if (!c.keepsReading) {
    c.action();
  } else {
    std::future<void> running = std::async(std::launch::async, c.action);
    ASSERT_FALSE(sim.WaitForReport("send over", milliseconds(5000)).empty());
    // Time enough for both halves of the last token to be read.
    EXPECT_EQ(running.wait_for(milliseconds(500)), std::future_status::timeout)
        << "the exchange ended while the device was still there";
    sim.Stop();
    ASSERT_EQ(running.wait_for(milliseconds(5000)), std::future_status::ready);
  }
  EXPECT_EQ(MessageTexts(), c.messages);
  if (c.control) {
    EXPECT_EQ(dialog.Text(c.control), c.text);
  }
  EXPECT_EQ(testLog.find("Error"), std::string::npos) << testLog;
}

INSTANTIATE_TEST_SUITE_P(Noise, NoisyLine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NoiseCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kr
