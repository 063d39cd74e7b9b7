// Opening a store: creating it, bringing an older one forward, refusing a newer one and a
// database that is not a store, a read-only file, bad and unreachable locations, and never
// a password in a message.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "pg_server.h"
#include "store/open_store.h"
#include "store_fixture.h"

namespace kr::testing {
namespace {

using store::Status;
namespace fs = std::filesystem;

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class OpenTest : public StoreTest {};

TEST_P(OpenTest, AnOlderStoreIsBroughtForwardAndANewerOneRefused) {
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 1, 10)));
  ASSERT_TRUE(IsOk(store_->Allocate("S", "st1", "COM3", "r1")));
  store_.reset();
  EXPECT_EQ(Peek(location_, "SELECT value FROM kr_meta WHERE key = 'schema_version'"), "1");

  // A program that knows version 2 brings the store forward, keeping what it holds.
  const std::vector<store::detail::Migration> toVersion2 = {
      {2, "ALTER TABLE units ADD COLUMN note TEXT; CREATE INDEX units_by_note ON units (note)"}};
  auto newer = store::detail::OpenStoreWith(location_, {}, toVersion2);
  ASSERT_TRUE(IsOk(newer));
  EXPECT_EQ(Peek(location_, "SELECT value FROM kr_meta WHERE key = 'schema_version'"), "2");
  EXPECT_EQ(Peek(location_, "SELECT COUNT(note) FROM units"), "0");
  EXPECT_EQ(newer.value->Allocate("S", "st1", "COM3", "r2").value, 2);
  newer.value.reset();

  // This program knows version 1 only.
  const auto older = store::OpenStore(location_);
  EXPECT_EQ(older.status, Status::kRefused);
  EXPECT_EQ(older.message, "the store at " + store::RedactLocation(location_) +
                               " has schema version 2; this program knows up to 1: use a newer "
                               "kr-upgrade");
  EXPECT_FALSE(older.value);
}

TEST_P(OpenTest, AStepThatFailsLeavesTheStoreAsItWas) {
  store_.reset();
  const std::vector<store::detail::Migration> broken = {
      {2, "ALTER TABLE units ADD COLUMN note TEXT; ALTER TABLE no_such_table ADD COLUMN x TEXT"}};
  const auto opened = store::detail::OpenStoreWith(location_, {}, broken);
  EXPECT_EQ(opened.status, Status::kFailed);
  EXPECT_NE(opened.message.find("no_such_table"), std::string::npos) << opened.message;
  EXPECT_EQ(Peek(location_, "SELECT value FROM kr_meta WHERE key = 'schema_version'"), "1");
  // The first statement of the step went with the rest.
  EXPECT_TRUE(IsOk(store::OpenStore(location_)));
  const auto withNote =
      store::detail::OpenStoreWith(location_, {}, {{2, "ALTER TABLE units ADD COLUMN note TEXT"}});
  EXPECT_TRUE(IsOk(withNote));
}

TEST_P(OpenTest, ADatabaseThatIsNotAStoreIsRefusedAndLeftAlone) {
  const std::string other = FreshLocation();
  Plant(other, "CREATE TABLE inventory (item TEXT); INSERT INTO inventory VALUES ('bolts')");
  const std::string before = Postgres() ? "" : Bytes(other);
  const auto opened = store::OpenStore(other);
  EXPECT_EQ(opened.status, Status::kRefused);
  EXPECT_NE(opened.message.find("not a kr-upgrade store (tables: inventory)"), std::string::npos)
      << opened.message;
  EXPECT_EQ(Peek(other, "SELECT COUNT(*) FROM inventory"), "1");
  if (!Postgres()) {
    EXPECT_EQ(Bytes(other), before);
    EXPECT_FALSE(fs::exists(other + "-wal"));
  }
  // Read-only opening refuses an empty database instead of making a store of it.
  const auto empty = store::OpenStore(FreshLocation(), {true});
  EXPECT_EQ(empty.status, Status::kRefused) << empty.message;
}

TEST_P(OpenTest, SeveralConnectionsShareOneStore) {
  auto second = OpenOrFail(location_);
  auto reader = store::OpenStore(location_, {true});
  ASSERT_TRUE(second);
  ASSERT_TRUE(IsOk(reader));
  ASSERT_TRUE(IsOk(store_->OpenSeries("S", 1, 10)));
  EXPECT_EQ(second->Allocate("S", "st2", "COM3", "a").value, 1);
  EXPECT_EQ(store_->Allocate("S", "st1", "COM3", "b").value, 2);
  EXPECT_EQ(reader.value->Series().value.at(0).next, 3);
  // A reader does not write.
  EXPECT_NE(reader.value->Allocate("S", "st1", "COM3", "c").status, Status::kOk);
}

KR_STORE_BACKENDS(OpenTest);

// --- SQLite files ---

class SqliteFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char folder[] = "/tmp/kr-store-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
  }
  void TearDown() override {
    std::error_code failure;
    fs::remove_all(folder_, failure);
  }
  std::string folder_;
};

TEST_F(SqliteFileTest, AFileThatIsNotSqliteIsRefusedAndLeftAlone) {
  const std::string path = folder_ + "/kr-serials.journal";
  const std::string text = "issued 100000 COM3 2024-05-01T10:00:00Z\n";
  std::ofstream(path, std::ios::binary) << text;
  const auto opened = store::OpenStore(path);
  EXPECT_EQ(opened.status, Status::kRefused);
  EXPECT_EQ(opened.message,
            path + " is not a kr-upgrade store (not an SQLite database); it was left as it is");
  EXPECT_EQ(Bytes(path), text);
  EXPECT_EQ(fs::directory_iterator(folder_)->path(), path);  // no journal or WAL beside it
}

TEST_F(SqliteFileTest, ANewStoreUsesAWriteAheadLog) {
  const std::string path = folder_ + "/" + store::kDefaultStoreFile;
  {
    auto opened = store::OpenStore(path);
    ASSERT_TRUE(IsOk(opened));
    EXPECT_EQ(opened.value->Location(), path);
  }
  EXPECT_EQ(Bytes(path).substr(18, 2), std::string("\x02\x02"));  // WAL in the file header
}

TEST_F(SqliteFileTest, AReadOnlyFileIsNamedAsSuch) {
  const std::string path = folder_ + "/store.db";
  ASSERT_TRUE(IsOk(store::OpenStore(path)));
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  // Root writes to any file: the open is tried by an ordinary user.
  const passwd* nobody = getpwnam("nobody");
  if (geteuid() == 0) {
    ASSERT_NE(nobody, nullptr);
    ASSERT_EQ(chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_EQ(chown(path.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  }
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    if (geteuid() == 0 && (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0)) _exit(2);
    const auto opened = store::OpenStore(path);
    const std::string answer =
        std::string(store::StatusName(opened.status)) + ": " + opened.message;
    if (write(pipeEnds[1], answer.data(), answer.size()) < 0) _exit(3);
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string answer;
  char buffer[512];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
    answer.append(buffer, size_t(got));
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(answer.rfind("failed: the store at " + path + " is read-only", 0), 0u) << answer;
}

// --- locations and passwords ---

TEST(RedactLocationTest, ReplacesEveryFormOfThePassword) {
  const std::pair<const char*, const char*> table[] = {
      {"postgresql://kr:s3cret@db.line/production", "postgresql://kr:***@db.line/production"},
      {"postgres://kr:s3cret@db.line:5433/p?sslmode=require",
       "postgres://kr:***@db.line:5433/p?sslmode=require"},
      {"postgresql://kr@db.line/p?password=s3cret&sslmode=require",
       "postgresql://kr@db.line/p?password=***&sslmode=require"},
      {"postgresql://kr:p%40ss@db.line/p", "postgresql://kr:***@db.line/p"},
      {"postgresql://kr:a@b/c@db.line/p", "postgresql://kr:***@db.line/p"},
      {"postgresql://db.line/p", "postgresql://db.line/p"},
      {"postgresql://kr@db.line/p", "postgresql://kr@db.line/p"},
      {"kr-station.db", "kr-station.db"},
      {"/var/lib/kr/a:b@c.db", "/var/lib/kr/a:b@c.db"},
  };
  for (const auto& [location, redacted] : table)
    EXPECT_EQ(store::RedactLocation(location), redacted) << location;
}

struct BadLocation {
  const char* location;
  Status answer;
};

TEST(PostgresLocationTest, AnswersUnreachableOrFailedWithoutThePassword) {
  const BadLocation table[] = {
      // No server at that socket, or at that port.
      {"postgresql://kr:S3cretWord@/production?host=/nonexistent-kr-folder", Status::kUnreachable},
      {"postgresql://kr:S3cretWord@127.0.0.1:1/production", Status::kUnreachable},
      {"postgres://kr@127.0.0.1:1/production?password=S3cretWord", Status::kUnreachable},
      {"postgresql://kr:S3cret%57ord@127.0.0.1:1/production", Status::kUnreachable},
      // Not a location libpq can read.
      {"postgresql://kr:S3cretWord@/production?no_such_option=1", Status::kFailed},
      {"postgresql://kr:S3cretWord@[::1/production", Status::kFailed},
  };
  for (const BadLocation& row : table) {
    const auto opened = store::OpenStore(row.location);
    SCOPED_TRACE(std::string(row.location) + " -> " + opened.message);
    EXPECT_EQ(opened.status, row.answer);
    EXPECT_EQ(opened.message.find("S3cret"), std::string::npos);
    EXPECT_NE(opened.message.find("***"), std::string::npos);
  }
}

TEST(PostgresConnectionTest, ALostConnectionIsUnreachableThenComesBack) {
  std::string error;
  PgServer* server = SharedPgServer(error);
  ASSERT_NE(server, nullptr) << error;
  std::string url;
  ASSERT_TRUE(server->CreateDatabase("kr_lost_" + std::to_string(getpid()), url, error, "Pa55word"))
      << error;
  auto opened = store::OpenStore(url);
  ASSERT_TRUE(IsOk(opened));
  store::Store& store = *opened.value;
  ASSERT_TRUE(IsOk(store.OpenSeries("S", 1, 10)));
  EXPECT_EQ(store.Location().find("Pa55word"), std::string::npos);

  // The server ends the store's session, as a restarted server or a broken network would.
  ASSERT_TRUE(server->Execute("postgres",
                              "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                              "application_name = 'kr-upgrade' AND datname = 'kr_lost_" +
                                  std::to_string(getpid()) + "'",
                              error))
      << error;
  const auto lost = store.Allocate("S", "st1", "COM3", "r1");
  EXPECT_EQ(lost.status, Status::kUnreachable) << lost.message;
  EXPECT_EQ(lost.message.find("Pa55word"), std::string::npos);
  // The next call connects again; the retried request takes its number once.
  const auto again = store.Allocate("S", "st1", "COM3", "r1");
  ASSERT_TRUE(IsOk(again));
  EXPECT_EQ(again.value, 1);
}

}  // namespace
}  // namespace kr::testing
