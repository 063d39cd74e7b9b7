#include "factory/self_tests.h"

#include <string>

#include "factory/test_log.h"
#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/reply_reader.h"
#include "protocol/status_line.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"

namespace kr {
namespace {

// The tests that only wait for the device to finish: send, show, wait, optionally show an
// end text, end the exchange.
constexpr char kCheckLeds[] = "Please check  LED .....";
constexpr char kAllWaveRunning[] = " Test all wave .....";
constexpr char kAllWaveOver[] = " Test all wave over.....";
constexpr char kOneWaveRunning[] = " Test one wave .....";
constexpr char kOneWaveOver[] = " Test one wave over.....";
constexpr char kPressButtons[] = "Please Press Button ..... ";
constexpr char kLineEnd[] = "\r\n";

void RunWaitingTest(int (*send)(), const char* runningText, const char* overText) {
  if (!EnterUpdateMode()) return;
  send();
  ShowStatus(runningText);
  if (!WaitUpdateOver()) return;
  if (overText) ShowStatus(overText);
  EndUpdateMode();
}

struct ButtonReply {
  const char* token;
  const char* okText;
  const char* errorText;
};
constexpr ButtonReply kButtons[] = {
    {token::kButton1Ok, "Button1 OK   ,", "Button1 -- Error   "},
    {token::kButton2Ok, "Button2 OK   ,", "Button2 -- Error   "},
    {token::kButton3Ok, "Button3 OK   ", "Button3 -- Error   "},
};

// The AD and vibration tests differ only in command and texts.
struct VerdictTest {
  int (*send)();
  const char* runningText;
  const char* passToken;
  const char* failToken;
  const char* passText;
  const char* failText;
};
constexpr VerdictTest kAdTest{SendAdTest,      "AD Test ..... ", token::kAdOk,
                              token::kAdError, "AD OK   ",       "AD Error   "};
constexpr VerdictTest kVibrationTest{SendVibrationTest,   "Vibration Test ..... ",
                                     token::kVibrationOk, token::kVibrationError,
                                     "Vibration OK   ",   "Vibration Error   "};

bool ReplyIs(const char* text) {
  return IoBufferHolds(text, token::kReplySize);
}

void RunVerdictTest(const VerdictTest& test) {
  if (!EnterUpdateMode()) return;
  test.send();
  std::string progress = test.runningText;
  ShowStatus(progress);
  for (;;) {
    if (ReadNextReply() == ReplyRead::kLost) return;
    if (ReplyIs(test.passToken)) {
      progress += test.passText;
      ShowStatus(progress);
      break;
    }
    if (ReplyIs(test.failToken)) {
      progress += test.failText;
      ShowStatus(progress);
      progress += kLineEnd;
      AppendTestLog(progress);
      ShowTestLog();
      break;
    }
    if (ReplyIs(token::kUpdateOver)) break;  // no verdict: nothing to report
  }
  // After a verdict the completion token is not waited for.
  EndUpdateMode();
}

}  // namespace

void OnLedTest() {
  RunWaitingTest(SendLedTest, kCheckLeds, nullptr);
}

void OnAllWaveTest() {
  RunWaitingTest(SendAllWaveTest, kAllWaveRunning, kAllWaveOver);
}

void OnOneWaveTest() {
  RunWaitingTest(SendOneWaveTest, kOneWaveRunning, kOneWaveOver);
}

void OnButtonTest() {
  if (!EnterUpdateMode()) return;
  SendButtonTest();
  ShowStatus(kPressButtons);
  std::string progress;  // the prompt stays on show until the first button reports
  bool reported[3] = {false, false, false};
  for (;;) {
    if (ReadNextReply() == ReplyRead::kLost) return;
    for (int b = 0; b < 3; ++b) {
      if (ReplyIs(kButtons[b].token)) {
        progress += kButtons[b].okText;  // a button reported twice shows twice
        reported[b] = true;
        ShowStatus(progress);
      }
    }
    if (ReplyIs(token::kUpdateOver)) break;
  }
  for (int b = 0; b < 3; ++b) {
    if (reported[b]) continue;
    progress += kButtons[b].errorText;
    AppendTestLog(kButtons[b].errorText);
    ShowStatus(progress);
  }
  AppendTestLog(kLineEnd);
  ShowTestLog();
  EndUpdateMode();
}

void OnAdTest() {
  RunVerdictTest(kAdTest);
}

void OnVibrationTest() {
  RunVerdictTest(kVibrationTest);
}

}  // namespace kr
