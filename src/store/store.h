// The production store: the serial numbers a station hands out and the record of every unit,
// on SQLite (a file, shared by the stations of one PC) or PostgreSQL (shared by several PCs).
// Both hold the same schema (schema.cpp) and answer the same calls.
//
// A number is committed before it is returned, is never handed out twice, and ends verified
// or void with a reason. Every call answers a Result; kUnreachable means the database could
// not be reached and the call may be made again (Allocate with the same request id answers
// the number the lost call took).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/records.h"
#include "store/result.h"

namespace kr::store {

inline constexpr char kDefaultStoreFile[] = "kr-station.db";

namespace detail {
class Connection;
}

struct OpenOptions {
  // Reads only (reports, the dashboard): nothing is created or brought forward.
  bool readOnly = false;
};

// One connection to the database: use a Store from one thread at a time, and open one per
// process or thread that needs its own.
class Store {
 public:
  explicit Store(std::unique_ptr<detail::Connection> connection);
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  // The location with any password replaced by ***.
  const std::string& Location() const;
  // The clock the store stamps its own times with (reserved_at, heartbeat_at, ...).
  void SetClock(std::function<int64_t()> nowMs);

  // --- serial numbers ---
  // Creates the series or checks it against the store. Refused when the range overlaps
  // another series or numbers of another series, when it lies wholly below the series'
  // counter (used up), or when it changes an existing series other than by raising `last`.
  ResultOf<SeriesInfo> OpenSeries(const std::string& name, int64_t first, int64_t last);
  // The next number of the series, committed as reserved before it is returned. The same
  // `requestId` again answers the same number. kExhausted when the range is used up.
  ResultOf<int64_t> Allocate(const std::string& series, const std::string& station,
                             const std::string& port, const std::string& requestId);
  // reserved -> written.
  Result MarkWritten(int64_t serial);
  // reserved or written -> verified (final); `unitId` is the attempt that holds it.
  Result MarkVerified(int64_t serial, std::optional<int64_t> unitId);
  // reserved or written -> verified, read on its unit after the station lost track of it (it
  // was killed, or its worker died): the number goes to the last attempt of its station and
  // port begun before it was handed out, when that attempt ended holding no number.
  Result MarkFoundOnUnit(int64_t serial);
  // reserved or written -> void (final); a void number is never handed out again.
  Result Void(int64_t serial, const std::string& reason);
  // The station's numbers still reserved or written, lowest first.
  ResultOf<std::vector<SerialRecord>> Unsettled(const std::string& station);
  ResultOf<std::optional<SerialRecord>> FindSerial(int64_t serial);
  // `serial` when it is verified in `series` (a unit brought back for rework keeps it).
  ResultOf<std::optional<SerialRecord>> FindVerified(const std::string& series, int64_t serial);
  // The verified number the unit attempt `unitId` holds.
  ResultOf<std::optional<SerialRecord>> VerifiedSerialOfUnit(int64_t unitId);
  ResultOf<std::vector<SeriesInfo>> Series();

  // --- units ---
  // A new attempt, running; the same station, port, start and FW again answer the same one.
  ResultOf<int64_t> BeginUnit(const std::string& station, const std::string& port,
                              const std::string& fwBefore, int64_t startedAt);
  Result AddStep(int64_t unitId, const std::string& name, const std::string& result, double seconds,
                 const std::string& message);
  Result EndUnit(int64_t unitId, const UnitEnd& end);
  // Closes the station's attempts still running (the station was killed) as failed,
  // "station ended"; answers how many.
  ResultOf<int64_t> CloseAbandonedUnits(const std::string& station, int64_t endedAt);

  // --- live state, for the dashboard ---
  // The station (re)starts: state "running", started and heartbeat now.
  Result StationStarted(const std::string& name, const std::string& host, int64_t pid);
  // State and message, heartbeat now.
  Result Heartbeat(const std::string& name, const std::string& state, const std::string& message);
  Result SetPortState(const PortState& port);
  ResultOf<std::vector<StationState>> Stations();
  // Every port of `station`, or of every station when it is empty.
  ResultOf<std::vector<PortState>> Ports(const std::string& station);

  // --- reports ---
  // Units matching `query`, newest first.
  ResultOf<std::vector<UnitRecord>> Units(const UnitQuery& query);
  ResultOf<std::optional<SerialHistory>> History(int64_t serial);
  ResultOf<YieldReport> FirstPassYield(const UnitQuery& query);

  // --- the files of the journal-and-CSV station ---
  // Takes a serial-number journal and a production-log CSV into the store in one
  // transaction: issued and confirmed -> verified, issued only -> void "not confirmed in
  // journal", each CSV row -> a unit with its steps, recorded for `station`. A line that
  // cannot be read stops the import, naming file and line, and nothing is imported.
  ResultOf<ImportSummary> ImportJournalAndLog(const std::string& journalPath,
                                              const std::string& logPath, const std::string& series,
                                              const std::string& station);

  // Every broken rule found, each as one sentence; empty when the store is sound. With
  // `settled` (no station running) a number still reserved or written is a fault too.
  ResultOf<std::vector<std::string>> CheckInvariants(bool settled = false);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Opens (and creates, or brings forward, unless read-only) the store at `location`: a
// "postgresql://" or "postgres://" URL, anything else a SQLite file path.
ResultOf<std::unique_ptr<Store>> OpenStore(const std::string& location,
                                           const OpenOptions& options = {});

// `location` with the password of a database URL replaced by ***.
std::string RedactLocation(const std::string& location);

}  // namespace kr::store
