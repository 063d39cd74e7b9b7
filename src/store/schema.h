// The store's tables, one text for both databases, and the steps that bring an older store
// forward.
#pragma once

#include <string>
#include <vector>

namespace kr::store::detail {

enum class Backend { kSqlite, kPostgres };

// The tables and indexes of schema version 1, in `backend`'s words.
std::string BaseSchema(Backend backend);

// One step forward: the statements that turn version `to - 1` into version `to`. `sql` may
// hold the same words as the base schema (see schema.cpp).
struct Migration {
  int to = 0;
  std::string sql;
};

// Every step after version 1, in order. A new store gets the base schema and then these.
const std::vector<Migration>& Migrations();

// The highest version `migrations` lead to.
int KnownVersion(const std::vector<Migration>& migrations);

// `sql` with the words that differ between the databases filled in for `backend`.
std::string ForBackend(const std::string& sql, Backend backend);

}  // namespace kr::store::detail
