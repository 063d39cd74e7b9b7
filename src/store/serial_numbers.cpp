// The serial numbers: series, handing numbers out, and their way to verified or void.
#include "store/serial_rows.h"
#include "store/transaction.h"

namespace kr::store {
namespace {

using detail::Access;
using detail::Done;
using detail::Refuse;
using detail::Row;

// Writes a range as first-last for messages, for example 100-199.
std::string Range(int64_t first, int64_t last) {
  return std::to_string(first) + "-" + std::to_string(last);
}

std::string Number(int64_t serial) {
  return "number " + std::to_string(serial);
}

// Expects the columns name, first_serial, last_serial and next_serial in this order, as every
// series query here selects them.
SeriesInfo ReadSeries(const Row& row) {
  return {detail::Text(row[0]), detail::Int(row[1]), detail::Int(row[2]), detail::Int(row[3])};
}

// Refuses numbers `first` to `last` for series `name` when another series has any of them.
void CheckNoOverlap(detail::Connection& db, const std::string& name, int64_t first, int64_t last) {
  // Two ranges overlap when each starts no later than the other ends, hence $3 against
  // first_serial and $2 against last_serial: series 100-199 and a new 150-300 meet, since 100 <=
  // 300 and 199 >= 150. The lowest overlapping series is the one named.
  const std::vector<Row> other = db.Query(
      "SELECT name, first_serial, last_serial, next_serial FROM series "
      "WHERE name <> $1 AND first_serial <= $3 AND last_serial >= $2 ORDER BY first_serial",
      {name, first, last});
  if (!other.empty()) {
    const SeriesInfo series = ReadSeries(other[0]);
    Refuse("the range " + Range(first, last) + " overlaps series '" + series.name + "' (" +
           Range(series.first, series.last) + ")");
  }
  // A number of another series already lying in the range is refused as well, whatever that
  // series' range says now; the lowest such number is the one named.
  const std::vector<Row> held = db.Query(
      "SELECT serial, series FROM serials WHERE series <> $1 AND serial >= $2 AND serial <= $3 "
      "ORDER BY serial LIMIT 1",
      {name, first, last});
  if (!held.empty())
    Refuse("the store already holds " + Number(detail::Int(held[0][0])) + " of series '" +
           detail::Text(held[0][1]) + "' inside the range " + Range(first, last));
}

// These words are for messages; they differ from SerialStateName only for a verified number.
const char* StateWords(SerialState state) {
  switch (state) {
    case SerialState::kReserved:
      return "reserved";
    case SerialState::kWritten:
      return "written";
    case SerialState::kVerified:
      return "already verified";
    case SerialState::kVoid:
      return "void";
  }
  return "?";
}

// A serial with no row is refused, so every mark below works only on numbers this store handed
// out.
SerialRecord LockedNumber(detail::Connection& db, int64_t serial) {
  std::optional<SerialRecord> record = detail::FindSerialRow(db, serial, true);
  if (!record) Refuse(Number(serial) + " was never handed out by this store");
  return *record;
}

// A void number is never used: it cannot be verified.
void RefuseIfVoid(const SerialRecord& number) {
  if (number.state == SerialState::kVoid)
    Refuse(Number(number.serial) + " is void (" + number.voidReason +
           "); a void number is never used: it cannot be verified");
}

// `serial` verified, held by attempt `unitId` when there is one. The attempt's row names it
// from now on, also when the attempt never gets to its end (the station killed before it):
// the number and the row agree in every state.
void Verify(detail::Connection& db, int64_t serial, std::optional<int64_t> unitId, int64_t now) {
  // The unit row takes the number only while its serial is empty, so an attempt that already
  // carries a number keeps it; the number's row takes unitId either way.
  if (unitId)
    db.Query("UPDATE units SET serial = $2 WHERE id = $1 AND serial IS NULL", {*unitId, serial});
  db.Query(
      "UPDATE serials SET state = 'verified', verified_at = $2, unit_id = $3 WHERE serial = $1",
      {serial, now, unitId});
}

}  // namespace

ResultOf<SeriesInfo> Store::OpenSeries(const std::string& name, int64_t first, int64_t last) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kSeries, [&] {
    // These checks refuse before any row is read or changed; first == last makes a one-number
    // series.
    if (name.empty()) Refuse("a series needs a name");
    if (first < 0 || first > last)
      Refuse("the range " + Range(first, last) + " holds no serial number");
    const std::vector<Row> rows =
        db.Query(std::string("SELECT name, first_serial, last_serial, next_serial FROM series "
                             "WHERE name = $1") +
                     db.ForUpdate(),
                 {name});
    // A new series starts handing out at its first number, so $2 fills both first_serial and
    // next_serial.
    if (rows.empty()) {
      CheckNoOverlap(db, name, first, last);
      db.Query(
          "INSERT INTO series (name, first_serial, last_serial, next_serial) "
          "VALUES ($1, $2, $3, $2)",
          {name, first, last});
      return SeriesInfo{name, first, last, first};
    }
    SeriesInfo series = ReadSeries(rows[0]);
    // Numbers below next are already handed out, so the range must still cover them: with 100-199
    // and next at 150, a last of 140 is refused.
    if (last < series.next)
      Refuse("the range " + Range(first, last) + " of series '" + name +
             "' is used up: its numbers up to " + std::to_string(series.next - 1) +
             " were handed out already");
    // Only an upward extension passes: from 100-199, the range 100-299 extends it, 100-199 returns
    // the series unchanged, and 50-299 or 100-150 is refused.
    if (first != series.first || last < series.last)
      Refuse("series '" + name + "' holds " + Range(series.first, series.last) +
             "; it may only be extended upward (the same first number, a larger last one), not "
             "changed to " +
             Range(first, last));
    // Only the added part, series.last + 1 to last, is checked against other series: 200-299 in
    // the example above.
    if (last > series.last) {
      CheckNoOverlap(db, name, series.last + 1, last);
      db.Query("UPDATE series SET last_serial = $2 WHERE name = $1", {name, last});
      series.last = last;
    }
    return series;
  });
}

ResultOf<int64_t> Store::Allocate(const std::string& series, const std::string& station,
                                  const std::string& port, const std::string& requestId) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&]() -> int64_t {
    if (requestId.empty()) Refuse("a number is handed out only for a request id");
    // A request id takes at most one number: a repeat in the same series gets the number it took
    // before, and a repeat in another series is refused.
    const std::vector<Row> earlier =
        db.Query("SELECT serial, series FROM serials WHERE request_id = $1", {requestId});
    if (!earlier.empty()) {
      // The same request again: its answer was lost, the number it took is the answer.
      if (detail::Text(earlier[0][1]) != series)
        Refuse("request " + requestId + " already took " + Number(detail::Int(earlier[0][0])) +
               " of series '" + detail::Text(earlier[0][1]) + "'");
      return detail::Int(earlier[0][0]);
    }
    // The counter moves in the statement that locks it, so the lock is held for one more
    // statement and the commit only. A lost call of the same request that commits meanwhile
    // makes the number's row clash on its request id: the transaction runs again and
    // answers that call's number above.
    const std::vector<Row> counter = db.Query(
        "UPDATE series SET next_serial = next_serial + 1 WHERE name = $1 AND "
        "next_serial <= last_serial RETURNING next_serial - 1",
        {series});
    // RETURNING next_serial - 1 gives the counter's value from before the step: with next at 150
    // the answer is 150 and next becomes 151. No row comes back when next already stands at
    // last_serial + 1 or when the series does not exist; the lookup below tells the two apart,
    // refusing an unknown series and answering kExhausted for a used-up one.
    if (counter.empty()) {
      const std::vector<Row> known =
          db.Query("SELECT last_serial FROM series WHERE name = $1", {series});
      if (known.empty()) Refuse("the store has no series '" + series + "': open it first");
      throw detail::StoreError(Status::kExhausted, "series '" + series + "' is used up: " +
                                                       Number(detail::Int(known[0][0])) +
                                                       " was its last");
    }
    const int64_t serial = detail::Int(counter[0][0]);
    // ON CONFLICT leaves the insert undone and RETURNING empty when another row already holds this
    // request id.
    if (db.Query("INSERT INTO serials (serial, series, state, station, port, request_id, "
                 "reserved_at) VALUES ($1, $2, 'reserved', $3, $4, $5, $6) "
                 "ON CONFLICT (request_id) DO NOTHING RETURNING serial",
                 {serial, series, station, port, requestId, now})
            .empty())
      throw detail::StoreError(Status::kFailed, "request " + requestId + " met itself", true);
    return serial;
  });
}

Result Store::MarkWritten(int64_t serial) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&] {
    const SerialRecord number = LockedNumber(db, serial);
    // Marking written twice is answered ok; only a reserved number moves to written, and a
    // verified or void one is refused.
    if (number.state == SerialState::kWritten) return Done{};
    if (number.state != SerialState::kReserved)
      Refuse(Number(serial) + " is " + StateWords(number.state) + "; it cannot be marked written");
    db.Query("UPDATE serials SET state = 'written', written_at = $2 WHERE serial = $1",
             {serial, now});
    return Done{};
  });
}

Result Store::MarkVerified(int64_t serial, std::optional<int64_t> unitId) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&] {
    const SerialRecord number = LockedNumber(db, serial);
    // A second verify is ok when it names no attempt or the same one. The optionals are compared,
    // so a number verified without an attempt and a call naming attempt 5 differ, and that call is
    // refused.
    if (number.state == SerialState::kVerified) {
      if (!unitId || number.unitId == unitId) return Done{};
      Refuse(Number(serial) + " is already verified on unit attempt " +
             (number.unitId ? std::to_string(*number.unitId) : std::string("(none)")));
    }
    RefuseIfVoid(number);
    // The attempt must exist and must hold no other verified number, so one attempt never verifies
    // two numbers through this call.
    if (unitId) {
      if (db.Query("SELECT id FROM units WHERE id = $1", {*unitId}).empty())
        Refuse("there is no unit attempt " + std::to_string(*unitId));
      const std::vector<Row> other = db.Query(
          "SELECT serial FROM serials WHERE unit_id = $1 AND state = 'verified'", {*unitId});
      if (!other.empty())
        Refuse("unit attempt " + std::to_string(*unitId) + " already holds verified " +
               Number(detail::Int(other[0][0])));
    }
    Verify(db, serial, unitId, now);
    return Done{};
  });
}

// Verifies a number without a caller-given attempt. It ties the number to the latest attempt at
// the number's station and port that started no later than its reservation, if that attempt has
// ended, carries no serial and is named by no number. Reserved at 1000 with attempts at 900 and
// 950, only 950 is considered; if 950 fails a test, the number is verified with no attempt rather
// than tied to 900.
Result Store::MarkFoundOnUnit(int64_t serial) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&] {
    const SerialRecord number = LockedNumber(db, serial);
    // A verified number is left as it is, whichever attempt holds it.
    if (number.state == SerialState::kVerified) return Done{};
    RefuseIfVoid(number);
    std::optional<int64_t> unitId;
    const std::vector<Row> attempt = db.Query(
        "SELECT u.id FROM units u WHERE u.id = (SELECT l.id FROM units l WHERE l.station = $1 "
        "AND l.port = $2 AND l.started_at <= $3 ORDER BY l.started_at DESC, l.id DESC LIMIT 1) "
        "AND u.verdict <> 'running' AND u.serial IS NULL AND NOT EXISTS (SELECT 1 FROM serials "
        "s WHERE s.unit_id = u.id)",
        {number.station, number.port, number.reservedAt});
    if (!attempt.empty()) unitId = detail::Int(attempt[0][0]);
    Verify(db, serial, unitId, now);
    return Done{};
  });
}

Result Store::Void(int64_t serial, const std::string& reason) {
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kWrite, [&] {
    // The reason is checked before the lookup; a void number stays void with its first reason and
    // time, and only a reserved or written one becomes void.
    if (reason.empty()) Refuse("a number is made void only with a reason");
    const SerialRecord number = LockedNumber(db, serial);
    if (number.state == SerialState::kVoid) return Done{};
    if (number.state == SerialState::kVerified)
      Refuse(Number(serial) + " is verified on a unit; it cannot be made void");
    db.Query(
        "UPDATE serials SET state = 'void', void_reason = $2, voided_at = $3 WHERE serial = $1",
        {serial, reason, now});
    return Done{};
  });
}

// Lists the station's numbers that are still reserved or written, that is, neither verified nor
// void yet, lowest first.
ResultOf<std::vector<SerialRecord>> Store::Unsettled(const std::string& station) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&] {
    std::vector<SerialRecord> numbers;
    for (const Row& row : db.Query(std::string("SELECT ") + detail::kSerialColumns +
                                       " FROM serials WHERE station = $1 AND state IN "
                                       "('reserved', 'written') ORDER BY serial",
                                   {station}))
      numbers.push_back(detail::ReadSerial(row));
    return numbers;
  });
}

ResultOf<std::optional<SerialRecord>> Store::FindSerial(int64_t serial) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead,
                          [&] { return detail::FindSerialRow(db, serial, false); });
}

ResultOf<std::optional<SerialRecord>> Store::FindVerified(const std::string& series,
                                                          int64_t serial) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&]() -> std::optional<SerialRecord> {
    std::optional<SerialRecord> number = detail::FindSerialRow(db, serial, false);
    // A number of another series, or one not yet verified, answers none, the same as a number
    // never handed out.
    if (!number || number->series != series || number->state != SerialState::kVerified)
      return std::nullopt;
    return number;
  });
}

ResultOf<std::optional<SerialRecord>> Store::VerifiedSerialOfUnit(int64_t unitId) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&]() -> std::optional<SerialRecord> {
    const std::vector<Row> rows = db.Query(std::string("SELECT ") + detail::kSerialColumns +
                                               " FROM serials WHERE unit_id = $1 AND state = "
                                               "'verified' ORDER BY serial",
                                           {unitId});
    // With more than one verified number naming the attempt, the lowest serial is answered.
    if (rows.empty()) return std::nullopt;
    return detail::ReadSerial(rows[0]);
  });
}

// Lists every series by name, with next showing how far each one has handed out.
ResultOf<std::vector<SeriesInfo>> Store::Series() {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&] {
    std::vector<SeriesInfo> all;
    for (const Row& row : db.Query(
             "SELECT name, first_serial, last_serial, next_serial FROM series ORDER BY name", {}))
      all.push_back(ReadSeries(row));
    return all;
  });
}

}  // namespace kr::store
