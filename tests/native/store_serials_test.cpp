// Handing out serial numbers: order, exhaustion, retries with the same request id, the way
// each number goes to verified or void, and the series a station may open.
#include <gtest/gtest.h>

#include "store_fixture.h"

namespace kr::testing {
namespace {

using store::SerialState;
using store::Status;

class SerialsTest : public StoreTest {
 protected:
  // A number of series "S", in state `state`, reserved by `station`.
  int64_t NumberIn(SerialState state, const std::string& station = "st1") {
    const auto serial =
        store_->Allocate("S", station, "COM3", "request-" + std::to_string(++requests_));
    EXPECT_TRUE(IsOk(serial));
    if (state == SerialState::kWritten || state == SerialState::kVerified) {
      EXPECT_TRUE(IsOk(store_->MarkWritten(serial.value)));
    }
    if (state == SerialState::kVerified) {
      // An attempt of its own: the same start again would be the same attempt.
      const auto unit = store_->BeginUnit(station, "COM3", "V1.0", 1000 + requests_);
      EXPECT_TRUE(IsOk(store_->MarkVerified(serial.value, unit.value)));
    }
    if (state == SerialState::kVoid) {
      EXPECT_TRUE(IsOk(store_->Void(serial.value, "unit gone")));
    }
    return serial.value;
  }

  SerialState StateOf(int64_t serial) {
    const auto found = store_->FindSerial(serial);
    EXPECT_TRUE(IsOk(found));
    EXPECT_TRUE(found.value.has_value());
    return found.value ? found.value->state : SerialState::kReserved;
  }

  int requests_ = 0;
};

TEST_P(SerialsTest, HandsOutInOrderUntilTheRangeIsUsedUp) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 100, 102)));
  for (int64_t expected : {100, 101, 102}) {
    const auto serial = store_->Allocate("S", "st1", "COM3", "r" + std::to_string(expected));
    ASSERT_TRUE(IsOk(serial));
    EXPECT_EQ(serial.value, expected);
  }
  const auto exhausted = store_->Allocate("S", "st1", "COM3", "r-more");
  EXPECT_EQ(exhausted.status, Status::kExhausted) << exhausted.message;
  EXPECT_NE(exhausted.message.find("used up"), std::string::npos) << exhausted.message;
  // Each number handed out was committed as reserved, with its station, port and request.
  const auto first = store_->FindSerial(100);
  ASSERT_TRUE(IsOk(first));
  ASSERT_TRUE(first.value);
  EXPECT_EQ(first.value->state, SerialState::kReserved);
  EXPECT_EQ(first.value->station, "st1");
  EXPECT_EQ(first.value->port, "COM3");
  EXPECT_EQ(first.value->requestId, "r100");
  const auto series = store_->Series();
  ASSERT_TRUE(IsOk(series));
  ASSERT_EQ(series.value.size(), 1u);
  EXPECT_EQ(series.value[0].next, 103);
  const auto findings = store_->CheckInvariants();
  ASSERT_TRUE(IsOk(findings));
  EXPECT_TRUE(findings.value.empty());
}

TEST_P(SerialsTest, TheSameRequestAgainAnswersTheSameNumber) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 100, 199)));
  ASSERT_TRUE(IsOk(store_->OpenSeries("T", 500, 599)));
  const auto first = store_->Allocate("S", "st1", "COM3", "lost-answer");
  const auto again = store_->Allocate("S", "st1", "COM3", "lost-answer");
  // Also through a second connection, as a station that reconnected would ask.
  auto other = OpenOrFail(location_);
  ASSERT_TRUE(other);
  const auto elsewhere = other->Allocate("S", "st1", "COM3", "lost-answer");
  const auto next = store_->Allocate("S", "st1", "COM3", "another");
  ASSERT_TRUE(IsOk(first));
  ASSERT_TRUE(IsOk(again));
  ASSERT_TRUE(IsOk(elsewhere));
  EXPECT_EQ(again.value, first.value);
  EXPECT_EQ(elsewhere.value, first.value);
  EXPECT_EQ(next.value, first.value + 1);
  // A request id names one number: it cannot take one of another series as well.
  EXPECT_EQ(store_->Allocate("T", "st1", "COM3", "lost-answer").status, Status::kRefused);
  EXPECT_EQ(store_->Allocate("S", "st1", "COM3", "").status, Status::kRefused);
  EXPECT_EQ(store_->Allocate("nope", "st1", "COM3", "x").status, Status::kRefused);
}

// What each state change does from each state.
enum class Change { kWritten, kVerified, kVoid };

struct Transition {
  SerialState from;
  Change change;
  Status answer;
  SerialState to;
};

TEST_P(SerialsTest, StateChangesFollowTheRules) {
  const Transition table[] = {
      {SerialState::kReserved, Change::kWritten, Status::kOk, SerialState::kWritten},
      {SerialState::kReserved, Change::kVerified, Status::kOk, SerialState::kVerified},
      {SerialState::kReserved, Change::kVoid, Status::kOk, SerialState::kVoid},
      {SerialState::kWritten, Change::kWritten, Status::kOk, SerialState::kWritten},
      {SerialState::kWritten, Change::kVerified, Status::kOk, SerialState::kVerified},
      {SerialState::kWritten, Change::kVoid, Status::kOk, SerialState::kVoid},
      // verified and void are final
      {SerialState::kVerified, Change::kWritten, Status::kRefused, SerialState::kVerified},
      {SerialState::kVerified, Change::kVoid, Status::kRefused, SerialState::kVerified},
      {SerialState::kVoid, Change::kWritten, Status::kRefused, SerialState::kVoid},
      {SerialState::kVoid, Change::kVerified, Status::kRefused, SerialState::kVoid},
      {SerialState::kVoid, Change::kVoid, Status::kOk, SerialState::kVoid},
  };
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 1, 1000)));
  for (const Transition& row : table) {
    const int64_t serial = NumberIn(row.from);
    const store::Result answer = row.change == Change::kWritten ? store_->MarkWritten(serial)
                                 : row.change == Change::kVerified
                                     ? store_->MarkVerified(serial, std::nullopt)
                                     : store_->Void(serial, "test");
    SCOPED_TRACE(std::string(store::SerialStateName(row.from)) + " change " +
                 std::to_string(int(row.change)) + ": " + answer.message);
    EXPECT_EQ(answer.status, row.answer);
    if (answer.status == Status::kRefused) {
      EXPECT_FALSE(answer.message.empty());
    }
    EXPECT_EQ(StateOf(serial), row.to);
  }
  // A void number keeps its first reason, and is never handed out again.
  const int64_t gone = NumberIn(SerialState::kVoid);
  EXPECT_TRUE(IsOk(store_->Void(gone, "another reason")));
  EXPECT_EQ(store_->FindSerial(gone).value->voidReason, "unit gone");
  EXPECT_GT(NumberIn(SerialState::kReserved), gone);
  EXPECT_EQ(store_->Void(NumberIn(SerialState::kReserved), "").status, Status::kRefused);
  EXPECT_EQ(store_->MarkWritten(999999).status, Status::kRefused);
  const auto findings = store_->CheckInvariants();
  ASSERT_TRUE(IsOk(findings));
  EXPECT_TRUE(findings.value.empty()) << findings.value.front();
}

TEST_P(SerialsTest, OneUnitHoldsOneVerifiedNumberAndEachNumberOneUnit) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 1, 100)));
  const int64_t held = NumberIn(SerialState::kWritten);
  const int64_t second = NumberIn(SerialState::kWritten);
  const auto unit = store_->BeginUnit("st1", "COM3", "V1.0", 1000);
  const auto otherUnit = store_->BeginUnit("st1", "COM4", "V1.0", 1000);
  ASSERT_TRUE(IsOk(store_->MarkVerified(held, unit.value)));
  EXPECT_TRUE(IsOk(store_->MarkVerified(held, unit.value)));  // asked again: the same answer
  EXPECT_EQ(store_->MarkVerified(held, otherUnit.value).status, Status::kRefused);
  EXPECT_EQ(store_->MarkVerified(second, unit.value).status, Status::kRefused);
  EXPECT_EQ(store_->MarkVerified(second, 424242).status, Status::kRefused);

  const auto ofUnit = store_->VerifiedSerialOfUnit(unit.value);
  ASSERT_TRUE(IsOk(ofUnit));
  ASSERT_TRUE(ofUnit.value);
  EXPECT_EQ(ofUnit.value->serial, held);
  EXPECT_FALSE(store_->VerifiedSerialOfUnit(otherUnit.value).value);
  // A unit brought back keeps its number when that number is verified in the series.
  EXPECT_TRUE(store_->FindVerified("S", held).value);
  EXPECT_FALSE(store_->FindVerified("S", second).value);
  EXPECT_FALSE(store_->FindVerified("other", held).value);
}

TEST_P(SerialsTest, UnsettledNamesTheStationsNumbersStillOpen) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 1, 100)));
  const int64_t reserved = NumberIn(SerialState::kReserved, "st1");
  const int64_t written = NumberIn(SerialState::kWritten, "st1");
  NumberIn(SerialState::kVerified, "st1");
  NumberIn(SerialState::kVoid, "st1");
  NumberIn(SerialState::kReserved, "st2");
  const auto open = store_->Unsettled("st1");
  ASSERT_TRUE(IsOk(open));
  ASSERT_EQ(open.value.size(), 2u);
  EXPECT_EQ(open.value[0].serial, reserved);
  EXPECT_EQ(open.value[0].state, SerialState::kReserved);
  EXPECT_EQ(open.value[1].serial, written);
  EXPECT_EQ(open.value[1].state, SerialState::kWritten);
  EXPECT_EQ(store_->Unsettled("st2").value.size(), 1u);
  EXPECT_TRUE(store_->Unsettled("st3").value.empty());
  // Settling them empties the list; an unsettled store is a fault once no station runs.
  EXPECT_FALSE(store_->CheckInvariants(true).value.empty());
  EXPECT_TRUE(IsOk(store_->Void(reserved, "not written")));
  EXPECT_TRUE(IsOk(store_->MarkVerified(written, std::nullopt)));
  EXPECT_TRUE(store_->Unsettled("st1").value.empty());
}

TEST_P(SerialsTest, ANumberFoundOnItsUnitGoesToTheAttemptItWasHandedOutFor) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 1, 100)));
  // The station was killed in the middle of this attempt, which was closed without a number.
  const auto older = store_->BeginUnit("st1", "COM3", "V1.0", 500);
  const auto cut = store_->BeginUnit("st1", "COM3", "V1.0", 1000);
  const auto otherPort = store_->BeginUnit("st1", "COM4", "V1.0", 1000);
  ASSERT_TRUE(IsOk(store_->CloseAbandonedUnits("st1", 2000)));
  const int64_t found = NumberIn(SerialState::kWritten);
  ASSERT_TRUE(IsOk(store_->MarkFoundOnUnit(found)));
  EXPECT_TRUE(IsOk(store_->MarkFoundOnUnit(found)));  // asked again: the same answer
  const auto ofUnit = store_->VerifiedSerialOfUnit(cut.value);
  ASSERT_TRUE(IsOk(ofUnit));
  ASSERT_TRUE(ofUnit.value);
  EXPECT_EQ(ofUnit.value->serial, found);
  EXPECT_FALSE(store_->VerifiedSerialOfUnit(older.value).value);
  EXPECT_FALSE(store_->VerifiedSerialOfUnit(otherPort.value).value);
  // The attempt holds one number: a second one found is verified on no attempt.
  const int64_t second = NumberIn(SerialState::kReserved);
  ASSERT_TRUE(IsOk(store_->MarkFoundOnUnit(second)));
  EXPECT_EQ(StateOf(second), SerialState::kVerified);
  EXPECT_FALSE(store_->FindSerial(second).value->unitId);
  EXPECT_EQ(store_->MarkFoundOnUnit(NumberIn(SerialState::kVoid)).status, Status::kRefused);
  const auto findings = store_->CheckInvariants(true);
  ASSERT_TRUE(IsOk(findings));
  EXPECT_TRUE(findings.value.empty()) << findings.value.front();
}

struct SeriesCase {
  const char* name;
  int64_t first;
  int64_t last;
  Status answer;
  const char* says;  // part of the message
};

TEST_P(SerialsTest, OpeningASeriesChecksItsRange) {
  // Series "A" holds 100-119 and has handed out 100-104; each case starts from there.
  const SeriesCase table[] = {
      {"A", 100, 119, Status::kOk, ""},
      {"A", 100, 150, Status::kOk, ""},
      {"B", 120, 130, Status::kOk, ""},
      {"B", 110, 130, Status::kRefused, "overlaps series 'A"},
      {"B", 50, 100, Status::kRefused, "overlaps series 'A"},
      {"A", 100, 104, Status::kRefused, "used up"},
      {"A", 90, 103, Status::kRefused, "used up"},
      {"A", 101, 119, Status::kRefused, "extended upward"},
      {"A", 100, 110, Status::kRefused, "extended upward"},
      {"B", 130, 120, Status::kRefused, "holds no serial number"},
  };
  int64_t base = 0;
  for (const SeriesCase& row : table) {
    base += 1000;
    const std::string suffix = std::to_string(base);
    ASSERT_TRUE(IsOk(store_->OpenSeries("A" + suffix, base + 100, base + 119)));
    for (int i = 0; i < 5; ++i)
      ASSERT_TRUE(IsOk(store_->Allocate("A" + suffix, "st1", "COM3", suffix + std::to_string(i))));
    const auto opened = store_->OpenSeries(row.name + suffix, base + row.first, base + row.last);
    SCOPED_TRACE(std::string(row.name) + " " + std::to_string(row.first) + "-" +
                 std::to_string(row.last) + ": " + opened.message);
    EXPECT_EQ(opened.status, row.answer);
    EXPECT_NE(opened.message.find(row.says), std::string::npos);
    if (opened.ok()) {
      EXPECT_EQ(opened.value.first, base + row.first);
      EXPECT_EQ(opened.value.last, base + row.last);
    }
  }
  // The extension took: "A2000" hands out up to 2150 now.
  const auto series = store_->Series();
  ASSERT_TRUE(IsOk(series));
  bool extended = false;
  for (const auto& info : series.value)
    if (info.name == "A2000") extended = info.last == 2150 && info.next == 2105;
  EXPECT_TRUE(extended);
}

TEST_P(SerialsTest, ARangeHoldingAnotherSeriesNumbersIsRefused) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("A", 100, 199)));
  // A number of A outside its range, as an old import might have left it.
  Plant(location_,
        "INSERT INTO serials (serial, series, state, void_reason, station, port, reserved_at, "
        "voided_at) VALUES (500, 'A', 'void', 'old', 'st1', 'COM3', 1, 1)");
  const auto opened = store_->OpenSeries("B", 450, 550);
  EXPECT_EQ(opened.status, Status::kRefused);
  EXPECT_NE(opened.message.find("number 500 of series 'A'"), std::string::npos) << opened.message;
  EXPECT_TRUE(IsOk(store_->OpenSeries("B", 501, 550)));
}

KR_STORE_BACKENDS(SerialsTest);

}  // namespace
}  // namespace kr::testing
