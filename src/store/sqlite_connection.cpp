// The store in an SQLite file. Several processes (the stations of one PC) share it: WAL
// journal, synchronous=FULL so a committed number survives a power cut, every write in
// BEGIN IMMEDIATE (one writer at a time, taken at the start so no transaction has to give
// way half done), and a busy timeout so a writer waits its turn.
#include <sqlite3.h>

#include "store/connection.h"

namespace kr::store::detail {
namespace {

// For up to ten seconds SQLite retries a database another process has locked. After that it
// reports SQLITE_BUSY, which Check answers as kUnreachable.
constexpr int kBusyTimeoutMs = 10000;

class SqliteConnection : public Connection {
 public:
  SqliteConnection(const std::string& path, bool readOnly) : path_(path) {
    const int flags = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
      // The message is taken before the close, because the close frees the handle that holds it;
      // with no handle, the text comes from the code.
      const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
      sqlite3_close(db_);
      db_ = nullptr;
      // Masking with 0xff reduces an extended code to its primary one. A read-only open of a
      // missing file is answered kRefused, not kFailed.
      if (readOnly && (code & 0xff) == SQLITE_CANTOPEN)
        throw StoreError(Status::kRefused, "there is no store at " + path_);
      throw StoreError(Status::kFailed, "cannot open the store at " + path_ + ": " + why);
    }
    // A constructor that throws gets no destructor call, so every failure from here on must close
    // the handle itself.
    try {
      sqlite3_extended_result_codes(db_, 1);
      sqlite3_busy_timeout(db_, kBusyTimeoutMs);
      // A read-write open can come back read-only when the file cannot be written.
      // Check(SQLITE_READONLY) then throws the read-only message.
      if (!readOnly && sqlite3_db_readonly(db_, "main") == 1) Check(SQLITE_READONLY);
      // SQLite keeps foreign keys off unless each connection turns them on.
      Script("PRAGMA foreign_keys = ON; PRAGMA synchronous = FULL;");
    } catch (...) {
      sqlite3_close_v2(db_);
      throw;
    }
  }

  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  Backend Kind() const override { return Backend::kSqlite; }
  const std::string& Location() const override { return path_; }

  std::vector<Row> Query(const std::string& sql, const std::vector<Value>& params) override {
    sqlite3_stmt* statement = nullptr;
    Check(sqlite3_prepare_v2(db_, sql.c_str(), int(sql.size()), &statement, nullptr));
    // Finalizes the statement on every exit, including a throw from Check while binding or
    // stepping.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
    for (size_t i = 0; i < params.size(); ++i) {
      // Parameters are named $1..$n. A value whose name does not occur in the SQL gets index 0 and
      // is skipped, so params may hold more values than the statement uses.
      const int index =
          sqlite3_bind_parameter_index(statement, ("$" + std::to_string(i + 1)).c_str());
      if (index > 0) Check(Bind(statement, index, params[i]));
    }
    std::vector<Row> rows;
    for (;;) {
      const int code = sqlite3_step(statement);
      if (code == SQLITE_DONE) break;
      // Any code other than ROW or DONE throws, and the rows read so far are dropped.
      if (code != SQLITE_ROW) Check(code);
      Row row(sqlite3_column_count(statement));
      for (int column = 0; column < int(row.size()); ++column) {
        // A NULL cell stays nullopt in the Row.
        if (sqlite3_column_type(statement, column) == SQLITE_NULL) continue;
        // Every value, numbers included, is read as text; Int and Real parse it later. The byte
        // count is asked after the text, so it is the text's length.
        const unsigned char* text = sqlite3_column_text(statement, column);
        row[column] = std::string(reinterpret_cast<const char*>(text),
                                  size_t(sqlite3_column_bytes(statement, column)));
      }
      rows.push_back(std::move(row));
    }
    return rows;
  }

  void Script(const std::string& sql) override {
    Check(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr));
  }

  void Begin(Access access) override {
    // A write takes the write lock at BEGIN, so a conflict shows up before any work is done rather
    // than halfway through.
    Script(access == Access::kRead ? "BEGIN DEFERRED" : "BEGIN IMMEDIATE");
  }
  void Commit() override { Script("COMMIT"); }
  void Rollback() noexcept override {
    // Autocommit being nonzero means no transaction is open. Errors are ignored because this is
    // noexcept.
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }

  void EnsureConnected() override {}

  std::vector<std::string> TableNames() override {
    std::vector<std::string> names;
    for (const Row& row :
         Query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {}))
      names.push_back(row[0].value_or(""));
    return names;
  }

  void PrepareForWrites() override {
    const std::vector<Row> mode = Query("PRAGMA journal_mode = WAL", {});
    if (mode.empty() || mode[0][0].value_or("") != "wal")
      throw StoreError(Status::kFailed, "the store at " + path_ + " cannot use a WAL journal");
  }

  // There is no row lock clause, because BEGIN IMMEDIATE already shuts out other writers for the
  // whole transaction.
  const char* ForUpdate() const override { return ""; }

 private:
  static int Bind(sqlite3_stmt* statement, int index, const Value& value) {
    switch (value.kind) {
      case Value::Kind::kNull:
        return sqlite3_bind_null(statement, index);
      case Value::Kind::kInt:
        return sqlite3_bind_int64(statement, index, value.integer);
      case Value::Kind::kReal:
        return sqlite3_bind_double(statement, index, value.real);
      case Value::Kind::kText:
        // SQLITE_TRANSIENT makes SQLite copy the text before the call returns.
        return sqlite3_bind_text(statement, index, value.text.data(), int(value.text.size()),
                                 SQLITE_TRANSIENT);
    }
    // This is reached only for a kind outside the enum; Check then throws kFailed.
    return SQLITE_MISUSE;
  }

  void Check(int code) {
    if (code == SQLITE_OK || code == SQLITE_ROW || code == SQLITE_DONE) return;
    const std::string why = sqlite3_errmsg(db_);
    // Extended codes are on, so only the low byte is compared.
    switch (code & 0xff) {
      case SQLITE_BUSY:
      case SQLITE_LOCKED:
        // Another process has held the file longer than the busy timeout: try again later.
        throw StoreError(Status::kUnreachable,
                         "the store at " + path_ + " is busy (held by another program): " + why);
      case SQLITE_READONLY:
        throw StoreError(Status::kFailed, "the store at " + path_ +
                                              " is read-only: kr-upgrade needs to write to it "
                                              "(check the file's and its folder's permissions)");
      case SQLITE_NOTADB:
        throw StoreError(Status::kRefused, path_ +
                                               " is not a kr-upgrade store (not an SQLite "
                                               "database); it was left as it is");
      default:
        throw StoreError(Status::kFailed, "the store at " + path_ + ": " + why);
    }
  }

  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool readOnly) {
  return std::make_unique<SqliteConnection>(path, readOnly);
}

}  // namespace kr::store::detail
