// test NAME and test auto: a self-test or the GPS text test on the device's port, and the
// automatic run.
#include <algorithm>

#include "cli/command_run.h"
#include "cli/event_reporter.h"
#include "console/test_names.h"

namespace kr::cli {
namespace {

// "buttons 1 and 3 did not report".
std::string MissingButtons(const ops::TestResult& result) {
  // Collects the 1-based numbers of the buttons whose flag is false, in order.
  std::vector<int> missing;
  for (int i = 0; i < 3; ++i)
    if (!result.buttons[i]) missing.push_back(i + 1);
  // All three reported, so the failure has another cause and gets a general sentence.
  if (missing.empty()) return "the buttons test reported a failure";
  std::string text = missing.size() == 1 ? "button " : "buttons ";
  for (size_t i = 0; i < missing.size(); ++i) {
    // Joins with ", " and puts " and " before the last number: missing {1, 2, 3} gives "buttons 1,
    // 2 and 3".
    if (i > 0) text += i + 1 == missing.size() ? " and " : ", ";
    text += std::to_string(missing[i]);
  }
  return text + " did not report";
}

// Only a failed test gets its own wording: empty text means nothing arrived, any text means a
// misplaced '$'; every other outcome is judged as usual.
console::Verdict GpsVerdictOf(const CommandContext& context, const ops::GpsTestResult& result,
                              console::Seconds limit) {
  if (result.outcome != ops::Outcome::kTestFailed) return JudgeWithin(context, result, limit);
  return console::Failure(console::ExitStatus::kFailed,
                          result.text.empty() ? "the device sent no GPS text"
                                              : "the GPS text has a '$' in the middle of a line");
}

console::Verdict SelfTestVerdict(const CommandContext& context, FactoryTest test,
                                 const ops::TestResult& result, console::Seconds limit) {
  // A test counts as failed when the run ended as a test failure or finished with a failed
  // verdict.
  const bool failed = result.outcome == ops::Outcome::kTestFailed ||
                      (result.Done() && result.verdict == ops::TestVerdict::kFailed);
  if (failed && test == FactoryTest::kButtons)
    return console::Failure(console::ExitStatus::kFailed, MissingButtons(result));
  // Other tests are reported through a plain Result tagged with the test, so JudgeWithin words the
  // failure for that test.
  if (failed) {
    ops::Result testFailed = ResultOf(ops::Outcome::kTestFailed);
    testFailed.test = test;
    return JudgeWithin(context, testFailed, limit);
  }
  return JudgeWithin(context, result, limit);
}

}  // namespace

// Locates the port within the connect limit and stops there if that fails; the GPS test then runs
// on the located COM number, the self-tests run by themselves.
int RunTest(CommandContext& context, FactoryTest test) {
  const std::string command = std::string("test ") + console::TestName(test);
  EventReporter events(context.reporter);
  // Each test enters update mode itself (the GPS test needs none): the port is only found.
  const ops::LocateResult located =
      ops::Locate(context.port.choice, console::CallWithin(&events, context.limits.Connect()));
  if (!located.Done())
    return Finish(context, command, JudgeWithin(context, located, context.limits.Connect()));
  if (test == FactoryTest::kGps) {
    const console::Seconds limit = context.limits.Other();
    const ops::GpsTestResult result =
        ops::RunGpsTest(located.comNumber, console::CallWithin(&events, limit));
    return Finish(context, command, GpsVerdictOf(context, result, limit));
  }
  // The buttons wait for a person, so they get the person limit instead of the general one.
  const console::Seconds limit =
      test == FactoryTest::kButtons ? context.limits.PersonTest() : context.limits.Other();
  const ops::TestResult result = ops::RunSelfTest(test, console::CallWithin(&events, limit));
  return Finish(context, command, SelfTestVerdict(context, test, result, limit));
}

// A test outside the automatic run is refused with a usage status before the port is touched.
int RunAutoTest(CommandContext& context, const std::vector<FactoryTest>& with) {
  for (FactoryTest test : with)
    if (test == FactoryTest::kAllWave)
      return Finish(
          context, "test auto",
          console::Failure(console::ExitStatus::kUsage, std::string(console::TestName(test)) +
                                                            " is not part of the automatic run"));
  EventReporter events(context.reporter);
  const ops::LocateResult located =
      ops::Locate(context.port.choice, console::CallWithin(&events, context.limits.Connect()));
  if (!located.Done())
    return Finish(context, "test auto", JudgeWithin(context, located, context.limits.Connect()));
  // The person's time is added to the limit only when the buttons are among the requested tests.
  const console::Seconds limit = context.limits.AutoRun(
      std::find(with.begin(), with.end(), FactoryTest::kButtons) != with.end());
  // The predicate tells the run whether a test was asked for.
  const ops::AutoRunResult result = ops::RunAutoTest(
      [&with](FactoryTest test) { return std::find(with.begin(), with.end(), test) != with.end(); },
      located.comNumber, console::CallWithin(&events, limit));
  // Lists the failed tests by name, comma-separated, as "tests failed: a, b".
  if (result.outcome == ops::Outcome::kTestFailed || (result.Done() && !result.failed.empty())) {
    std::string failed;
    for (FactoryTest test : result.failed)
      failed += (failed.empty() ? "" : ", ") + std::string(console::TestName(test));
    return Finish(context, "test auto",
                  console::Failure(console::ExitStatus::kFailed, "tests failed: " + failed));
  }
  return Finish(context, "test auto", JudgeWithin(context, result, limit));
}

}  // namespace kr::cli
