// test NAME and test auto: the self-tests by name, and the automatic run. A test fails when
// it adds a failure to the test log, as the dialog's info window would show it.
#include <algorithm>
#include <cctype>

#include "cli/commands.h"
#include "factory/auto_test.h"
#include "factory/gps_test.h"
#include "factory/self_tests.h"
#include "factory/test_log.h"
#include "protocol/dialog_controls.h"

namespace kr::cli {
namespace {

struct NamedTest {
  const char* name;
  void (*run)();
  int selectBox;  // its box in the automatic run; 0 when it has none
};
const NamedTest kTests[] = {
    {"led", OnLedTest, control::kSelectLed},
    {"wave-all", OnAllWaveTest, 0},
    {"wave-one", OnOneWaveTest, control::kSelectOneWave},
    {"buttons", OnButtonTest, control::kSelectButton},
    {"ad", OnAdTest, control::kSelectAd},
    {"vibration", OnVibrationTest, control::kSelectVibration},
    {"gps", OnGpsTest, control::kSelectGps},
};

const NamedTest* FindTest(const std::string& name) {
  for (const NamedTest& test : kTests)
    if (name == test.name) return &test;
  return nullptr;
}

bool HoldsFailure(const std::string& logText) {
  return std::any_of(logText.begin(), logText.end(),
                     [](unsigned char c) { return !std::isspace(c); });
}

}  // namespace

const std::vector<std::string> kTestNames = {"led", "wave-all",  "wave-one", "buttons",
                                             "ad",  "vibration", "gps"};

int RunTest(Reporter& reporter, PortChoice port, const std::string& name) {
  const std::string command = "test " + name;
  Session session(reporter, port);
  const NamedTest* test = FindTest(name);
  if (!test) return session.Finish(command.c_str(), kExitUsage, "no test named " + name);
  // Each test enters update mode itself (the GPS test needs none): the port is only found.
  if (!session.Locate()) return session.Finish(command.c_str(), session.Outcome());
  const size_t logBefore = testLog.size();
  test->run();
  if (session.host.Failure() != kExitOk) return session.Finish(command.c_str(), session.Outcome());
  const std::string added = testLog.substr(logBefore);
  if (HoldsFailure(added)) {
    reporter.Emit({{"event", "test-log"}, {"text", added}});
    return session.Finish(command.c_str(), kExitTestFailed, added);
  }
  return session.Finish(command.c_str(), kExitOk);
}

int RunAutoTest(Reporter& reporter, PortChoice port, const std::vector<std::string>& with) {
  Session session(reporter, port);
  for (const std::string& name : with) {
    const NamedTest* test = FindTest(name);
    if (!test || !test->selectBox)
      return session.Finish("test auto", kExitUsage, name + " is not part of the automatic run");
    session.host.checked[test->selectBox] = true;
  }
  if (!session.Locate()) return session.Finish("test auto", session.Outcome());
  OnAutoTest();
  reporter.Emit({{"event", "test-log"}, {"text", testLog}});
  if (session.host.Failure() != kExitOk) return session.Finish("test auto", session.Outcome());
  std::string failures = testLog;
  if (failures.size() >= sizeof kTestRunOver - 1 &&
      failures.compare(failures.size() - (sizeof kTestRunOver - 1), std::string::npos,
                       kTestRunOver) == 0)
    failures.resize(failures.size() - (sizeof kTestRunOver - 1));
  if (HoldsFailure(failures)) return session.Finish("test auto", kExitTestFailed, failures);
  return session.Finish("test auto", kExitOk);
}

}  // namespace kr::cli
