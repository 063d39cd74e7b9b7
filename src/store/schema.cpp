/*
 * Keeps schema version 1 as one SQL text for both databases and fills in the automatic-key column
 * for each backend. BaseSchema is that text run through ForBackend. ForBackend also serves
 * migration text, so a migration may use the same placeholder word. The series table's checks let
 * next_serial reach last_serial + 1, the value that marks a series as used up. The migration list
 * is empty, so KnownVersion answers 1.
 */
#include "store/schema.h"

namespace kr::store::detail {
namespace {

// Version 1. Times are BIGINT milliseconds since the epoch, UTC; flags are INTEGER 0/1. The
// one word that differs between the databases is the automatic key, written @AUTO_ID@.
constexpr char kVersion1[] = R"sql(
CREATE TABLE kr_meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

-- A range of serial numbers; next_serial is the first one not handed out yet.
CREATE TABLE series (
  name TEXT PRIMARY KEY,
  first_serial BIGINT NOT NULL,
  last_serial BIGINT NOT NULL,
  next_serial BIGINT NOT NULL,
  CHECK (first_serial <= last_serial),
  CHECK (next_serial >= first_serial AND next_serial <= last_serial + 1)
);

-- One row per number handed out: reserved -> written -> verified, or void with a reason.
CREATE TABLE serials (
  serial BIGINT PRIMARY KEY,
  series TEXT NOT NULL REFERENCES series (name),
  state TEXT NOT NULL CHECK (state IN ('reserved', 'written', 'verified', 'void')),
  void_reason TEXT,
  station TEXT NOT NULL,
  port TEXT NOT NULL,
  request_id TEXT UNIQUE,
  unit_id BIGINT,
  reserved_at BIGINT NOT NULL,
  written_at BIGINT,
  verified_at BIGINT,
  voided_at BIGINT
);

-- One row per attempt at a unit.
CREATE TABLE units (
  id @AUTO_ID@,
  station TEXT NOT NULL,
  port TEXT NOT NULL,
  serial BIGINT,
  fw_before TEXT NOT NULL DEFAULT '',
  fw_after TEXT NOT NULL DEFAULT '',
  verdict TEXT NOT NULL CHECK (verdict IN ('running', 'ok', 'failed', 'stopped')),
  reason TEXT NOT NULL DEFAULT '',
  rework INTEGER NOT NULL DEFAULT 0 CHECK (rework IN (0, 1)),
  started_at BIGINT NOT NULL,
  ended_at BIGINT
);

CREATE TABLE steps (
  unit_id BIGINT NOT NULL REFERENCES units (id),
  seq INTEGER NOT NULL,
  name TEXT NOT NULL,
  result TEXT NOT NULL,
  seconds DOUBLE PRECISION NOT NULL DEFAULT 0,
  message TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (unit_id, seq)
);

-- Live state: "running", "waiting-for-database", "stopped".
CREATE TABLE stations (
  name TEXT PRIMARY KEY,
  host TEXT NOT NULL DEFAULT '',
  pid BIGINT NOT NULL DEFAULT 0,
  started_at BIGINT NOT NULL,
  heartbeat_at BIGINT NOT NULL,
  state TEXT NOT NULL,
  message TEXT NOT NULL DEFAULT ''
);

-- Live state of each port: "waiting", "running", "done", "failed", "gone".
CREATE TABLE ports (
  station TEXT NOT NULL,
  port TEXT NOT NULL,
  state TEXT NOT NULL,
  step_index INTEGER NOT NULL DEFAULT 0,
  step_count INTEGER NOT NULL DEFAULT 0,
  step_name TEXT NOT NULL DEFAULT '',
  progress DOUBLE PRECISION NOT NULL DEFAULT 0,
  serial BIGINT,
  unit_id BIGINT,
  since BIGINT NOT NULL,
  message TEXT NOT NULL DEFAULT '',
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (station, port)
);

CREATE INDEX units_by_ended_at ON units (ended_at);
CREATE INDEX units_by_serial ON units (serial);
CREATE INDEX units_by_station ON units (station, started_at);
CREATE INDEX steps_by_unit ON steps (unit_id);
CREATE INDEX serials_by_station ON serials (station, state);
)sql";

// Searching resumes just past the inserted text, so a replacement that contains the word itself is
// not scanned again and the loop ends.
void ReplaceAll(std::string& text, const std::string& word, const std::string& with) {
  for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + with.size()))
    text.replace(at, word.size(), with);
}

}  // namespace

std::string ForBackend(const std::string& sql, Backend backend) {
  std::string text = sql;
  // kSqlite gets SQLite's autoincrement key; every other backend gets PostgreSQL's BIGSERIAL key.
  ReplaceAll(
      text, "@AUTO_ID@",
      backend == Backend::kSqlite ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "BIGSERIAL PRIMARY KEY");
  return text;
}

std::string BaseSchema(Backend backend) {
  // Every call builds the text afresh from kVersion1.
  return ForBackend(kVersion1, backend);
}

const std::vector<Migration>& Migrations() {
  // Version N+1's changes go here as {N + 1, "ALTER TABLE ..."}; each runs in the same
  // transaction as the rest of the way forward.
  static const std::vector<Migration> steps;
  // The function-local static is built once, on the first call, and the same empty list is handed
  // out afterwards.
  return steps;
}

// No migrations means the base schema's version 1; otherwise the answer is the last entry's `to`,
// so the list must be in ascending order: entries to 2 and to 3 give 3.
int KnownVersion(const std::vector<Migration>& migrations) {
  return migrations.empty() ? 1 : migrations.back().to;
}

}  // namespace kr::store::detail
