// The window gets its turn at every step of an exchange: before every write that carries a
// progress text, while replies are waited for, and at every look at the clock in the
// programming wait. The recording host counts the turns.
#include <gtest/gtest.h>

#include <vector>

#include "app/handlers/controls.h"
#include "app/handlers/test_handlers.h"
#include "device_fixture.h"
#include "protocol/update_mode.h"
#include "protocol/upload.h"

namespace kr {
namespace {

class KeepAlive : public testing::DeviceTest {};

TEST_F(KeepAlive, EveryProgressTextOfAnUploadHasATurnBeforeItAndTheVerdictWaitHasMore) {
  StartDevice();
  ASSERT_TRUE(EnterUpdateMode());
  payloadSize = 64 * 40;
  payloadChecksum = 0;
  std::vector<long> turnsAtText;
  dialog.onText = [&](int id, const std::string&) {
    if (id == control::kStatusLine) turnsAtText.push_back(dialog.keepAliveCalls);
  };
  long turnsBefore = dialog.keepAliveCalls;
  ASSERT_TRUE(UploadPayload(kUploadGps));

  ASSERT_EQ(turnsAtText.size(), 40u);
  for (long turns : turnsAtText) {
    EXPECT_GT(turns, turnsBefore) << "two progress texts without a turn between them";
    turnsBefore = turns;
  }
  // The verdict comes only once the device has taken every byte: the reads meanwhile, and
  // the exit token after it, each give a turn.
  EXPECT_GE(dialog.keepAliveCalls, turnsAtText.back() + 2);
}

TEST_F(KeepAlive, AWaitForTheDeviceToFinishKeepsTakingTurns) {
  // The LED test's completion token comes 100 ms after the frame: quiet reads meanwhile.
  StartDevice();
  long turnsAtPrompt = -1;
  dialog.onText = [&](int id, const std::string&) {
    if (id == control::kStatusLine) turnsAtPrompt = dialog.keepAliveCalls;
  };
  OnLedTest();
  ASSERT_GE(turnsAtPrompt, 0);
  EXPECT_GE(dialog.keepAliveCalls, turnsAtPrompt + 2) << "the wait and the exit token";
}

// A clock whose every look notes how many turns the window has had by then.
class WatchedClock : public platform::Clock {
 public:
  explicit WatchedClock(const platform::RecordingDialogHost& host) : host_(host) {}
  int UtcSecond() override {
    turnsAtLook.push_back(host_.keepAliveCalls);
    return int(turnsAtLook.size()) % 60;  // a new second at every look
  }
  void SleepMs(unsigned) override {}
  std::vector<long> turnsAtLook;

 private:
  const platform::RecordingDialogHost& host_;
};

TEST_F(KeepAlive, TheProgrammingWaitGivesATurnBeforeEveryLookAtTheClock) {
  WatchedClock clock(dialog);
  ProgrammingWait(clock);
  ASSERT_EQ(clock.turnsAtLook.size(), 6u) << "the wait's length rule is unchanged";
  long turnsBefore = 0;
  for (long turns : clock.turnsAtLook) {
    EXPECT_GT(turns, turnsBefore);
    turnsBefore = turns;
  }
}

}  // namespace
}  // namespace kr
