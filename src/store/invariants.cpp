// The rules the store keeps, checked from the tables themselves: the tests check them after
// every fault they cause, and an operator may ask for them.
#include "store/transaction.h"

namespace kr::store {
namespace {

using detail::Access;
using detail::Connection;
using detail::Row;

// Past this many findings of one kind the rest are not named one by one.
constexpr int kFindingsPerRule = 100;

// Adds one sentence per row of `sql`, made by `say`.
template <typename Say>
void Find(Connection& db, const std::string& sql, const std::vector<detail::Value>& params,
          std::vector<std::string>& findings, Say say) {
  // The LIMIT is appended after the caller's ORDER BY, so each rule names at most kFindingsPerRule
  // (100) rows. Every `sql` passed here must therefore end without a LIMIT of its own.
  for (const Row& row : db.Query(sql + " LIMIT " + std::to_string(kFindingsPerRule), params))
    findings.push_back(say(row));
}

// A NULL cell reads "none". For example, an attempt that passed with a NULL serial is reported as
// "holding number none".
std::string T(const std::optional<std::string>& cell) {
  return cell.value_or("none");
}

// For each series, first names the numbers outside [first_serial, next_serial), then the numbers
// inside that range that have no row.
void CheckSeries(Connection& db, std::vector<std::string>& findings) {
  for (const Row& series :
       db.Query("SELECT name, first_serial, next_serial FROM series ORDER BY name", {})) {
    const std::string name = detail::Text(series[0]);
    const int64_t first = detail::Int(series[1]);
    const int64_t next = detail::Int(series[2]);
    Find(db,
         "SELECT serial FROM serials WHERE series = $1 AND (serial < $2 OR serial >= $3) "
         "ORDER BY serial",
         {name, first, next}, findings, [&](const Row& row) {
           return "number " + T(row[0]) + " of series '" + name +
                  "' lies outside the numbers it handed out (" + std::to_string(first) + " to " +
                  std::to_string(next - 1) + ")";
         });
    // Only rows inside the range are counted. When the count equals next - first, the gap scan
    // below is skipped.
    const int64_t held = detail::Int(
        db.Query("SELECT COUNT(*) FROM serials WHERE series = $1 AND serial >= $2 AND serial < $3",
                 {name, first, next})
            .at(0)[0]);
    if (held == next - first) continue;
    // Some number below the counter has no row: name the first ones.
    int64_t expected = first;
    int named = 0;
    // Names each number from `expected` up to, but not including, `upTo`, then moves past `upTo`,
    // which is the row just read. `named` caps the gaps for the whole series. Trace with first
    // 100, next 105 and rows 100, 101, 103: calls for 100 and 101 name nothing, the call for 103
    // names 102, and the final call for 105 names 104.
    auto missing = [&](int64_t upTo) {
      for (; expected < upTo && named < kFindingsPerRule; ++expected, ++named)
        findings.push_back("number " + std::to_string(expected) + " of series '" + name +
                           "' was passed by the counter but has no row");
      expected = upTo + 1;
    };
    for (const Row& row :
         db.Query("SELECT serial FROM serials WHERE series = $1 AND serial >= $2 AND serial < $3 "
                  "ORDER BY serial",
                  {name, first, next}))
      missing(detail::Int(row[0]));
    // Passing `next` names the numbers after the last row, up to next - 1.
    missing(next);
  }
}

}  // namespace

// Runs in one read transaction and returns the findings in a fixed rule order; an empty list means
// every rule held. `settled` adds two more rules: no number is still reserved or written, and no
// attempt is still running.
ResultOf<std::vector<std::string>> Store::CheckInvariants(bool settled) {
  auto& db = *state_->db;
  return detail::Transact(db, Access::kRead, [&] {
    std::vector<std::string> findings;
    // A number counts as new only when rework = 0, so reworked attempts may repeat a serial.
    Find(db,
         "SELECT serial, COUNT(*) FROM units WHERE verdict = 'ok' AND rework = 0 AND serial IS "
         "NOT NULL GROUP BY serial HAVING COUNT(*) > 1 ORDER BY serial",
         {}, findings, [](const Row& row) {
           return "number " + T(row[0]) + " passed on " + T(row[1]) + " units as a new number";
         });
    Find(db,
         "SELECT unit_id, COUNT(*) FROM serials WHERE state = 'verified' AND unit_id IS NOT NULL "
         "GROUP BY unit_id HAVING COUNT(*) > 1 ORDER BY unit_id",
         {}, findings, [](const Row& row) {
           return "unit attempt " + T(row[0]) + " holds " + T(row[1]) + " verified numbers";
         });
    // Attempts still running are left out. An attempt that ended with a NULL serial, or a
    // different one, is reported.
    Find(db,
         "SELECT s.serial, s.unit_id, u.serial FROM serials s JOIN units u ON u.id = s.unit_id "
         "WHERE s.state = 'verified' AND u.verdict <> 'running' AND (u.serial IS NULL OR "
         "u.serial <> s.serial) ORDER BY s.serial",
         {}, findings, [](const Row& row) {
           return "number " + T(row[0]) + " is verified on unit attempt " + T(row[1]) +
                  ", which ended holding number " + T(row[2]);
         });
    Find(db,
         "SELECT u.id, u.serial, s.state FROM units u JOIN serials s ON s.serial = u.serial "
         "WHERE u.verdict = 'ok' AND s.state <> 'verified' ORDER BY u.id",
         {}, findings, [](const Row& row) {
           return "unit attempt " + T(row[0]) + " passed holding number " + T(row[1]) +
                  ", which is " + T(row[2]);
         });
    // The join keeps only serials inside some series' first..last range, so a serial outside every
    // series is not reported here.
    Find(db,
         "SELECT u.id, u.serial, r.name FROM units u JOIN series r ON u.serial >= r.first_serial "
         "AND u.serial <= r.last_serial WHERE u.verdict = 'ok' AND NOT EXISTS (SELECT 1 FROM "
         "serials s WHERE s.serial = u.serial) ORDER BY u.id",
         {}, findings, [](const Row& row) {
           return "unit attempt " + T(row[0]) + " passed holding number " + T(row[1]) +
                  " of series '" + T(row[2]) + "', which the store never handed out";
         });
    CheckSeries(db, findings);
    Find(db,
         "SELECT serial FROM serials WHERE state = 'void' AND (void_reason IS NULL OR "
         "void_reason = '' OR voided_at IS NULL) ORDER BY serial",
         {}, findings,
         [](const Row& row) { return "void number " + T(row[0]) + " has no reason or time"; });
    Find(db,
         "SELECT serial, state FROM serials WHERE (state = 'written' AND written_at IS NULL) OR "
         "(state = 'verified' AND verified_at IS NULL) ORDER BY serial",
         {}, findings, [](const Row& row) {
           return "number " + T(row[0]) + " is " + T(row[1]) + " but has no time for it";
         });
    // Compares two booleans: ended_at is NULL exactly when the verdict is 'running'. An 'ok'
    // attempt with no end fails this rule, as does any attempt that ends before it starts.
    Find(db,
         "SELECT id, verdict FROM units WHERE (ended_at IS NULL) <> (verdict = 'running') OR "
         "ended_at < started_at ORDER BY id",
         {}, findings, [](const Row& row) {
           return "unit attempt " + T(row[0]) + " is torn: verdict " + T(row[1]) +
                  " does not agree with its end";
         });
    // Only meaningful when no station is mid-work, since live work holds reserved numbers and
    // running attempts.
    if (settled) {
      Find(db,
           "SELECT serial, state, station FROM serials WHERE state IN ('reserved', 'written') "
           "ORDER BY serial",
           {}, findings, [](const Row& row) {
             return "number " + T(row[0]) + " is still " + T(row[1]) + " at station " + T(row[2]);
           });
      Find(db, "SELECT id, station FROM units WHERE verdict = 'running' ORDER BY id", {}, findings,
           [](const Row& row) {
             return "unit attempt " + T(row[0]) + " of station " + T(row[1]) + " is still running";
           });
    }
    return findings;
  });
}

}  // namespace kr::store
