// The production record: unit attempts and their steps, abandoned attempts, the live state,
// and the reports read from them.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kr::testing {
namespace {

using store::Status;
using store::Verdict;

constexpr int64_t kDay = 86400000;
constexpr int64_t kMay1 = 1714521600000;  // 2024-05-01T00:00:00Z

class RecordTest : public StoreTest {
 protected:
  // A unit attempt that ran `steps` (name, result) and ended with `verdict`.
  int64_t Unit(const std::string& station, int64_t endedAt, Verdict verdict,
               std::optional<int64_t> serial,
               const std::vector<std::pair<std::string, std::string>>& steps, bool rework = false) {
    const auto unit = store_->BeginUnit(station, "COM3", "V1.0", endedAt - 60000);
    EXPECT_TRUE(IsOk(unit));
    for (const auto& [name, result] : steps)
      EXPECT_TRUE(IsOk(store_->AddStep(unit.value, name, result, 12.5, "")));
    store::UnitEnd end;
    end.serial = serial;
    end.fwAfter = "V2.2";
    end.verdict = verdict;
    end.rework = rework;
    end.endedAt = endedAt;
    EXPECT_TRUE(IsOk(store_->EndUnit(unit.value, end)));
    return unit.value;
  }

  std::vector<int64_t> Ids(const store::UnitQuery& query) {
    const auto units = store_->Units(query);
    EXPECT_TRUE(IsOk(units));
    std::vector<int64_t> ids;
    for (const auto& unit : units.value) ids.push_back(unit.id);
    return ids;
  }
};

TEST_P(RecordTest, AUnitAttemptKeepsItsStepsInOrder) {
  const auto unit = store_->BeginUnit("st1", "COM5", "V1.0", kMay1);
  ASSERT_TRUE(IsOk(unit));
  // Begun again after a lost answer: the same attempt, not a second one left running.
  EXPECT_EQ(store_->BeginUnit("st1", "COM5", "V1.0", kMay1).value, unit.value);
  ASSERT_TRUE(IsOk(store_->AddStep(unit.value, "identity", "ok", 1.25, "")));
  ASSERT_TRUE(IsOk(store_->AddStep(unit.value, "firmware", "connection-lost", 30.5, "at 40 %")));
  // The same step again, as after a lost answer, is recorded once.
  ASSERT_TRUE(IsOk(store_->AddStep(unit.value, "firmware", "connection-lost", 30.5, "at 40 %")));
  EXPECT_EQ(store_->AddStep(424242, "identity", "ok", 1, "").status, Status::kRefused);

  auto running = store_->Units({});
  ASSERT_TRUE(IsOk(running));
  ASSERT_EQ(running.value.size(), 1u);
  EXPECT_EQ(running.value[0].verdict, Verdict::kRunning);
  EXPECT_FALSE(running.value[0].endedAt);

  store::UnitEnd end{std::nullopt, "V1.0",       Verdict::kFailed, "firmware: connection-lost",
                     false,        kMay1 + 32000};
  ASSERT_TRUE(IsOk(store_->EndUnit(unit.value, end)));
  EXPECT_TRUE(IsOk(store_->EndUnit(unit.value, end)));  // again, after a lost answer
  end.verdict = Verdict::kOk;
  EXPECT_EQ(store_->EndUnit(unit.value, end).status, Status::kRefused);
  end.verdict = Verdict::kRunning;
  EXPECT_EQ(store_->EndUnit(unit.value, end).status, Status::kRefused);

  const auto units = store_->Units({});
  ASSERT_TRUE(IsOk(units));
  ASSERT_EQ(units.value.size(), 1u);
  const store::UnitRecord& record = units.value[0];
  EXPECT_EQ(record.station, "st1");
  EXPECT_EQ(record.port, "COM5");
  EXPECT_EQ(record.fwBefore, "V1.0");
  EXPECT_EQ(record.verdict, Verdict::kFailed);
  EXPECT_EQ(record.reason, "firmware: connection-lost");
  EXPECT_EQ(record.startedAt, kMay1);
  EXPECT_EQ(record.endedAt, kMay1 + 32000);
  ASSERT_EQ(record.steps.size(), 2u);
  EXPECT_EQ(record.steps[0].seq, 1);
  EXPECT_EQ(record.steps[0].name, "identity");
  EXPECT_DOUBLE_EQ(record.steps[0].seconds, 1.25);
  EXPECT_EQ(record.steps[1].seq, 2);
  EXPECT_EQ(record.steps[1].result, "connection-lost");
  EXPECT_EQ(record.steps[1].message, "at 40 %");
}

TEST_P(RecordTest, AStationStartingAgainClosesWhatItLeftRunning) {
  for (const char* port : {"COM3", "COM4"})
    ASSERT_TRUE(IsOk(store_->BeginUnit("st1", port, "V1.0", kMay1)));
  ASSERT_TRUE(IsOk(store_->BeginUnit("st2", "COM3", "V1.0", kMay1)));
  EXPECT_FALSE(store_->CheckInvariants(true).value.empty());
  const auto closed = store_->CloseAbandonedUnits("st1", kMay1 + 5000);
  ASSERT_TRUE(IsOk(closed));
  EXPECT_EQ(closed.value, 2);
  store::UnitQuery ofStation;
  ofStation.station = "st1";
  for (const auto& unit : store_->Units(ofStation).value) {
    EXPECT_EQ(unit.verdict, Verdict::kFailed);
    EXPECT_EQ(unit.reason, "station ended");
    EXPECT_EQ(unit.endedAt, kMay1 + 5000);
  }
  ofStation.station = "st2";
  EXPECT_EQ(store_->Units(ofStation).value.at(0).verdict, Verdict::kRunning);
  EXPECT_EQ(store_->CloseAbandonedUnits("st1", kMay1 + 6000).value, 0);
}

TEST_P(RecordTest, TheLiveStateIsKeptPerStationAndPort) {
  int64_t now = kMay1;
  store_->SetClock([&] { return now; });
  EXPECT_EQ(store_->Heartbeat("st1", "running", "").status, Status::kRefused);
  ASSERT_TRUE(IsOk(store_->StationStarted("st1", "line-pc-1", 4242)));
  now += 5000;
  ASSERT_TRUE(IsOk(store_->Heartbeat("st1", "waiting-for-database", "no answer from the store")));
  store::PortState port;
  port.station = "st1";
  port.port = "COM3";
  port.state = "running";
  port.stepIndex = 2;
  port.stepCount = 4;
  port.stepName = "firmware";
  port.progress = 0.25;
  port.serial = 100123;
  port.since = kMay1 + 1000;
  ASSERT_TRUE(IsOk(store_->SetPortState(port)));
  port.progress = 0.5;
  now += 1000;
  ASSERT_TRUE(IsOk(store_->SetPortState(port)));
  port.port = "COM4";
  port.state = "waiting";
  port.serial.reset();
  ASSERT_TRUE(IsOk(store_->SetPortState(port)));

  const auto stations = store_->Stations();
  ASSERT_TRUE(IsOk(stations));
  ASSERT_EQ(stations.value.size(), 1u);
  EXPECT_EQ(stations.value[0].host, "line-pc-1");
  EXPECT_EQ(stations.value[0].pid, 4242);
  EXPECT_EQ(stations.value[0].startedAt, kMay1);
  EXPECT_EQ(stations.value[0].heartbeatAt, kMay1 + 5000);
  EXPECT_EQ(stations.value[0].state, "waiting-for-database");
  EXPECT_EQ(stations.value[0].message, "no answer from the store");
  const auto ports = store_->Ports("st1");
  ASSERT_TRUE(IsOk(ports));
  ASSERT_EQ(ports.value.size(), 2u);
  EXPECT_EQ(ports.value[0].port, "COM3");
  EXPECT_DOUBLE_EQ(ports.value[0].progress, 0.5);
  EXPECT_EQ(ports.value[0].serial, 100123);
  EXPECT_EQ(ports.value[0].stepName, "firmware");
  EXPECT_EQ(ports.value[0].updatedAt, kMay1 + 6000);
  EXPECT_EQ(ports.value[1].state, "waiting");
  EXPECT_FALSE(ports.value[1].serial);
  EXPECT_EQ(store_->Ports("").value.size(), 2u);
  EXPECT_TRUE(store_->Ports("st9").value.empty());
}

TEST_P(RecordTest, ReportsSelectByTimeStationAndVerdict) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 100, 199)));
  // Day 1: st1 passes 100, fails one without a number; st2 passes 101.
  const int64_t pass100 = Unit("st1", kMay1 + 1000, Verdict::kOk, 100, {{"identity", "ok"}});
  const int64_t fail = Unit("st1", kMay1 + 2000, Verdict::kFailed, {}, {{"identity", "no-device"}});
  const int64_t pass101 = Unit("st2", kMay1 + 3000, Verdict::kOk, 101, {{"identity", "ok"}});
  // Day 2: 100 comes back for rework and passes; st1 stops one.
  const int64_t rework = Unit("st1", kMay1 + kDay + 1000, Verdict::kOk, 100,
                              {{"identity", "ok"}, {"firmware", "ok"}}, true);
  const int64_t stopped = Unit("st1", kMay1 + kDay + 2000, Verdict::kStopped, {}, {});
  const auto running = store_->BeginUnit("st2", "COM4", "V1.0", kMay1 + kDay + 3000);

  struct QueryCase {
    const char* what;
    store::UnitQuery query;
    std::vector<int64_t> ids;  // newest first
  };
  store::UnitQuery all, day1, day2, st1Failed, newestTwo, st2;
  day1.endedFrom = kMay1;
  day1.endedBefore = kMay1 + kDay;
  day2.endedFrom = kMay1 + kDay;
  st1Failed.station = "st1";
  st1Failed.verdict = Verdict::kFailed;
  newestTwo.limit = 2;
  st2.station = "st2";
  const QueryCase table[] = {
      {"all", all, {running.value, stopped, rework, pass101, fail, pass100}},
      {"day 1", day1, {pass101, fail, pass100}},
      {"day 2", day2, {stopped, rework}},
      {"st1 failed", st1Failed, {fail}},
      {"newest two", newestTwo, {running.value, stopped}},
      {"st2", st2, {running.value, pass101}},
  };
  for (const QueryCase& row : table) EXPECT_EQ(Ids(row.query), row.ids) << row.what;
  store::UnitQuery bare;
  bare.withSteps = false;
  EXPECT_TRUE(store_->Units(bare).value.at(2).steps.empty());
  EXPECT_EQ(store_->Units({}).value.at(2).steps.size(), 2u);
}

TEST_P(RecordTest, ANumbersHistoryHoldsEveryAttemptThatCarriedIt) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 100, 199)));
  const auto serial = store_->Allocate("S", "st1", "COM3", "r1");
  ASSERT_TRUE(IsOk(serial));
  const auto first = store_->BeginUnit("st1", "COM3", "V1.0", kMay1);
  ASSERT_TRUE(IsOk(store_->AddStep(first.value, "identity", "ok", 2, "")));
  ASSERT_TRUE(IsOk(store_->MarkWritten(serial.value)));
  ASSERT_TRUE(IsOk(store_->MarkVerified(serial.value, first.value)));
  ASSERT_TRUE(IsOk(store_->EndUnit(first.value, {serial.value, "V1.0", Verdict::kFailed,
                                                 "firmware: refused", false, kMay1 + 9})));
  const int64_t again =
      Unit("st2", kMay1 + kDay, Verdict::kOk, serial.value, {{"firmware", "ok"}}, true);
  Unit("st2", kMay1 + kDay + 5, Verdict::kOk, 555, {});

  const auto history = store_->History(serial.value);
  ASSERT_TRUE(IsOk(history));
  ASSERT_TRUE(history.value);
  EXPECT_EQ(history.value->number.state, store::SerialState::kVerified);
  EXPECT_EQ(history.value->number.unitId, first.value);
  ASSERT_EQ(history.value->units.size(), 2u);
  EXPECT_EQ(history.value->units[0].id, first.value);
  EXPECT_EQ(history.value->units[0].steps.at(0).name, "identity");
  EXPECT_EQ(history.value->units[1].id, again);
  EXPECT_TRUE(history.value->units[1].rework);
  EXPECT_FALSE(store_->History(150).value);
}

TEST_P(RecordTest, FirstPassYieldCountsFirstAttemptsOnly) {
  // Day 1: three first attempts, two pass; the firmware step fails once.
  Unit("st1", kMay1 + 1000, Verdict::kOk, 100, {{"identity", "ok"}, {"firmware", "ok"}});
  Unit("st1", kMay1 + 2000, Verdict::kFailed, 101, {{"identity", "ok"}, {"firmware", "refused"}});
  Unit("st2", kMay1 + 3000, Verdict::kOk, 102, {{"identity", "ok"}, {"firmware", "ok"}});
  // Not first attempts: 101 again, a unit marked rework, one stopped by the operator.
  Unit("st1", kMay1 + 4000, Verdict::kOk, 101, {{"firmware", "ok"}});
  Unit("st1", kMay1 + 5000, Verdict::kOk, 100, {{"firmware", "ok"}}, true);
  Unit("st1", kMay1 + 6000, Verdict::kStopped, {}, {{"identity", "ok"}});
  // Day 2: one first attempt, which fails without a number.
  Unit("st2", kMay1 + kDay, Verdict::kFailed, {}, {{"identity", "no-device"}});

  const auto yield = store_->FirstPassYield({});
  ASSERT_TRUE(IsOk(yield));
  ASSERT_EQ(yield.value.byDay.size(), 2u);
  EXPECT_EQ(yield.value.byDay[0].key, "2024-05-01");
  EXPECT_EQ(yield.value.byDay[0].attempts, 3);
  EXPECT_EQ(yield.value.byDay[0].passed, 2);
  EXPECT_EQ(yield.value.byDay[1].key, "2024-05-02");
  EXPECT_EQ(yield.value.byDay[1].attempts, 1);
  EXPECT_EQ(yield.value.byDay[1].passed, 0);
  ASSERT_EQ(yield.value.byStep.size(), 2u);
  EXPECT_EQ(yield.value.byStep[0].key, "firmware");
  EXPECT_EQ(yield.value.byStep[0].attempts, 3);
  EXPECT_EQ(yield.value.byStep[0].passed, 2);
  EXPECT_EQ(yield.value.byStep[1].key, "identity");
  EXPECT_EQ(yield.value.byStep[1].attempts, 4);
  EXPECT_EQ(yield.value.byStep[1].passed, 3);
  EXPECT_DOUBLE_EQ(yield.value.byStep[1].Yield(), 0.75);

  store::UnitQuery st2;
  st2.station = "st2";
  const auto ofStation = store_->FirstPassYield(st2);
  ASSERT_EQ(ofStation.value.byDay.size(), 2u);
  EXPECT_EQ(ofStation.value.byDay[0].attempts, 1);
  EXPECT_EQ(ofStation.value.byDay[0].passed, 1);
}

KR_STORE_BACKENDS(RecordTest);

}  // namespace
}  // namespace kr::testing
