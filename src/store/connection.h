// One connection to the database, the same calls for SQLite and PostgreSQL. Statements are
// written once, with parameters $1, $2, ...; each backend binds them its own way. Inside
// the store a failure is thrown as a StoreError; the Store's calls catch it and answer a
// Result, so nothing is thrown across the library's interface.
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/result.h"
#include "store/schema.h"

namespace kr::store::detail {

class StoreError : public std::exception {
 public:
  StoreError(Status status, std::string message, bool retry = false)
      : status_(status), message_(std::move(message)), retry_(retry) {}
  Status status() const { return status_; }
  const std::string& message() const { return message_; }
  // A conflict with another writer: the whole transaction may simply run again.
  bool retry() const { return retry_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  Status status_;
  std::string message_;
  bool retry_;
};

// A statement parameter.
struct Value {
  enum class Kind { kNull, kInt, kReal, kText };
  Kind kind = Kind::kNull;
  int64_t integer = 0;
  double real = 0;
  std::string text;

  Value() = default;
  Value(std::nullopt_t) {}
  Value(int number) : kind(Kind::kInt), integer(number) {}
  Value(int64_t number) : kind(Kind::kInt), integer(number) {}
  Value(double number) : kind(Kind::kReal), real(number) {}
  Value(std::string words) : kind(Kind::kText), text(std::move(words)) {}
  Value(const char* words) : kind(Kind::kText), text(words) {}
  Value(const std::optional<int64_t>& number) {
    if (number) *this = Value(*number);
  }
};

// A result row: each column as text, or none for NULL.
using Row = std::vector<std::optional<std::string>>;

// How a transaction begins.
enum class Access {
  kRead,    // a consistent view for reports
  kWrite,   // may change rows (SQLite: BEGIN IMMEDIATE, one writer at a time; PostgreSQL:
            // READ COMMITTED, where a call locks the rows its decision rests on FOR UPDATE)
  kSeries,  // checks and changes the series as a whole (ranges, imports): one at a time
  kSchema,  // creates or brings the tables forward, one process at a time
};

class Connection {
 public:
  virtual ~Connection() = default;

  virtual Backend Kind() const = 0;
  // The location with its password replaced by ***.
  virtual const std::string& Location() const = 0;

  virtual std::vector<Row> Query(const std::string& sql, const std::vector<Value>& params = {}) = 0;
  // Several statements without parameters.
  virtual void Script(const std::string& sql) = 0;

  virtual void Begin(Access access) = 0;
  virtual void Commit() = 0;
  virtual void Rollback() noexcept = 0;

  // Connects again when the connection was lost; throws kUnreachable when it cannot.
  virtual void EnsureConnected() = 0;
  // The tables the database holds (in PostgreSQL: in the current schema).
  virtual std::vector<std::string> TableNames() = 0;
  // Settings that change the database itself, made only once it is known to be a store.
  virtual void PrepareForWrites() = 0;
  // " FOR UPDATE" where the database locks rows that way; SQLite's writers are one at a time.
  virtual const char* ForUpdate() const = 0;
};

std::unique_ptr<Connection> OpenSqlite(const std::string& path, bool readOnly);
std::unique_ptr<Connection> OpenPostgres(const std::string& url, bool readOnly);

// Whether `location` names a PostgreSQL database.
bool IsPostgresLocation(const std::string& location);
// `text` with every form of the password of `location` replaced by ***.
std::string ScrubSecrets(const std::string& text, const std::string& location);

}  // namespace kr::store::detail
