/*
 * Wraps one read-only connection, opened on SQLite or PostgreSQL depending on the form of the
 * location, and runs a caller's batch of statements over it. Open turns a StoreError into that
 * error's own status and message. It turns any other exception into kFailed, with the location
 * redacted. Run leaves its answer to Transact with read access.
 */
#include "store/read_query.h"

#include "store/connection.h"
#include "store/transaction.h"

namespace kr::store {

ReadQuery::ReadQuery(std::unique_ptr<detail::Connection> connection) : db_(std::move(connection)) {}

ReadQuery::~ReadQuery() = default;

ResultOf<std::unique_ptr<ReadQuery>> ReadQuery::Open(const std::string& location) {
  ResultOf<std::unique_ptr<ReadQuery>> result;
  try {
    auto db = detail::IsPostgresLocation(location) ? detail::OpenPostgres(location, true)
                                                   : detail::OpenSqlite(location, true);
    result.value = std::make_unique<ReadQuery>(std::move(db));
  } catch (const detail::StoreError& error) {
    result.status = error.status();
    result.message = error.message();
  } catch (const std::exception& error) {
    result.status = Status::kFailed;
    result.message = "cannot open the store at " + RedactLocation(location) + ": " + error.what();
  }
  return result;
}

ResultOf<std::vector<std::vector<TextRow>>> ReadQuery::Run(
    const std::vector<ReadStatement>& statements) {
  return detail::Transact(*db_, detail::Access::kRead, [&] {
    std::vector<std::vector<TextRow>> answers;
    for (const auto& statement : statements) {
      // Each int64_t parameter is copied into a detail::Value, the type Query takes; answers[i]
      // then holds the rows of statements[i].
      std::vector<detail::Value> params(statement.params.begin(), statement.params.end());
      answers.push_back(db_->Query(statement.sql, params));
    }
    return answers;
  });
}

}  // namespace kr::store
