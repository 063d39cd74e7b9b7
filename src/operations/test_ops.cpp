// The device's self-tests, the GPS text test and the automatic run.
#include "factory/auto_test.h"
#include "factory/gps_test.h"
#include "factory/self_tests.h"
#include "operations/operation_scope.h"

namespace kr::ops {

TestResult RunSelfTest(FactoryTest test, const Call& call) {
  OperationScope scope(call);
  TestResult result;
  result.test = test;
  const SelfTestRun run = RunDeviceSelfTest(test);
  // Buttons are copied whatever the end, so a failed or timed-out button test still shows which
  // buttons reported.
  for (int b = 0; b < 3; ++b) result.buttons[b] = run.buttons[b];
  switch (run.end) {
    case TestEnd::kPassed:
      result.verdict = TestVerdict::kPassed;
      return result;
    case TestEnd::kFailed:
      result.verdict = TestVerdict::kFailed;
      return WithOutcome(result, Outcome::kTestFailed);
    // No verdict is not a failure: the outcome stays kDone with the verdict kNone.
    case TestEnd::kNoVerdict:
      return result;
    case TestEnd::kUpdateModeRefused:
      return WithOutcome(result, Outcome::kUpdateModeRefused);
    case TestEnd::kLost:
      return WithOutcome(result, Outcome::kConnectionLost);
    case TestEnd::kTimedOut:
      return TimedOut(result);
  }
  return result;
}

GpsTestResult RunGpsTest(int comNumber, const Call& call) {
  OperationScope scope(call);
  GpsTestResult result;
  result.test = FactoryTest::kGps;
  result.comNumber = comNumber;
  const GpsTextRun run = RunGpsTextTest(comNumber);
  // Text and the '$' flag are copied first, so every failure result still carries what arrived.
  result.text = run.text;
  result.misplacedDollar = run.misplaced;
  // Checked in order: a port that would not open, then a lost link, then empty text or a '$'
  // inside a line.
  if (!run.opened) return WithOutcome(result, Outcome::kCannotOpenPort);
  if (run.lost) return WithOutcome(result, Outcome::kConnectionLost);
  if (run.text.empty() || run.misplaced) return WithOutcome(result, Outcome::kTestFailed);
  return result;
}

AutoRunResult RunAutoTest(const TestSelection& selected, int listComNumber, const Call& call) {
  OperationScope scope(call);
  AutoRunResult result;
  const AutoRun run = RunTestSequence(selected, listComNumber);
  // The failed list is kept whatever the end, so a lost or timed-out run still lists the failures
  // so far.
  result.failed = run.failed;
  switch (run.end) {
    case AutoRunEnd::kOver:
      if (run.failed.empty()) return result;
      // The outcome names the first failure in run order: if LED and AD both failed, `test` is the
      // LED test.
      result.test = run.failed.front();
      return WithOutcome(result, Outcome::kTestFailed);
    case AutoRunEnd::kOtherFirmware:
      return WithOutcome(result, Outcome::kOtherFirmware);
    case AutoRunEnd::kLost:
      return WithOutcome(result, Outcome::kConnectionLost);
    case AutoRunEnd::kTimedOut:
      // TimedOut ends the connection so the port is free and the device leaves update mode.
      return TimedOut(result);
  }
  return result;
}

}  // namespace kr::ops
