// Taking the journal and the CSV log of the station before the store into the store, all or
// nothing.
#include <map>
#include <set>

#include "store/import_files.h"
#include "store/transaction.h"

namespace kr::store {
namespace {

using detail::Access;
using detail::Refuse;
using detail::Row;

constexpr char kNotConfirmed[] = "not confirmed in journal";
// Numbers the counter passes over that the journal never issued.
constexpr char kNotIssued[] = "not issued in the imported journal";

}  // namespace

// Both files are read and checked before the store is touched, and an empty path skips its file. A
// file that cannot be read or parsed answers kRefused and writes nothing. Everything after that
// runs in one kSeries transaction, so the checks and the inserts below stand or fall together.
ResultOf<ImportSummary> Store::ImportJournalAndLog(const std::string& journalPath,
                                                   const std::string& logPath,
                                                   const std::string& series,
                                                   const std::string& station) {
  std::vector<detail::JournalNumber> numbers;
  std::vector<detail::LoggedUnit> logged;
  std::string error;
  // The journal is read first; if it fails, the log is not read and `error` holds the journal's
  // message.
  if ((!journalPath.empty() && !detail::ReadJournal(journalPath, numbers, error)) ||
      (!logPath.empty() && !detail::ReadProductionLog(logPath, logged, error))) {
    ResultOf<ImportSummary> refused;
    refused.status = Status::kRefused;
    refused.message = error + "; nothing was imported";
    return refused;
  }
  auto& db = *state_->db;
  const int64_t now = state_->now();
  return detail::Transact(db, Access::kSeries, [&] {
    ImportSummary summary;
    // On PostgreSQL the series row is locked for the rest of the import, so its counter cannot
    // move underneath.
    const std::vector<Row> counter =
        db.Query(std::string("SELECT first_serial, last_serial, next_serial FROM series WHERE "
                             "name = $1") +
                     db.ForUpdate(),
                 {series});
    // Refuse must not return here, since the lines below read `counter[0]`.
    if (counter.empty()) Refuse("the store has no series '" + series + "': open it first");
    const int64_t first = detail::Int(counter[0][0]);
    const int64_t last = detail::Int(counter[0][1]);
    const int64_t next = detail::Int(counter[0][2]);
    std::set<int64_t> journalled;
    // A first pass checks every journal number before anything is inserted: each must lie within
    // the series' range and be absent from serials. `journalled` collects them for the counter
    // step below.
    for (const detail::JournalNumber& number : numbers) {
      const std::string where = journalPath + " line " + std::to_string(number.line) + ": number " +
                                std::to_string(number.serial);
      if (number.serial < first || number.serial > last)
        Refuse(where + " lies outside series '" + series + "' (" + std::to_string(first) + "-" +
               std::to_string(last) + "); nothing was imported");
      if (!db.Query("SELECT serial FROM serials WHERE serial = $1", {number.serial}).empty())
        Refuse(where + " is in the store already; nothing was imported");
      journalled.insert(number.serial);
    }

    // The units first, so a verified number can name the attempt that passed with it.
    std::map<int64_t, int64_t> passedWith;
    // Each logged unit becomes a units row with an empty reason and rework 0, and its steps are
    // stored under the id that RETURNING gives back.
    for (const detail::LoggedUnit& entry : logged) {
      const UnitRecord& unit = entry.unit;
      const int64_t id = detail::Int(
          db.Query("INSERT INTO units (station, port, serial, fw_before, fw_after, verdict, "
                   "reason, rework, started_at, ended_at) VALUES ($1, $2, $3, $4, $5, $6, '', 0, "
                   "$7, $8) RETURNING id",
                   {station, unit.port, unit.serial, unit.fwBefore, unit.fwAfter,
                    VerdictName(unit.verdict), unit.startedAt, unit.endedAt})
              .at(0)[0]);
      ++summary.units;
      for (const StepRecord& step : unit.steps) {
        db.Query(
            "INSERT INTO steps (unit_id, seq, name, result, seconds, message) "
            "VALUES ($1, $2, $3, $4, $5, '')",
            {id, step.seq, step.name, step.result, step.seconds});
        ++summary.steps;
      }
      // Only a passing unit with a serial is remembered. When several passed with the same serial,
      // the last one in the log wins.
      if (unit.serial && unit.verdict == Verdict::kOk) passedWith[*unit.serial] = id;
    }

    for (const detail::JournalNumber& number : numbers) {
      const auto unit = passedWith.find(number.serial);
      // A journal number is linked to a unit only when it was confirmed and some unit passed with
      // it. A confirmed number with no passing unit is still stored as verified, with no unit.
      const std::optional<int64_t> unitId = number.confirmedAt && unit != passedWith.end()
                                                ? std::optional<int64_t>(unit->second)
                                                : std::nullopt;
      db.Query(
          "INSERT INTO serials (serial, series, state, void_reason, station, port, unit_id, "
          "reserved_at, verified_at, voided_at) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10)",
          {number.serial, series, number.confirmedAt ? "verified" : "void",
           number.confirmedAt ? detail::Value() : detail::Value(kNotConfirmed), station,
           number.port, unitId, number.issuedAt, number.confirmedAt,
           number.confirmedAt ? detail::Value() : detail::Value(now)});
      // An unconfirmed number is stored void with kNotConfirmed, voided now.
      ++(number.confirmedAt ? summary.verified : summary.voided);
    }

    // The counter moves past the highest number the journal issued; any number it passes
    // that nobody holds is void, so it is never handed out.
    const int64_t newNext = journalled.empty() ? next : std::max(next, *journalled.rbegin() + 1);
    for (int64_t serial = next; serial < newNext; ++serial) {
      if (journalled.count(serial)) continue;
      db.Query(
          "INSERT INTO serials (serial, series, state, void_reason, station, port, reserved_at, "
          "voided_at) VALUES ($1, $2, 'void', $3, $4, '', $5, $5)",
          {serial, series, kNotIssued, station, now});
      ++summary.voided;
    }
    // Runs even when the counter did not move, writing the same value back.
    db.Query("UPDATE series SET next_serial = $2 WHERE name = $1", {series, newNext});
    return summary;
  });
}

}  // namespace kr::store
