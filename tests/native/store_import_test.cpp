// Taking the journal and CSV log of the station before the store into the store.
#include <gtest/gtest.h>

#include <fstream>

#include "store_fixture.h"

namespace kr::testing {
namespace {

using store::SerialState;
using store::Status;
using store::Verdict;

constexpr char kHeader[] =
    "time,port,serial,fw_before,fw_after,identity,identity_seconds,voice,voice_seconds,gps,"
    "gps_seconds,firmware,firmware_seconds,verdict\n";

// 100 and 103 confirmed, 101 issued only, 102 never issued; the last line was cut short by
// a crash before it was synced.
constexpr char kJournal[] =
    "issued 100 COM3 2024-05-01T10:00:00Z\n"
    "issued 101 COM4 2024-05-01T10:00:05Z\n"
    "confirmed 100 COM3 2024-05-01T10:00:09Z\n"
    "issued 103 COM3 2024-05-01T10:05:00Z\n"
    "confirmed 103 COM3 2024-05-01T10:05:09Z\n"
    "issued 104 CO";

constexpr char kLogRows[] =
    "2024-05-01T10:01:00Z,COM3,100,V1.0,V2.2,ok,1.5,,,,,ok,48.0,ok\n"
    "2024-05-01T10:01:30Z,COM4,101,V1.0,V1.0,\"refused, checksum\",2.0,,,,,,,failed\n"
    "2024-05-01T10:02:00Z,COM5,,V1.0,,,,,,,,,,stopped\n"
    "2024-05-01T10:06:00Z,COM3,103,V1.0,V2.2,ok,1.5,ok,20.5,,,ok,48.0,ok\n";

class ImportTest : public StoreTest {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Folder() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  void ExpectNothingImported() {
    EXPECT_TRUE(store_->Units({}).value.empty());
    EXPECT_FALSE(store_->FindSerial(100).value);
    EXPECT_EQ(store_->Series().value.at(0).next, 100);
  }
};

TEST_P(ImportTest, TakesTheJournalAndTheLogIntoTheStore) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 100, 199)));
  const auto imported = store_->ImportJournalAndLog(
      Write("kr-serials.journal", kJournal),
      Write("kr-production.csv", std::string(kHeader) + kLogRows), "S", "line-1");
  ASSERT_TRUE(IsOk(imported));
  EXPECT_EQ(imported.value.verified, 2);
  EXPECT_EQ(imported.value.voided, 2);
  EXPECT_EQ(imported.value.units, 4);
  EXPECT_EQ(imported.value.steps, 6);

  const struct {
    int64_t serial;
    SerialState state;
    const char* reason;
  } numbers[] = {
      {100, SerialState::kVerified, ""},
      {101, SerialState::kVoid, "not confirmed in journal"},
      {102, SerialState::kVoid, "not issued in the imported journal"},
      {103, SerialState::kVerified, ""},
  };
  for (const auto& expected : numbers) {
    const auto found = store_->FindSerial(expected.serial);
    ASSERT_TRUE(found.value) << expected.serial;
    EXPECT_EQ(found.value->state, expected.state) << expected.serial;
    EXPECT_EQ(found.value->voidReason, expected.reason) << expected.serial;
    EXPECT_EQ(found.value->station, "line-1");
  }
  // The journal's times and ports, and the unit that passed with the number.
  const auto history = store_->History(103);
  ASSERT_TRUE(history.value);
  EXPECT_EQ(history.value->number.port, "COM3");
  EXPECT_EQ(history.value->number.reservedAt, 1714557900000);
  EXPECT_EQ(history.value->number.verifiedAt, 1714557909000);
  ASSERT_EQ(history.value->units.size(), 1u);
  const store::UnitRecord& unit = history.value->units[0];
  EXPECT_EQ(history.value->number.unitId, unit.id);
  EXPECT_EQ(unit.verdict, Verdict::kOk);
  EXPECT_EQ(unit.fwAfter, "V2.2");
  EXPECT_EQ(unit.endedAt, 1714557960000);
  EXPECT_EQ(unit.startedAt, 1714557960000 - 70000);
  ASSERT_EQ(unit.steps.size(), 3u);
  EXPECT_EQ(unit.steps[1].name, "voice");
  EXPECT_DOUBLE_EQ(unit.steps[1].seconds, 20.5);
  const auto failed = store_->History(101);
  ASSERT_EQ(failed.value->units.size(), 1u);
  EXPECT_EQ(failed.value->units[0].steps.at(0).result, "refused, checksum");

  // The counter moved past the journal: the next number is new, and the store is sound.
  EXPECT_EQ(store_->Allocate("S", "line-1", "COM3", "after-import").value, 104);
  const auto findings = store_->CheckInvariants();
  ASSERT_TRUE(IsOk(findings));
  EXPECT_TRUE(findings.value.empty()) << findings.value.front();
  // The same files again would hand the numbers out twice: refused, nothing changes.
  const auto twice = store_->ImportJournalAndLog(Folder() + "/kr-serials.journal",
                                                 Folder() + "/kr-production.csv", "S", "line-1");
  EXPECT_EQ(twice.status, Status::kRefused);
  EXPECT_NE(twice.message.find("line 1: number 100 is in the store already"), std::string::npos)
      << twice.message;
  EXPECT_EQ(store_->Units({}).value.size(), 4u);
}

struct BadFile {
  const char* journal;
  const char* log;  // after the header unless it starts with "time" or is empty
  const char* says;
};

TEST_P(ImportTest, ALineThatCannotBeReadStopsTheImportAndNamesIt) {
  const std::string good = "issued 100 COM3 2024-05-01T10:00:00Z\n";
  const BadFile table[] = {
      {"issued 100 COM3 2024-05-01T10:00:00Z\nsent 101 COM3 2024-05-01T10:00:00Z\n", "",
       "kr-serials.journal line 2: 'sent' is neither issued nor confirmed"},
      {"issued 10x0 COM3 2024-05-01T10:00:00Z\n", "", "line 1: '10x0' is not a serial number"},
      {"issued 100 COM3 2024-05-01 10:00:00\n", "", "line 1: expected"},
      {"issued 100 COM3 2024-02-30T10:00:00Z\n", "", "line 1: '2024-02-30T10:00:00Z' is not"},
      {"confirmed 100 COM3 2024-05-01T10:00:00Z\n", "", "line 1: number 100 confirmed but never"},
      {"issued 100 COM3 2024-05-01T10:00:00Z\n\nissued 100 COM4 2024-05-01T10:00:00Z\n", "",
       "line 3: number 100 issued again (first on line 1)"},
      {"issued 300 COM3 2024-05-01T10:00:00Z\n", "", "line 1: number 300 lies outside series"},
      {"", "time,port,serial,verdict\n", "kr-production.csv line 1: not the header"},
      {"", "2024-05-01T10:01:00Z,COM3,100,V1.0,V2.2,ok,1.5,,,,,ok,48.0\n",
       "kr-production.csv line 2: 13 fields where the header has 14"},
      {"", "2024-05-01T10:01:00Z,COM3,100,V1.0,V2.2,ok,1.5,,,,,ok,48.0,fine\n",
       "line 2: 'fine' is not a verdict"},
      {"", "2024-05-01T10:01:00Z,COM3,100,V1.0,V2.2,ok,1.5,,,,,ok,,ok\n",
       "line 2: step firmware has no result or duration"},
      {"",
       "2024-05-01T10:01:00Z,COM3,100,V1.0,V2.2,ok,1.5,,,,,ok,48.0,ok\n"
       "2024-05-01T10:01:00Z,COM3,\"101,V1.0,V2.2,ok,1.5,,,,,ok,48.0,ok\n",
       "line 3: a quote is not closed"},
  };
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 100, 199)));
  for (const BadFile& row : table) {
    const std::string journal = Write("kr-serials.journal", *row.journal ? row.journal : good);
    const std::string log = std::string(row.log);
    const std::string csv =
        Write("kr-production.csv", log.rfind("time", 0) == 0 ? log : kHeader + log);
    const auto imported = store_->ImportJournalAndLog(journal, csv, "S", "line-1");
    SCOPED_TRACE(imported.message);
    EXPECT_EQ(imported.status, Status::kRefused);
    EXPECT_NE(imported.message.find(row.says), std::string::npos);
    EXPECT_NE(imported.message.find("nothing was imported"), std::string::npos);
    ExpectNothingImported();
  }
  EXPECT_EQ(store_->ImportJournalAndLog(Folder() + "/missing.journal", "", "S", "line-1").status,
            Status::kRefused);
  EXPECT_EQ(store_->ImportJournalAndLog("", "", "T", "line-1").status, Status::kRefused);
}

KR_STORE_BACKENDS(ImportTest);

}  // namespace
}  // namespace kr::testing
