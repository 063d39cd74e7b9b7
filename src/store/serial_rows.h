// Reading rows of the serials table into records.
#pragma once

#include "store/connection.h"
#include "store/records.h"

namespace kr::store::detail {

// The columns ReadSerial expects, in its order.
inline constexpr char kSerialColumns[] =
    "serial, series, state, void_reason, station, port, request_id, unit_id, reserved_at, "
    "written_at, verified_at, voided_at";

SerialRecord ReadSerial(const Row& row);

// The number's row, locked for the rest of the transaction where the database locks rows.
std::optional<SerialRecord> FindSerialRow(Connection& db, int64_t serial, bool forUpdate);

}  // namespace kr::store::detail
