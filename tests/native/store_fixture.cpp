#include "store_fixture.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>

#include "pg_server.h"

namespace kr::testing {

std::string StoreKindName(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::kSqlite ? "SQLite" : "PostgreSQL";
}

::testing::AssertionResult IsOk(const store::Result& result) {
  if (result.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << store::StatusName(result.status) << ": " << result.message;
}

void StoreTest::SetUp() {
  char folder[] = "/tmp/kr-store-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  folder_ = folder;
  location_ = FreshLocation();
  ASSERT_FALSE(location_.empty());
  store_ = OpenOrFail(location_);
  ASSERT_TRUE(store_);
}

void StoreTest::TearDown() {
  store_.reset();
  std::error_code failure;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, failure);
}

std::string StoreTest::FreshLocation(const std::string& password) {
  ++locations_;
  if (!Postgres()) return folder_ + "/store" + std::to_string(locations_) + ".db";
  std::string error;
  PgServer* server = SharedPgServer(error);
  if (!server) {
    ADD_FAILURE() << "no PostgreSQL server for the test: " << error;
    return "";
  }
  static int databases = 0;
  const std::string name = "kr_" + std::to_string(getpid()) + "_" + std::to_string(++databases);
  std::string url;
  if (!server->CreateDatabase(name, url, error, password)) {
    ADD_FAILURE() << "cannot create database " << name << ": " << error;
    return "";
  }
  return url;
}

std::unique_ptr<store::Store> StoreTest::OpenOrFail(const std::string& location) {
  auto opened = store::OpenStore(location);
  EXPECT_TRUE(IsOk(opened)) << location;
  return std::move(opened.value);
}

namespace {

// Runs `sql` and answers the first column of its first row ("" when none).
std::string Direct(const std::string& location, const std::string& sql, bool postgres) {
  std::string first;
  if (postgres) {
    std::unique_ptr<PGconn, decltype(&PQfinish)> db(PQconnectdb(location.c_str()), PQfinish);
    EXPECT_EQ(PQstatus(db.get()), CONNECTION_OK) << PQerrorMessage(db.get());
    std::unique_ptr<PGresult, decltype(&PQclear)> result(PQexec(db.get(), sql.c_str()), PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
        << sql << ": " << PQerrorMessage(db.get());
    if (status == PGRES_TUPLES_OK && PQntuples(result.get()) > 0)
      first = PQgetvalue(result.get(), 0, 0);
    return first;
  }
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(location.c_str(), &db), SQLITE_OK);
  sqlite3_busy_timeout(db, 5000);
  char* error = nullptr;
  const int code = sqlite3_exec(
      db, sql.c_str(),
      [](void* out, int, char** values, char**) {
        auto& text = *static_cast<std::string*>(out);
        if (text.empty() && values[0]) text = values[0];
        return 0;
      },
      &first, &error);
  EXPECT_EQ(code, SQLITE_OK) << sql << ": " << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
  return first;
}

}  // namespace

void StoreTest::Plant(const std::string& location, const std::string& sql) {
  Direct(location, sql, Postgres());
}

std::string StoreTest::Peek(const std::string& location, const std::string& sql) {
  return Direct(location, sql, Postgres());
}

}  // namespace kr::testing
