// The invariant check finds each kind of fault planted in an otherwise sound store.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kr::testing {
namespace {

struct PlantedFault {
  const char* what;
  const char* sql;    // run on a sound store: numbers 100-103 of series S, see SetUp
  const char* found;  // part of the finding
  bool settled = false;
};

class InvariantsTest : public StoreTest {
 protected:
  // 100 verified on a unit that passed, 101 void, 102 written, 103 reserved.
  void MakeSoundStore() {
    ASSERT_TRUE(IsOk(store_->OpenSeries("S", 100, 199)));
    for (int i = 0; i < 4; ++i)
      ASSERT_TRUE(IsOk(store_->Allocate("S", "st1", "COM3", "r" + std::to_string(i))));
    const auto unit = store_->BeginUnit("st1", "COM3", "V1.0", 1000);
    ASSERT_TRUE(IsOk(store_->MarkWritten(100)));
    ASSERT_TRUE(IsOk(store_->MarkVerified(100, unit.value)));
    ASSERT_TRUE(
        IsOk(store_->EndUnit(unit.value, {100, "V2.2", store::Verdict::kOk, "", false, 2000})));
    ASSERT_TRUE(IsOk(store_->Void(101, "unit gone")));
    ASSERT_TRUE(IsOk(store_->MarkWritten(102)));
  }
};

TEST_P(InvariantsTest, ASoundStorePassesAndEachPlantedFaultIsFound) {
  const PlantedFault table[] = {
      {"the same number on two new units",
       "INSERT INTO units (station, port, serial, verdict, rework, started_at, ended_at) "
       "VALUES ('st2', 'COM4', 100, 'ok', 0, 3000, 4000)",
       "number 100 passed on 2 units as a new number"},
      {"a unit holding two verified numbers",
       "UPDATE serials SET state = 'verified', verified_at = 5, unit_id = 1 WHERE serial = 102",
       "holds 2 verified numbers"},
      {"a number the counter passed without a row", "DELETE FROM serials WHERE serial = 101",
       "number 101 of series 'S' was passed by the counter but has no row"},
      {"a counter moved back", "UPDATE series SET next_serial = 102",
       "number 103 of series 'S' lies outside the numbers it handed out"},
      {"a void number without a reason", "UPDATE serials SET void_reason = NULL WHERE serial = 101",
       "void number 101 has no reason"},
      {"a verified number without its time",
       "UPDATE serials SET verified_at = NULL WHERE serial = 100",
       "number 100 is verified but has no time"},
      {"a unit that ended but still runs", "UPDATE units SET verdict = 'running'",
       "is torn: verdict running"},
      {"a unit with a verdict but no end", "UPDATE units SET ended_at = NULL",
       "is torn: verdict ok"},
      {"a unit that passed with a void number", "UPDATE units SET serial = 101",
       "passed holding number 101, which is void"},
      {"a unit that passed with a number never handed out", "UPDATE units SET serial = 150",
       "passed holding number 150 of series 'S', which the store never handed out"},
      {"numbers still open once every station has ended", "", "number 103 is still reserved", true},
  };
  MakeSoundStore();
  const auto sound = store_->CheckInvariants();
  ASSERT_TRUE(IsOk(sound));
  EXPECT_TRUE(sound.value.empty()) << sound.value.front();

  for (const PlantedFault& row : table) {
    SCOPED_TRACE(row.what);
    location_ = FreshLocation();
    store_ = OpenOrFail(location_);
    ASSERT_TRUE(store_);
    MakeSoundStore();
    if (*row.sql) Plant(location_, row.sql);
    const auto findings = store_->CheckInvariants(row.settled);
    ASSERT_TRUE(IsOk(findings));
    std::string all;
    for (const std::string& finding : findings.value) all += finding + "\n";
    EXPECT_NE(all.find(row.found), std::string::npos) << all;
  }
}

KR_STORE_BACKENDS(InvariantsTest);

}  // namespace
}  // namespace kr::testing
