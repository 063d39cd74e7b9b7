// The dashboard's data source on both databases: what a station writes through the store
// comes out as the JSON the page draws. Each case fills a fresh store, asks one question and
// names the parts of the answer it checks.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dashboard/dashboard_data.h"
#include "dashboard/shift_json.h"
#include "pg_server.h"
#include "store_fixture.h"

namespace kr::dashboard {
namespace {

using nlohmann::json;
using store::PortState;
using store::Store;
using store::UnitEnd;
using store::Verdict;
using testing::IsOk;

// A whole hour, 2027-01-15 08:00 UTC: the dashboard's clock in every case.
constexpr int64_t kNow = 1'800'000'000'000;
// Every time in this file is in milliseconds, so three hours before kNow is written kNow - 3 * 60
// * kMinute.
constexpr int64_t kMinute = 60'000;

// Every key of `expected` holds the same value in `actual`; arrays match element by element
// and have the same length. Answers the path of the first difference, or "".
std::string Mismatch(const json& actual, const json& expected, const std::string& path = "") {
  // For objects only the keys named in `expected` are checked, and extra keys in `actual` are
  // ignored. This lets each case name just the parts of the answer it cares about.
  if (expected.is_object()) {
    if (!actual.is_object()) return path + " is not an object";
    for (const auto& [key, value] : expected.items()) {
      // Presence is checked before the recursive call, so `actual[key]` is only looked up for a
      // key that exists.
      if (!actual.contains(key)) return path + "." + key + " is missing";
      if (auto at = Mismatch(actual[key], value, path + "." + key); !at.empty()) return at;
    }
    return "";
  }
  if (expected.is_array()) {
    // Arrays, unlike objects, must match in length. For example, an answer with three stations
    // against two expected gives ".stations has 3 elements, not 2".
    if (!actual.is_array() || actual.size() != expected.size()) {
      return path + " has " + std::to_string(actual.size()) + " elements, not " +
             std::to_string(expected.size());
    }
    for (size_t i = 0; i < expected.size(); ++i) {
      if (auto at = Mismatch(actual[i], expected[i], path + "[" + std::to_string(i) + "]");
          !at.empty())
        return at;
    }
    return "";
  }
  // Numbers are compared as doubles within 1e-9. This lets an integer 2 in the answer match the
  // expected 2.0, and a computed share such as 0.75 match despite rounding.
  if (expected.is_number() && actual.is_number()) {
    return std::abs(actual.get<double>() - expected.get<double>()) < 1e-9
               ? ""
               : path + " is " + actual.dump() + ", not " + expected.dump();
  }
  // Strings, booleans and null must be equal, so an expected nullptr matches only a JSON null.
  return actual == expected ? "" : path + " is " + actual.dump() + ", not " + expected.dump();
}

// --- writing as a station would ---

void Station(Store& store, const std::string& name, int64_t heartbeatAt) {
  // Pins the store's clock to `heartbeatAt` so that StationStarted and Heartbeat are stamped with
  // it. The clock keeps that value for later writes through this store until it is set again.
  store.SetClock([heartbeatAt] { return heartbeatAt; });
  // The host becomes "pc-" plus the name, which the running-port case expects as "pc-st1".
  ASSERT_TRUE(IsOk(store.StationStarted(name, "pc-" + name, 4242)));
  ASSERT_TRUE(IsOk(store.Heartbeat(name, "running", "")));
}

// The fixed stepCount 4 and since one minute before kNow are what the running-port case expects
// back as step_count and since.
PortState Port(const std::string& station, const std::string& port, const std::string& state) {
  PortState live;
  live.station = station;
  live.port = port;
  live.state = state;
  live.stepCount = 4;
  live.since = kNow - kMinute;
  return live;
}

struct StepRun {
  std::string name;
  std::string result;
};

int64_t Unit(Store& store, const std::string& port, int64_t endedAt, Verdict verdict,
             std::optional<int64_t> serial, const std::vector<StepRun>& steps,
             const std::string& reason = "", bool rework = false) {
  // The unit starts two minutes before it ends. For example, endedAt kNow - 170 min gives
  // started_at kNow - 172 min, as the last-units case expects.
  const auto unit = store.BeginUnit("st1", port, "V2.1", endedAt - 2 * kMinute);
  // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions
  // returning void.
  EXPECT_TRUE(IsOk(unit));
  for (const auto& step : steps) {
    EXPECT_TRUE(IsOk(store.AddStep(unit.value, step.name, step.result, 12.5, "")));
  }
  UnitEnd end;
  end.serial = serial;
  // Only an ok verdict moves the firmware to V2.2, which is what the fw_after checks rely on.
  end.fwAfter = verdict == Verdict::kOk ? "V2.2" : "V2.1";
  end.verdict = verdict;
  end.reason = reason;
  end.rework = rework;
  end.endedAt = endedAt;
  EXPECT_TRUE(IsOk(store.EndUnit(unit.value, end)));
  return unit.value;
}

const std::vector<StepRun> kPassed = {{"identity", "ok"}, {"firmware", "ok"}};

// A shift of three hours before kNow: in the first hour one unit passes and one fails on
// gps; in the last one two fail on gps and one on voice, and one is stopped. One unit ended
// before the shift and one after it.
void FillShift(Store& store) {
  // Ends four hours before kNow, before the shift starts at kNow - 180 min, so no shift count
  // includes it.
  Unit(store, "COM3", kNow - 4 * 60 * kMinute, Verdict::kFailed, {}, kPassed, "too early");
  Unit(store, "COM3", kNow - 170 * kMinute, Verdict::kOk, 100, kPassed);
  Unit(store, "COM4", kNow - 160 * kMinute, Verdict::kFailed, {},
       {{"identity", "ok"}, {"gps", "failed"}}, "gps: no fix");
  Unit(store, "COM3", kNow - 50 * kMinute, Verdict::kFailed, {},
       {{"identity", "ok"}, {"gps", "failed"}}, "gps: no fix");
  Unit(store, "COM4", kNow - 40 * kMinute, Verdict::kFailed, {}, {{"voice", "failed"}}, "");
  Unit(store, "COM3", kNow - 30 * kMinute, Verdict::kFailed, {},
       {{"identity", "ok"}, {"gps", "failed"}}, "gps: no fix");
  Unit(store, "COM4", kNow - 20 * kMinute, Verdict::kStopped, {}, {{"identity", "ok"}});
  // Ends five minutes after kNow, beyond the shift's end, so it is also left out.
  Unit(store, "COM3", kNow + 5 * kMinute, Verdict::kOk, 101, kPassed);
}

// `fill` writes through a store on a fresh location, and `ask` queries a DashboardData opened on
// it afterwards. The answer's status must equal `status`, and its body must hold `expected` as
// Mismatch judges it.
struct JsonCase {
  const char* name;
  std::function<void(Store&)> fill;
  std::function<Answer(DashboardData&)> ask;
  int status;
  json expected;  // the parts of the answer's body that are checked
};

// Three hours ending at kNow. The per-hour buckets start at kNow - 180, -120 and -60 min.
const TimeRange kShift{kNow - 3 * 60 * kMinute, kNow};

// Worked numbers for the FillShift cases: six units end inside the shift (one ok, four failed, one
// stopped), giving 6 / 3 h = 2.0 units per hour. The stopped unit is not a first-pass attempt, so
// attempts are 5 with 1 passed (yield 0.2), and identity counts 4, not 5. The Pareto counts only
// the four failed units: 3 / 4 = 0.75 for gps, and the one empty reason shows as kNoReason.
const std::vector<JsonCase> kCases = {
    {"an empty store has no stations",
     [](Store&) {},
     [](DashboardData& d) { return d.Line(); },
     200,
     {{"now", kNow}, {"stations", json::array()}}},

    {"a running port shows its step, progress, serial and since",
     [](Store& store) {
       // Beats one second before kNow, well inside kStationGoneAfterMs, so the station is not
       // gone.
       Station(store, "st1", kNow - 1000);
       PortState port = Port("st1", "COM3", "running");
       port.stepIndex = 2;
       port.stepName = "voice";
       port.progress = 0.5;
       port.serial = 100042;
       port.unitId = 7;
       // The markup is expected back unchanged as a JSON string.
       port.message = "<b>prompt 12 of 46</b>";
       ASSERT_TRUE(IsOk(store.SetPortState(port)));
     },
     [](DashboardData& d) { return d.Line(); },
     200,
     {{"stations",
       {{{"name", "st1"},
         {"host", "pc-st1"},
         {"state", "running"},
         {"gone", false},
         {"ports",
          {{{"port", "COM3"},
            {"state", "running"},
            {"step_index", 2},
            {"step_count", 4},
            {"step_name", "voice"},
            {"progress", 0.5},
            {"serial", 100042},
            {"unit_id", 7},
            {"since", kNow - kMinute},
            {"message", "<b>prompt 12 of 46</b>"}}}}}}}}},

    {"ports come in natural order and stations by name",
     [](Store& store) {
       // st2 is registered first, yet st1 is listed first: stations are sorted by name, not by
       // write order.
       Station(store, "st2", kNow - 1000);
       Station(store, "st1", kNow - 1000);
       // Natural order gives COM2, COM3, COM10, whereas plain string order would put COM10 first.
       for (const char* name : {"COM10", "COM2", "COM3"}) {
         ASSERT_TRUE(IsOk(store.SetPortState(Port("st1", name, "waiting"))));
       }
     },
     [](DashboardData& d) { return d.Line(); },
     200,
     {{"stations",
       {{{"name", "st1"}, {"ports", {{{"port", "COM2"}}, {{"port", "COM3"}}, {{"port", "COM10"}}}}},
        {{"name", "st2"}, {"ports", json::array()}}}}}},

    {"a station whose heartbeat is older than a few seconds is gone",
     [](Store& store) {
       // These two sit on the boundary. A heartbeat exactly kStationGoneAfterMs old is still
       // alive, while one millisecond older is gone, and the gone station still reports its last
       // state "running".
       Station(store, "quiet", kNow - kStationGoneAfterMs - 1);
       Station(store, "alive", kNow - kStationGoneAfterMs);
     },
     [](DashboardData& d) { return d.Line(); },
     200,
     {{"stations",
       {{{"name", "alive"}, {"gone", false}},
        {{"name", "quiet"}, {"gone", true}, {"state", "running"}}}}}},

    {"ports of a station that never reported belong to a gone station",
     [](Store& store) { ASSERT_TRUE(IsOk(store.SetPortState(Port("ghost", "COM3", "failed")))); },
     [](DashboardData& d) { return d.Line(); },
     200,
     {{"stations", {{{"name", "ghost"}, {"gone", true}, {"ports", {{{"port", "COM3"}}}}}}}}},

    {"a shift counts the units that ended in it, per hour and by verdict",
     FillShift,
     [](DashboardData& d) { return d.Shift(kShift); },
     200,
     {{"from", kShift.from},
      {"to", kShift.to},
      {"units", 6},
      {"ok", 1},
      {"failed", 4},
      {"stopped", 1},
      {"units_per_hour", 2.0},
      {"per_hour",
       {{{"start", kNow - 180 * kMinute}, {"units", 2}, {"failed", 1}},
        {{"start", kNow - 120 * kMinute}, {"units", 0}, {"failed", 0}},
        {{"start", kNow - 60 * kMinute}, {"units", 4}, {"failed", 3}}}}}},

    {"a shift's first-pass yield, overall and per step, is the store's",
     FillShift,
     [](DashboardData& d) { return d.Shift(kShift); },
     200,
     {{"first_pass", {{"attempts", 5}, {"passed", 1}, {"yield", 0.2}}},
      {"steps",
       {{{"name", "firmware"}, {"attempts", 1}, {"passed", 1}, {"yield", 1.0}},
        {{"name", "gps"}, {"attempts", 3}, {"passed", 0}, {"yield", 0.0}},
        {{"name", "identity"}, {"attempts", 4}, {"passed", 4}, {"yield", 1.0}},
        {{"name", "voice"}, {"attempts", 1}, {"passed", 0}, {"yield", 0.0}}}}}},

    {"a shift's Pareto puts the most frequent reason first",
     FillShift,
     [](DashboardData& d) { return d.Shift(kShift); },
     200,
     {{"pareto",
       {{{"reason", "gps: no fix"}, {"count", 3}, {"share", 0.75}, {"cumulative", 0.75}},
        {{"reason", kNoReason}, {"count", 1}, {"share", 0.25}, {"cumulative", 1.0}}}}}},

    {"a shift lists its last units newest first",
     FillShift,
     [](DashboardData& d) { return d.Shift(kShift); },
     200,
     {{"last_units",
       {{{"verdict", "stopped"}, {"port", "COM4"}, {"ended_at", kNow - 20 * kMinute}},
        {{"verdict", "failed"}, {"reason", "gps: no fix"}, {"serial", nullptr}},
        {{"verdict", "failed"}, {"reason", ""}},
        {{"verdict", "failed"}, {"ended_at", kNow - 50 * kMinute}},
        {{"verdict", "failed"}, {"ended_at", kNow - 160 * kMinute}},
        {{"verdict", "ok"},
         {"serial", 100},
         {"station", "st1"},
         {"fw_before", "V2.1"},
         {"fw_after", "V2.2"},
         {"rework", false},
         {"started_at", kNow - 172 * kMinute}}}}}},

    {"an empty shift has hours of nothing and no yield",
     [](Store&) {},
     [](DashboardData& d) {
       // The range starts one millisecond after kNow - 120 min, yet the first bucket starts at
       // kNow - 120 min, so buckets fall on whole hours. With no units, units_per_hour is 0 and
       // yield is null.
       return d.Shift({kNow - 2 * 60 * kMinute + 1, kNow});
     },
     200,
     {{"units", 0},
      {"units_per_hour", 0},
      {"first_pass", {{"attempts", 0}, {"yield", nullptr}}},
      {"per_hour",
       {{{"start", kNow - 120 * kMinute}, {"units", 0}}, {{"start", kNow - 60 * kMinute}}}},
      {"pareto", json::array()},
      {"last_units", json::array()}}},

    {"a verified number shows every attempt that carried it, with its steps",
     [](Store& store) {
       // The case relies on the first number allocated from S being 100, the number it asks for.
       ASSERT_TRUE(IsOk(store.OpenSeries("S", 100, 199)));
       const auto serial = store.Allocate("S", "st1", "COM3", "r1");
       ASSERT_TRUE(IsOk(serial));
       ASSERT_TRUE(IsOk(store.MarkWritten(serial.value)));
       // The failed attempt's gps step carries "no-fix", which must come back as seq 2 with that
       // result.
       Unit(store, "COM3", kNow - 30 * kMinute, Verdict::kFailed, serial.value,
            {{"identity", "ok"}, {"gps", "no-fix"}}, "gps: no fix");
       // The second attempt passes on another port as rework. Its unit id is what MarkVerified
       // ties the number to, which gives state "verified".
       const int64_t again =
           Unit(store, "COM5", kNow - 10 * kMinute, Verdict::kOk, serial.value, kPassed, "", true);
       ASSERT_TRUE(IsOk(store.MarkVerified(serial.value, again)));
     },
     [](DashboardData& d) { return d.Unit(100); },
     200,
     {{"serial", 100},
      {"series", "S"},
      {"state", "verified"},
      {"void_reason", ""},
      {"attempts",
       {{{"port", "COM3"},
         {"verdict", "failed"},
         {"reason", "gps: no fix"},
         {"rework", false},
         {"fw_before", "V2.1"},
         {"fw_after", "V2.1"},
         {"steps",
          {{{"seq", 1}, {"name", "identity"}, {"result", "ok"}, {"seconds", 12.5}},
           {{"seq", 2}, {"name", "gps"}, {"result", "no-fix"}}}}},
        {{"port", "COM5"}, {"verdict", "ok"}, {"rework", true}, {"fw_after", "V2.2"}}}}}},

    {"a void number shows why",
     [](Store& store) {
       // The number is allocated and voided without any unit ending with it, so attempts is empty.
       ASSERT_TRUE(IsOk(store.OpenSeries("S", 100, 199)));
       ASSERT_TRUE(IsOk(store.Allocate("S", "st1", "COM3", "r1")));
       ASSERT_TRUE(IsOk(store.Void(100, "unit gone")));
     },
     [](DashboardData& d) { return d.Unit(100); },
     200,
     {{"serial", 100},
      {"state", "void"},
      {"void_reason", "unit gone"},
      {"attempts", json::array()}}},

    {"an unknown number is not found",
     [](Store&) {},
     [](DashboardData& d) { return d.Unit(4242); },
     404,
     {{"error", "no unit with serial number 4242 in the store"}}},
};

// Each TEST_P here runs once per backend registered by KR_STORE_BACKENDS below.
class DashboardDataTest : public testing::StoreTest {};

// All cases run in one test, and SCOPED_TRACE tags each failure with its case's name.
TEST_P(DashboardDataTest, AnswersAsThePageExpects) {
  for (const auto& testCase : kCases) {
    SCOPED_TRACE(testCase.name);
    // Each case gets a fresh location, so no case sees another's writes.
    const std::string location = FreshLocation();
    ASSERT_FALSE(location.empty());
    {
      // The writer lives only in this block, so it is released before the dashboard opens the same
      // location.
      auto writer = OpenOrFail(location);
      ASSERT_TRUE(writer);
      testCase.fill(*writer);
    }
    // A fixed clock makes "now" and the gone-station test give the same result on every run.
    DashboardData data(location, [] { return kNow; });
    ASSERT_TRUE(IsOk(data.Open()));
    const Answer answer = testCase.ask(data);
    EXPECT_EQ(answer.status, testCase.status) << answer.body.dump();
    EXPECT_EQ(Mismatch(answer.body, testCase.expected), "") << answer.body.dump(2);
  }
}

// The shift counts first attempts with statements of its own; they must count what the
// store's first-pass yield counts: numbers tried again, rework, stopped units, units without
// a number, and attempts that began before the shift.
TEST_P(DashboardDataTest, FirstPassYieldIsTheStores) {
  Store& store = *store_;
  const std::vector<StepRun> gpsFails = {{"identity", "ok"}, {"gps", "no-fix"}};
  // Ended before the shift, so it falls outside the query's range while number 500 is tried again
  // inside it.
  Unit(store, "COM3", kShift.from - kMinute, Verdict::kFailed, 500, gpsFails);  // before the shift
  Unit(store, "COM3", kShift.from + kMinute, Verdict::kOk, 500, kPassed);       // 500 again
  Unit(store, "COM4", kShift.from + 2 * kMinute, Verdict::kFailed, 501, gpsFails);
  Unit(store, "COM4", kShift.from + 3 * kMinute, Verdict::kOk, 501, kPassed);  // 501 again
  // A rework pass with a number never tried before.
  Unit(store, "COM5", kShift.from + 4 * kMinute, Verdict::kOk, 502, kPassed, "", true);
  Unit(store, "COM5", kShift.from + 5 * kMinute, Verdict::kStopped, 503, {{"identity", "ok"}});
  Unit(store, "COM5", kShift.from + 6 * kMinute, Verdict::kOk, 503, kPassed);  // after a stop
  // These two units carry no number: a failure, then a pass on the same port.
  Unit(store, "COM6", kShift.from + 7 * kMinute, Verdict::kFailed, {}, gpsFails);
  Unit(store, "COM6", kShift.from + 8 * kMinute, Verdict::kOk, {}, kPassed);
  Unit(store, "COM6", kShift.to + kMinute, Verdict::kOk, 504, kPassed);  // after the shift

  store::UnitQuery query;
  query.endedFrom = kShift.from;
  query.endedBefore = kShift.to;
  // The store's yield over the same range is the reference. Its per-day totals are summed because
  // the shift reports a single total.
  const auto expected = store.FirstPassYield(query);
  ASSERT_TRUE(IsOk(expected));
  json steps = json::array();
  int64_t attempts = 0, passed = 0;
  for (const auto& day : expected.value.byDay) {
    attempts += day.attempts;
    passed += day.passed;
  }
  for (const auto& step : expected.value.byStep) {
    // Only attempts and passed are compared per step. The steps array must still match the store's
    // byStep in length and order.
    steps.push_back({{"name", step.key}, {"attempts", step.attempts}, {"passed", step.passed}});
  }
  // Guards against comparing two zero totals, which would prove nothing.
  ASSERT_GT(attempts, 0);

  DashboardData data(location_, [] { return kNow; });
  const Answer shift = data.Shift(kShift);
  ASSERT_EQ(shift.status, 200) << shift.body.dump();
  EXPECT_EQ(Mismatch(shift.body, {{"first_pass", {{"attempts", attempts}, {"passed", passed}}},
                                  {"steps", steps}}),
            "")
      << shift.body.dump(2);
}

// The dashboard opens before anything is written, so the later answer must come from a fresh read,
// not from a state taken at Open.
TEST_P(DashboardDataTest, SeesWhatTheStationWritesWhileOpen) {
  DashboardData data(location_, [] { return kNow; });
  ASSERT_TRUE(IsOk(data.Open()));
  EXPECT_EQ(data.Line().body["stations"].size(), 0u);
  Station(*store_, "st1", kNow);
  ASSERT_TRUE(IsOk(store_->SetPortState(Port("st1", "COM3", "running"))));
  const Answer line = data.Line();
  // Mismatch requires exactly one station with exactly one port here.
  EXPECT_EQ(Mismatch(line.body, {{"stations", {{{"ports", {{{"state", "running"}}}}}}}}), "");
}

// The database goes away under a running dashboard: the answers fail at once rather than
// after a wait, with a reason that keeps the password out, and after the first failure (a
// query on the dropped connection, which the store may count as any failure) each is 503.
TEST_P(DashboardDataTest, AnswersUnavailableWhileTheDatabaseIsGone) {
  if (!Postgres()) GTEST_SKIP() << "an open SQLite file does not go away";
  testing::PgServer server;
  std::string error, url;
  ASSERT_TRUE(server.Start(error)) << error;
  // The database gets the password "s3cret" so that the error texts below can be searched for it.
  ASSERT_TRUE(server.CreateDatabase("kr_gone", url, error, "s3cret")) << error;
  ASSERT_TRUE(OpenOrFail(url));
  // `now` is captured by reference, so the loop advances the dashboard's clock by 2000 ms each
  // round.
  int64_t now = kNow;
  DashboardData data(url, [&now] { return now; });
  ASSERT_TRUE(IsOk(data.Open()));
  ASSERT_EQ(data.Line().status, 200);

  server.Stop();
  for (int attempt = 0; attempt < 3; ++attempt, now += 2000) {
    for (const Answer& answer : {data.Line(), data.Shift(kShift), data.Unit(100)}) {
      // A 500 is tolerated only in round 0, from the failing query on the dropped connection.
      // Rounds 1 and 2 must answer 503 for every query.
      if (attempt > 0 || answer.status != 500) {
        EXPECT_EQ(answer.status, 503) << answer.body.dump();
      }
      const std::string reason = answer.body.value("error", "");
      EXPECT_FALSE(reason.empty()) << answer.body.dump();
      // No error text may contain the password from the connection URL.
      EXPECT_EQ(reason.find("s3cret"), std::string::npos) << reason;
    }
  }
  // Even while unavailable, Line's body carries an empty stations array, which the comparison
  // requires.
  EXPECT_EQ(data.Line().body["stations"], json::array());
}

// Instantiates the tests above for each store backend.
KR_STORE_BACKENDS(DashboardDataTest);

}  // namespace
}  // namespace kr::dashboard
