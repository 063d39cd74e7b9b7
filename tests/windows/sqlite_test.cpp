// SQLite as the Windows build compiles it (kr_sqlite3), run under Wine: the Win32 file,
// lock and shared-memory code that a WAL database rests on, the way the store uses it:
// synchronous=FULL, writes in BEGIN IMMEDIATE transactions, several connections and threads
// on one file. The database lives in a folder with a Chinese name, as an operator's may.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <windows.h>

#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;

struct FinalizeStatement {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

Database Open(const fs::path& file) {
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(file.u8string().c_str(), &db,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database owned(db);
  EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errstr(rc) << " opening " << file.u8string();
  return owned;
}

// The result code of a statement run to its end.
int Exec(sqlite3* db, const std::string& sql) {
  return sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
}

Statement Prepare(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* statement = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
  EXPECT_EQ(rc, SQLITE_OK) << sqlite3_errmsg(db) << ": " << sql;
  return Statement(statement);
}

// The first column of the first row as text ("" when there is no row).
std::string QueryText(sqlite3* db, const std::string& sql) {
  Statement statement = Prepare(db, sql);
  if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW) return "";
  const unsigned char* text = sqlite3_column_text(statement.get(), 0);
  return text ? reinterpret_cast<const char*>(text) : "";
}

// Turns on what the store relies on: the write-ahead log, a sync at every commit.
void UseWalWithFullSync(sqlite3* db) {
  ASSERT_EQ(QueryText(db, "PRAGMA journal_mode=WAL"), "wal");
  ASSERT_EQ(Exec(db, "PRAGMA synchronous=FULL"), SQLITE_OK);
  ASSERT_EQ(QueryText(db, "PRAGMA synchronous"), "2");  // FULL
}

using Row = std::pair<int, std::string>;

std::vector<Row> ReadUnits(sqlite3* db) {
  std::vector<Row> rows;
  Statement statement = Prepare(db, "SELECT serial, state FROM units ORDER BY serial");
  while (statement && sqlite3_step(statement.get()) == SQLITE_ROW)
    rows.emplace_back(sqlite3_column_int(statement.get(), 0),
                      reinterpret_cast<const char*>(sqlite3_column_text(statement.get(), 1)));
  return rows;
}

class SqliteOnWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              fs::u8path("kr-sqlite-" + std::to_string(GetCurrentProcessId()) + "-生產記錄");
    fs::remove_all(folder_);
    ASSERT_TRUE(fs::create_directories(folder_));
    file_ = folder_ / "store.sqlite3";
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  // A connection with the store's settings and the table of units.
  Database OpenStore() {
    Database db = Open(file_);
    if (!db) return db;
    sqlite3_busy_timeout(db.get(), 10000);
    UseWalWithFullSync(db.get());
    EXPECT_EQ(Exec(db.get(),
                   "CREATE TABLE IF NOT EXISTS units(serial INTEGER PRIMARY KEY, state TEXT "
                   "NOT NULL)"),
              SQLITE_OK)
        << sqlite3_errmsg(db.get());
    return db;
  }

  fs::path folder_;
  fs::path file_;
};

TEST_F(SqliteOnWindows, CommittedRowsSurviveReopeningAndTheLogIsFoldedInOnClose) {
  std::vector<Row> written;
  {
    Database db = OpenStore();
    ASSERT_TRUE(db);
    Statement insert = Prepare(db.get(), "INSERT INTO units(serial, state) VALUES(?, ?)");
    ASSERT_TRUE(insert);
    for (int batch = 0; batch < 10; ++batch) {
      ASSERT_EQ(Exec(db.get(), "BEGIN IMMEDIATE"), SQLITE_OK) << sqlite3_errmsg(db.get());
      for (int unit = 0; unit < 10; ++unit) {
        const Row row{100000 + batch * 10 + unit, batch % 2 ? "verified" : "void: no answer"};
        sqlite3_bind_int(insert.get(), 1, row.first);
        sqlite3_bind_text(insert.get(), 2, row.second.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert.get()), SQLITE_DONE) << sqlite3_errmsg(db.get());
        sqlite3_reset(insert.get());
        written.push_back(row);
      }
      ASSERT_EQ(Exec(db.get(), "COMMIT"), SQLITE_OK) << sqlite3_errmsg(db.get());
    }
    // The commits went to the log and its index in shared memory, not the database file.
    EXPECT_TRUE(fs::exists(fs::u8path(file_.u8string() + "-wal")));
    EXPECT_TRUE(fs::exists(fs::u8path(file_.u8string() + "-shm")));
  }
  // The last connection to close copies the log into the database and removes it.
  EXPECT_FALSE(fs::exists(fs::u8path(file_.u8string() + "-wal")));

  Database db = Open(file_);
  ASSERT_TRUE(db);
  EXPECT_EQ(QueryText(db.get(), "PRAGMA journal_mode"), "wal");  // kept in the file
  EXPECT_EQ(QueryText(db.get(), "PRAGMA integrity_check"), "ok");
  EXPECT_EQ(ReadUnits(db.get()), written);
}

TEST_F(SqliteOnWindows, AnImmediateTransactionShutsOutASecondWriterButNotAReader) {
  Database first = OpenStore();
  Database second = OpenStore();
  ASSERT_TRUE(first && second);
  sqlite3_busy_timeout(second.get(), 0);

  ASSERT_EQ(Exec(first.get(), "BEGIN IMMEDIATE"), SQLITE_OK);
  ASSERT_EQ(Exec(first.get(), "INSERT INTO units VALUES(1, 'handed out')"), SQLITE_OK);
  EXPECT_EQ(Exec(second.get(), "BEGIN IMMEDIATE"), SQLITE_BUSY);
  // The reader goes on with the last committed state.
  EXPECT_EQ(QueryText(second.get(), "SELECT count(*) FROM units"), "0");

  ASSERT_EQ(Exec(first.get(), "COMMIT"), SQLITE_OK);
  ASSERT_EQ(Exec(second.get(), "BEGIN IMMEDIATE"), SQLITE_OK) << sqlite3_errmsg(second.get());
  EXPECT_EQ(QueryText(second.get(), "SELECT state FROM units WHERE serial = 1"), "handed out");
  EXPECT_EQ(Exec(second.get(), "COMMIT"), SQLITE_OK);
}

// Each thread hands out the next number as the store does: read the highest and insert the
// one after it in one immediate transaction. Without working locks two threads take the same
// number (a constraint failure) or one's write is lost.
TEST_F(SqliteOnWindows, ThreadsHandingOutNumbersNeverTakeTheSameOne) {
  constexpr int kThreads = 4;
  constexpr int kNumbersEach = 25;
  ASSERT_TRUE(OpenStore());

  std::vector<std::string> failures(kThreads);
  std::vector<std::thread> threads;
  for (int index = 0; index < kThreads; ++index) {
    threads.emplace_back([this, index, &failures] {
      Database db = OpenStore();
      if (!db) return;
      const std::string state = "thread " + std::to_string(index);
      for (int n = 0; n < kNumbersEach && failures[index].empty(); ++n) {
        const int rc = Exec(db.get(),
                            "BEGIN IMMEDIATE;"
                            "INSERT INTO units SELECT coalesce(max(serial), 0) + 1, '" +
                                state +
                                "' FROM units;"
                                "COMMIT");
        if (rc != SQLITE_OK) {
          failures[index] = sqlite3_errmsg(db.get());
          Exec(db.get(), "ROLLBACK");
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int index = 0; index < kThreads; ++index)
    EXPECT_EQ(failures[index], "") << "thread " << index;

  Database db = Open(file_);
  ASSERT_TRUE(db);
  const std::vector<Row> rows = ReadUnits(db.get());
  ASSERT_EQ(rows.size(), static_cast<size_t>(kThreads * kNumbersEach));
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].first, static_cast<int>(i) + 1);
}

}  // namespace
