// The store in a PostgreSQL database, shared by the station PCs of a line. Writers run READ
// COMMITTED and lock the rows they decide on (the counter row, the number's row); calls that
// check the series against each other take one lock for all. A deadlock or serialization
// failure makes the transaction run again. Every text libpq gives back is scrubbed of the
// password before it goes anywhere.
#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "store/connection.h"
#include "store/store.h"

namespace kr::store::detail {
namespace {

// One process at a time creates or brings forward the tables.
constexpr char kSchemaLockKey[] = "7165123";
constexpr char kSeriesLockKey[] = "7165124";
// How long the answer to one statement is waited for (a lock held by another station is
// waited for up to lock_timeout on the server, which is shorter: that answer comes as an
// error, "busy").
constexpr std::chrono::milliseconds kAnswerLimit{5000};

// Session settings: a transaction left open by a station whose network went away holds the
// counter row; the server ends it after a minute, and a writer waits for a lock at most
// half a minute before it is told the store is busy.
constexpr char kSessionSettings[] =
    "SET idle_in_transaction_session_timeout = '60s'; SET lock_timeout = '4s'";

// PostgreSQL's type numbers for the parameters the store sends.
constexpr Oid kInt8 = 20;
constexpr Oid kFloat8 = 701;
constexpr Oid kText = 25;

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

bool StartsWith(const char* text, const char* prefix) {
  return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

class PostgresConnection : public Connection {
 public:
  PostgresConnection(const std::string& url, bool readOnly)
      : url_(url), redacted_(RedactLocation(url)), readOnly_(readOnly) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
      const std::string why = error ? Trimmed(error) : "out of memory";
      PQfreemem(error);
      throw StoreError(Status::kFailed,
                       "cannot read the database location " + redacted_ + ": " + Scrub(why));
    }
    PQconninfoFree(options);
    Connect();
  }

  ~PostgresConnection() override { PQfinish(conn_); }

  Backend Kind() const override { return Backend::kPostgres; }
  const std::string& Location() const override { return redacted_; }

  std::vector<Row> Query(const std::string& sql, const std::vector<Value>& params) override {
    std::vector<Oid> types;
    std::vector<std::string> texts;
    std::vector<const char*> values;
    types.reserve(params.size());
    texts.reserve(params.size());
    for (const Value& value : params) {
      switch (value.kind) {
        case Value::Kind::kNull:
          types.push_back(0);
          texts.emplace_back();
          break;
        case Value::Kind::kInt:
          types.push_back(kInt8);
          texts.push_back(std::to_string(value.integer));
          break;
        case Value::Kind::kReal: {
          char text[40];
          std::snprintf(text, sizeof text, "%.17g", value.real);
          types.push_back(kFloat8);
          texts.emplace_back(text);
          break;
        }
        case Value::Kind::kText:
          types.push_back(kText);
          texts.push_back(value.text);
          break;
      }
    }
    for (size_t i = 0; i < params.size(); ++i)
      values.push_back(params[i].kind == Value::Kind::kNull ? nullptr : texts[i].c_str());
    if (!PQsendQueryParams(conn_, sql.c_str(), int(params.size()), types.data(), values.data(),
                           nullptr, nullptr, 0))
      Fail(nullptr);
    const ResultPtr result(AwaitAnswer(), PQclear);
    return Rows(result.get());
  }

  void Script(const std::string& sql) override {
    if (!PQsendQuery(conn_, sql.c_str())) Fail(nullptr);
    const ResultPtr result(AwaitAnswer(), PQclear);
    Rows(result.get());
  }

  void Begin(Access access) override {
    switch (access) {
      case Access::kRead:
        Script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        break;
      case Access::kWrite:
        // Each call locks the rows it decides on (the series' counter, the number's row), so
        // writers that meet wait for each other instead of failing: under SERIALIZABLE 64
        // stations at once failed one another's transactions far more often than they
        // committed.
        Script("BEGIN ISOLATION LEVEL READ COMMITTED");
        break;
      case Access::kSeries:
        // Overlaps between series are checked against every series: one such call at a time.
        Script("BEGIN ISOLATION LEVEL READ COMMITTED");
        Query(std::string("SELECT pg_advisory_xact_lock(") + kSeriesLockKey + ")", {});
        break;
      case Access::kSchema:
        // READ COMMITTED: once the lock is held, what another process created before is seen.
        Script("BEGIN");
        Query(std::string("SELECT pg_advisory_xact_lock(") + kSchemaLockKey + ")", {});
        break;
    }
  }
  void Commit() override { Script("COMMIT"); }
  void Rollback() noexcept override {
    if (conn_ && PQstatus(conn_) == CONNECTION_OK && PQtransactionStatus(conn_) != PQTRANS_IDLE)
      PQclear(PQexec(conn_, "ROLLBACK"));
  }

  void EnsureConnected() override {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    PQfinish(conn_);
    conn_ = nullptr;
    Connect();
  }

  std::vector<std::string> TableNames() override {
    std::vector<std::string> names;
    for (const Row& row : Query(
             "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1", {}))
      names.push_back(row[0].value_or(""));
    return names;
  }

  void PrepareForWrites() override {}
  const char* ForUpdate() const override { return " FOR UPDATE"; }

 private:
  using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

  // The answer to what was sent last: its last result, or its first error. A server that
  // stopped (paused, or its machine gone) keeps the connection open and says nothing; after
  // kAnswerLimit the connection is dropped and the call answers unreachable, so the caller
  // can say so and try again (a call whose commit did reach the server is answered the same
  // way the second time: by its request id, or as the same change again).
  PGresult* AwaitAnswer() {
    const auto until = std::chrono::steady_clock::now() + kAnswerLimit;
    while (PQisBusy(conn_)) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd socket{PQsocket(conn_), POLLIN, 0};
      const int ready = left.count() > 0 ? ::poll(&socket, 1, int(left.count())) : 0;
      if (ready < 0 && errno == EINTR) continue;
      if (ready == 0) {
        PQfinish(conn_);
        conn_ = nullptr;
        throw StoreError(Status::kUnreachable,
                         "the store at " + redacted_ + " did not answer within " +
                             std::to_string(kAnswerLimit.count() / 1000) + " s");
      }
      if (!PQconsumeInput(conn_)) break;  // the connection is lost: the result says so
    }
    PGresult* kept = nullptr;
    while (PGresult* next = PQgetResult(conn_)) {
      if (kept && PQresultStatus(kept) == PGRES_FATAL_ERROR) {
        PQclear(next);
      } else {
        PQclear(kept);
        kept = next;
      }
    }
    return kept;
  }

  void Connect() {
    // Later words win: the URL may set its own connect_timeout.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
    const char* values[] = {"5", "kr-upgrade", url_.c_str(), nullptr};
    conn_ = PQconnectdbParams(keys, values, 1);
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
      const std::string why = conn_ ? Scrub(Trimmed(PQerrorMessage(conn_))) : "out of memory";
      PQfinish(conn_);
      conn_ = nullptr;
      throw StoreError(Status::kUnreachable, "cannot reach the store at " + redacted_ + ": " + why);
    }
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
    Script(kSessionSettings);
    if (readOnly_) Script("SET default_transaction_read_only = on");
  }

  std::vector<Row> Rows(PGresult* result) {
    const ExecStatusType status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK) return {};
    if (status != PGRES_TUPLES_OK) Fail(result);
    std::vector<Row> rows(size_t(PQntuples(result)), Row(size_t(PQnfields(result))));
    for (int r = 0; r < int(rows.size()); ++r)
      for (int c = 0; c < int(rows[r].size()); ++c)
        if (!PQgetisnull(result, r, c)) rows[r][c] = std::string(PQgetvalue(result, r, c));
    return rows;
  }

  [[noreturn]] void Fail(PGresult* result) {
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* text = result ? PQresultErrorMessage(result) : "";
    const std::string why = Scrub(Trimmed(text && *text ? text : PQerrorMessage(conn_)));
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK || StartsWith(state, "08") ||
        StartsWith(state, "57P"))
      throw StoreError(Status::kUnreachable,
                       "lost the connection to the store at " + redacted_ + ": " + why);
    if (StartsWith(state, "40001") || StartsWith(state, "40P01"))
      throw StoreError(Status::kFailed, "the store at " + redacted_ + ": " + why, true);
    if (StartsWith(state, "55P03"))
      throw StoreError(Status::kUnreachable,
                       "the store at " + redacted_ + " is busy (a lock is held): " + why);
    throw StoreError(Status::kFailed, "the store at " + redacted_ + ": " + why);
  }

  std::string Scrub(const std::string& text) const { return ScrubSecrets(text, url_); }

  std::string url_;
  std::string redacted_;
  bool readOnly_;
  PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<Connection> OpenPostgres(const std::string& url, bool readOnly) {
  return std::make_unique<PostgresConnection>(url, readOnly);
}

}  // namespace kr::store::detail
