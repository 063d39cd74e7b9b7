#include "factory/self_tests.h"

#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/reply_reader.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"

namespace kr {
namespace {

void Tell(EventKind kind, FactoryTest test, int index = 0) {
  Event event{kind};
  event.test = test;
  event.index = index;
  Notify(event);
}

TestEnd EndOf(ReplyRead read) {
  return read == ReplyRead::kLost ? TestEnd::kLost : TestEnd::kTimedOut;
}

// The tests that only wait for the device to finish: send, wait, end the exchange.
TestEnd RunWaitingTest(FactoryTest test, int (*send)()) {
  if (!EnterUpdateMode()) return TestEnd::kUpdateModeRefused;
  send();
  Tell(EventKind::kTestStarted, test);
  const ReplyRead read = WaitForUpdateOver();
  if (read != ReplyRead::kReply) return EndOf(read);
  Tell(EventKind::kTestOver, test);
  EndUpdateMode();
  return TestEnd::kNoVerdict;
}

bool ReplyIs(const char* text) {
  return IoBufferHolds(text, token::kReplySize);
}

constexpr const char* kButtonTokens[] = {token::kButton1Ok, token::kButton2Ok, token::kButton3Ok};

// Every button the device reports is told as it arrives; at the completion token, those that
// never came are told as missing.
SelfTestRun RunButtonTest() {
  SelfTestRun run;
  if (!EnterUpdateMode()) return {TestEnd::kUpdateModeRefused};
  SendButtonTest();
  Tell(EventKind::kTestStarted, FactoryTest::kButtons);
  for (;;) {
    const ReplyRead read = ReadNextReply();
    if (read != ReplyRead::kReply) {
      run.end = EndOf(read);
      return run;
    }
    for (int b = 0; b < 3; ++b) {
      if (ReplyIs(kButtonTokens[b])) {
        run.buttons[b] = true;  // a button reported twice is told twice
        Tell(EventKind::kButtonReported, FactoryTest::kButtons, b);
      }
    }
    if (ReplyIs(token::kUpdateOver)) break;
  }
  run.end = TestEnd::kPassed;
  for (int b = 0; b < 3; ++b) {
    if (run.buttons[b]) continue;
    run.end = TestEnd::kFailed;
    Tell(EventKind::kButtonMissing, FactoryTest::kButtons, b);
  }
  Tell(EventKind::kTestOver, FactoryTest::kButtons);
  EndUpdateMode();
  return run;
}

// The AD and vibration tests: the device answers with a pass or a fail token. After a verdict
// the completion token is not waited for.
TestEnd RunVerdictTest(FactoryTest test, int (*send)(), const char* passToken,
                       const char* failToken) {
  if (!EnterUpdateMode()) return TestEnd::kUpdateModeRefused;
  send();
  Tell(EventKind::kTestStarted, test);
  TestEnd end = TestEnd::kNoVerdict;
  for (;;) {
    const ReplyRead read = ReadNextReply();
    if (read != ReplyRead::kReply) return EndOf(read);
    if (ReplyIs(passToken)) {
      end = TestEnd::kPassed;
      Tell(EventKind::kTestPassed, test);
      break;
    }
    if (ReplyIs(failToken)) {
      end = TestEnd::kFailed;
      Tell(EventKind::kTestFailed, test);
      break;
    }
    if (ReplyIs(token::kUpdateOver)) break;  // no verdict: nothing to report
  }
  EndUpdateMode();
  return end;
}

}  // namespace

SelfTestRun RunDeviceSelfTest(FactoryTest test) {
  switch (test) {
    case FactoryTest::kLed:
      return {RunWaitingTest(test, SendLedTest)};
    case FactoryTest::kAllWave:
      return {RunWaitingTest(test, SendAllWaveTest)};
    case FactoryTest::kOneWave:
      return {RunWaitingTest(test, SendOneWaveTest)};
    case FactoryTest::kButtons:
      return RunButtonTest();
    case FactoryTest::kAd:
      return {RunVerdictTest(test, SendAdTest, token::kAdOk, token::kAdError)};
    case FactoryTest::kVibration:
      return {RunVerdictTest(test, SendVibrationTest, token::kVibrationOk, token::kVibrationError)};
    case FactoryTest::kGps:
      break;  // not a self-test of the device: it reads the device's plain output
  }
  return {TestEnd::kNoVerdict};
}

}  // namespace kr
