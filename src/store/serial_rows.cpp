/*
 * ReadSerial turns one row selected with kSerialColumns into a SerialRecord by column position, so
 * that select list and the indices below must change together. FindSerialRow fetches one number's
 * row, adding the backend's row-lock clause when asked, and answers none when the number has no
 * row.
 */
#include "store/serial_rows.h"

#include <stdexcept>

#include "store/transaction.h"

namespace kr::store::detail {

SerialRecord ReadSerial(const Row& row) {
  SerialRecord record;
  record.serial = Int(row[0]);
  record.series = Text(row[1]);
  const std::optional<SerialState> state = ParseSerialState(Text(row[2]));
  // An unknown state text throws std::runtime_error, not StoreError; inside Transact that is
  // answered as kFailed.
  if (!state) throw std::runtime_error("number " + Text(row[0]) + " has no known state");
  record.state = *state;
  record.voidReason = Text(row[3]);
  record.station = Text(row[4]);
  record.port = Text(row[5]);
  record.requestId = Text(row[6]);
  record.unitId = OptionalInt(row[7]);
  record.reservedAt = Int(row[8]);
  record.writtenAt = OptionalInt(row[9]);
  record.verifiedAt = OptionalInt(row[10]);
  record.voidedAt = OptionalInt(row[11]);
  return record;
}

std::optional<SerialRecord> FindSerialRow(Connection& db, int64_t serial, bool forUpdate) {
  const std::vector<Row> rows =
      db.Query(std::string("SELECT ") + kSerialColumns + " FROM serials WHERE serial = $1" +
                   (forUpdate ? db.ForUpdate() : ""),
               {serial});
  if (rows.empty()) return std::nullopt;
  // Only the first row is read.
  return ReadSerial(rows[0]);
}

}  // namespace kr::store::detail
