// Opening a store: the right backend for the location, then the schema checked, created or
// brought forward. A database that is not a store, or a store newer than this program, is
// refused and left exactly as it was.
#include "store/open_store.h"

#include <algorithm>
#include <chrono>

#include "store/transaction.h"

namespace kr::store {
namespace detail {
namespace {

// The kr_meta key whose value is the schema version, kept as text.
constexpr char kVersionKey[] = "schema_version";

bool HasTable(const std::vector<std::string>& tables, const char* name) {
  return std::find(tables.begin(), tables.end(), name) != tables.end();
}

std::string Join(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// The version the store holds; 0 for an empty database. Refuses anything else.
int StoredVersion(Connection& db, int known) {
  const std::vector<std::string> tables = db.TableNames();
  // Any table at all makes the database non-empty.
  if (tables.empty()) return 0;
  // A database without kr_meta is refused rather than written into.
  if (!HasTable(tables, "kr_meta"))
    Refuse(db.Location() + " holds a database that is not a kr-upgrade store (tables: " +
           Join(tables) + "); it was left as it is");
  const std::vector<Row> rows =
      db.Query("SELECT value FROM kr_meta WHERE key = $1", {std::string(kVersionKey)});
  const std::optional<int64_t> version = rows.empty() ? std::nullopt : OptionalInt(rows[0][0]);
  // A missing row, a NULL value or a version below 1 is refused alike.
  if (!version || *version < 1)
    Refuse("the store at " + db.Location() + " has no schema version; it was left as it is");
  if (*version > known)
    Refuse("the store at " + db.Location() + " has schema version " + std::to_string(*version) +
           "; this program knows up to " + std::to_string(known) + ": use a newer kr-upgrade");
  return int(*version);
}

// Creates the tables, or takes the store from its version to `known`, in one transaction.
void BringForward(Connection& db, const std::vector<Migration>& migrations, int known) {
  // kSchema access holds the schema lock, so only one process creates or migrates at a time.
  db.Begin(Access::kSchema);
  // Another process may have done it meanwhile: look again under the lock.
  int version = StoredVersion(db, known);
  // The base schema counts as version 1.
  if (version == 0) {
    db.Script(BaseSchema(db.Kind()));
    db.Query("INSERT INTO kr_meta (key, value) VALUES ($1, '1')", {std::string(kVersionKey)});
    version = 1;
  }
  // Steps run in list order, and any step whose `to` is not above the current version is skipped.
  // For example, a store at 2 with steps to 2, 3 and 4 runs 3 and 4, then writes '4'.
  for (const Migration& step : migrations) {
    if (step.to <= version) continue;
    db.Script(ForBackend(step.sql, db.Kind()));
    version = step.to;
  }
  db.Query("UPDATE kr_meta SET value = $2 WHERE key = $1",
           {std::string(kVersionKey), std::to_string(version)});
  db.Commit();
}

// Wall-clock milliseconds since the epoch; this is the store's default clock.
int64_t SystemNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ResultOf<std::unique_ptr<Store>> OpenStoreWith(const std::string& location,
                                               const OpenOptions& options,
                                               const std::vector<Migration>& migrations) {
  ResultOf<std::unique_ptr<Store>> result;
  std::unique_ptr<Connection> db;
  try {
    db = IsPostgresLocation(location) ? OpenPostgres(location, options.readOnly)
                                      : OpenSqlite(location, options.readOnly);
    const int known = KnownVersion(migrations);
    const int version = StoredVersion(*db, known);
    // A read-only open never migrates: it refuses an empty store or an older one.
    if (options.readOnly) {
      if (version == 0) Refuse("there is no store at " + db->Location());
      if (version < known)
        Refuse("the store at " + db->Location() + " has schema version " + std::to_string(version) +
               "; open it once for writing to bring it forward to " + std::to_string(known));
    } else {
      // Runs before any migration; on Postgres this does nothing.
      db->PrepareForWrites();
      if (version < known) BringForward(*db, migrations, known);
    }
  } catch (const StoreError& error) {
    // Rolls back a BringForward that stopped halfway, so the database is left as it was.
    if (db) db->Rollback();
    result.status = error.status();
    result.message = error.message();
    return result;
  } catch (const std::exception& error) {
    if (db) db->Rollback();
    result.status = Status::kFailed;
    // Only the redacted location goes into the message.
    result.message = "cannot open the store at " + RedactLocation(location) + ": " + error.what();
    return result;
  }
  result.value = std::make_unique<Store>(std::move(db));
  return result;
}

}  // namespace detail

ResultOf<std::unique_ptr<Store>> OpenStore(const std::string& location,
                                           const OpenOptions& options) {
  return detail::OpenStoreWith(location, options, detail::Migrations());
}

Store::Store(std::unique_ptr<detail::Connection> connection)
    : state_(new State{std::move(connection), detail::SystemNowMs}) {}

Store::~Store() = default;

const std::string& Store::Location() const {
  return state_->db->Location();
}

// An empty function restores the system clock.
void Store::SetClock(std::function<int64_t()> nowMs) {
  state_->now = nowMs ? std::move(nowMs) : detail::SystemNowMs;
}

}  // namespace kr::store
