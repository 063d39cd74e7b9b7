// Times the dashboard over a full store: 100,000 units of the last seven days, then 24 live
// ports. For each database (SQLite, and PostgreSQL on a private server) it prints the time
// to answer /api/line, /api/shift (the last 12 hours) and one unit's history, and the share
// of one core the dashboard uses while the ports change and one page follows the line.
//
//   kr_dashboard_bench [sqlite|postgresql]...   both when none is named
#include <httplib.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dashboard/dashboard_data.h"
#include "pg_server.h"
#include "store/store.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr int kUnits = 100'000;
constexpr int kLivePorts = 24;
// Seven days in milliseconds, 604,800,000; EndedAt spreads the units evenly over this span.
constexpr int64_t kSpanMs = 7LL * 24 * 3600 * 1000;
constexpr int64_t kFirstSerial = 200'000;
constexpr int kTimedRequests = 20;
constexpr int kCpuWindowSeconds = 20;
// Step names by index: FateOf's failAt and MakeRows's step loop index this array, so index 4 means
// past the last step.
const char* const kRecipe[] = {"identity", "voice", "gps", "firmware"};

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "kr_dashboard_bench: %s\n", what.c_str());
  std::exit(1);
}

// One unit of the fill: which step fails (4: none) and why.
struct Fate {
  int failAt;
  const char* reason;
};

// The tests run in order, so a number divisible by both 17 and 29 takes the first one. For
// example, 493 fails at gps (step index 2), not at voice.
Fate FateOf(int i) {
  if (i % 17 == 0) return {2, "gps: no fix within 60 s"};
  if (i % 29 == 0) return {1, "voice: checksum error"};
  if (i % 97 == 0) return {3, "firmware: device refused the image"};
  return {4, ""};
}

// Units are kSpanMs / kUnits = 6,048 ms apart. Unit 100,000 ends exactly at `now`, and unit 1 ends
// 6,048 ms after the start of the seven days.
int64_t EndedAt(int i, int64_t now) {
  return now - kSpanMs + int64_t(i) * (kSpanMs / kUnits);
}

// The rows of the fill as tab-separated text, one string per table, in the columns that
// Fill's statements name; \N is NULL.
struct Rows {
  std::string units, steps, serials;
};

// For odd i, `station` is bench-a, and for even i it is bench-b. `port` cycles through
// COM3..COM26. Only passing units get a serial (kFirstSerial + i); the others carry \N. Every unit
// starts 95 s before it ends. Passing units carry an empty reason field, so it is inserted as
// empty text, not NULL.
Rows MakeRows(int64_t now) {
  Rows rows;
  for (int i = 1; i <= kUnits; ++i) {
    const Fate fate = FateOf(i);
    const bool ok = fate.failAt == 4;
    const int64_t ended = EndedAt(i, now);
    const std::string serial = ok ? std::to_string(kFirstSerial + i) : "\\N";
    std::ostringstream unit;
    unit << i << "\tbench-" << (i % 2 ? 'a' : 'b') << "\tCOM" << 3 + i % kLivePorts << '\t'
         << serial << "\tV2.1\t" << (ok ? "V2.2" : "V2.1") << '\t' << (ok ? "ok" : "failed") << '\t'
         << fate.reason << "\t0\t" << ended - 95'000 << '\t' << ended << '\n';
    rows.units += unit.str();
    // A passing unit (failAt 4) gets all four steps. A failing one stops at its failing step: unit
    // 17 gets identity ok, voice ok and gps failed, with seq 1 to 3.
    for (int s = 0; s <= std::min(fate.failAt, 3); ++s) {
      const bool failed = s == fate.failAt;
      rows.steps += std::to_string(i) + '\t' + std::to_string(s + 1) + '\t' + kRecipe[s] + '\t' +
                    (failed ? "failed" : "ok") + "\t20.5\t" + (failed ? fate.reason : "") + '\n';
    }
    // Serial rows exist only for passing units, and all of them name bench-a/COM3 whatever the
    // unit's own station and port.
    if (ok) {
      const std::string at = std::to_string(ended);
      rows.serials += serial + "\tbench\tverified\t\\N\tbench-a\tCOM3\t" + std::to_string(i) +
                      '\t' + at + '\t' + at + '\t' + at + '\n';
    }
  }
  return rows;
}

const char kUnitColumns[] =
    "id, station, port, serial, fw_before, fw_after, verdict, reason, rework, started_at, "
    "ended_at";
const char kStepColumns[] = "unit_id, seq, name, result, seconds, message";
const char kSerialColumns[] =
    "serial, series, state, void_reason, station, port, unit_id, reserved_at, written_at, "
    "verified_at";

// Empty fields are kept: "a\t\tb" gives three fields, and a trailing separator gives a trailing
// empty field. FillSqlite also uses it only to count columns, where the leading spaces left on the
// names do not matter.
std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (size_t at; (at = line.find(separator, start)) != std::string::npos; start = at + 1) {
    fields.push_back(line.substr(start, at - start));
  }
  fields.push_back(line.substr(start));
  return fields;
}

// The file's schema must already exist; Bench opens the store before calling this. All three
// tables go in one transaction, with one prepared INSERT per table and one ? for each column.
void FillSqlite(const std::string& path, const Rows& rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) Die("cannot open " + path);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  const std::pair<const char*, const std::string*> tables[] = {
      {"units", &rows.units}, {"steps", &rows.steps}, {"serials", &rows.serials}};
  for (const auto& [table, text] : tables) {
    const std::string columns = table == std::string("units")   ? kUnitColumns
                                : table == std::string("steps") ? kStepColumns
                                                                : kSerialColumns;
    const size_t count = Split(columns, ',').size();
    std::string marks = "?";
    for (size_t i = 1; i < count; ++i) marks += ", ?";
    sqlite3_stmt* insert = nullptr;
    const std::string sql =
        std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr) != SQLITE_OK) {
      Die(sqlite3_errmsg(db));
    }
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
      const auto fields = Split(line, '\t');
      for (size_t i = 0; i < fields.size(); ++i) {
        if (fields[i] == "\\N") {
          sqlite3_bind_null(insert, int(i + 1));
        } else {
          // SQLITE_TRANSIENT makes SQLite copy the text, which is needed because `fields` is
          // rebuilt for every line.
          sqlite3_bind_text(insert, int(i + 1), fields[i].c_str(), -1, SQLITE_TRANSIENT);
        }
      }
      if (sqlite3_step(insert) != SQLITE_DONE) Die(sqlite3_errmsg(db));
      // Reset keeps the bindings but lets the same statement run again for the next row.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  // Sets the series' next_serial one past the highest serial written by the fill: 200,000 +
  // 100,000 + 1 = 300,001.
  const std::string next =
      "UPDATE series SET next_serial = " + std::to_string(kFirstSerial + kUnits + 1) +
      " WHERE name = 'bench'";
  sqlite3_exec(db, next.c_str(), nullptr, nullptr, nullptr);
  if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(db));
  sqlite3_close(db);
}

// The rows go in through COPY ... FROM STDIN in text format, where tabs separate columns and \N
// means NULL; this is why MakeRows builds that format.
void FillPostgres(const std::string& url, const Rows& rows) {
  PGconn* db = PQconnectdb(url.c_str());
  if (PQstatus(db) != CONNECTION_OK) Die(PQerrorMessage(db));
  auto exec = [db](const std::string& sql) {
    PGresult* result = PQexec(db, sql.c_str());
    const auto status = PQresultStatus(result);
    // A COPY statement answers PGRES_COPY_IN rather than a completion, so exec has to accept that
    // too.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK && status != PGRES_COPY_IN) {
      Die(sql + ": " + PQerrorMessage(db));
    }
    PQclear(result);
  };
  exec("BEGIN");
  const std::pair<std::string, const std::string*> tables[] = {
      {std::string("units (") + kUnitColumns + ")", &rows.units},
      {std::string("steps (") + kStepColumns + ")", &rows.steps},
      {std::string("serials (") + kSerialColumns + ")", &rows.serials}};
  for (const auto& [table, text] : tables) {
    exec("COPY " + table + " FROM STDIN");
    if (PQputCopyData(db, text->data(), int(text->size())) != 1 || PQputCopyEnd(db, nullptr) != 1) {
      Die(PQerrorMessage(db));
    }
    // Only after PQputCopyEnd does the server report whether the COPY itself succeeded.
    PGresult* result = PQgetResult(db);
    if (PQresultStatus(result) != PGRES_COMMAND_OK) Die(PQerrorMessage(db));
    PQclear(result);
  }
  // The ids were inserted explicitly, so the serial sequence of units.id has not advanced; setting
  // it to kUnits makes the next generated id 100,001.
  exec("SELECT setval(pg_get_serial_sequence('units', 'id'), " + std::to_string(kUnits) + ")");
  exec("UPDATE series SET next_serial = " + std::to_string(kFirstSerial + kUnits + 1) +
       " WHERE name = 'bench'");
  exec("COMMIT");
  // Runs after COMMIT so that PostgreSQL's planner has statistics for the freshly loaded rows.
  exec("ANALYZE");
  PQfinish(db);
}

// A child process of kr-dashboard-driver, its standard output on a pipe.
struct Child {
  pid_t pid = -1;
  FILE* out = nullptr;

  // The child points its standard output at the pipe's write end and execs the driver, exiting
  // with 127 if execv fails. The parent closes its copy of the write end, so reads reach
  // end-of-file once the child is gone.
  explicit Child(const std::vector<std::string>& args) {
    int ends[2];
    if (pipe(ends) != 0) Die("no pipe");
    pid = fork();
    if (pid == 0) {
      dup2(ends[1], 1);
      close(ends[0]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(KR_DASHBOARD_DRIVER));
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(ends[1]);
    out = fdopen(ends[0], "r");
  }
  // SIGTERM is followed by waitpid, so the driver is reaped before the pipe is closed.
  ~Child() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
    }
    if (out) fclose(out);
  }
  std::string Line() {
    char text[512];
    // Reads at most 511 characters; returns "" on end-of-file or error.
    return fgets(text, sizeof text, out) ? std::string(text) : "";
  }
  double CpuSeconds() const {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), {});
    // The command name in /proc/<pid>/stat is wrapped in parentheses and may hold spaces, so
    // parsing starts two characters after the last ')', at field 3 (state).
    std::istringstream fields(all.substr(all.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    // Fields 14 and 15 are counted in clock ticks, and sysconf(_SC_CLK_TCK) turns the ticks into
    // seconds.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
    }
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
  }
};

void TimeRequests(httplib::Client& client, const std::string& what, const std::string& path) {
  std::vector<double> ms;
  size_t bytes = 0;
  // Sends 21 requests and times the last 20. With 20 sorted times, ms[10] is the upper of the two
  // middle values.
  for (int i = 0; i <= kTimedRequests; ++i) {
    const auto start = Clock::now();
    const auto response = client.Get(path);
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!response || response->status != 200) Die(path + " was not answered");
    bytes = response->body.size();
    if (i > 0) ms.push_back(took);  // the first warms the caches
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  %-22s median %6.1f ms   max %6.1f ms   (%zu bytes)\n", what.c_str(),
              ms[ms.size() / 2], ms.back(), bytes);
}

void Bench(const std::string& name, const std::string& location) {
  std::printf("%s: %d units, %d live ports\n", name.c_str(), kUnits, kLivePorts);
  {
    // This scope ends before the fill, which writes to the database directly. The series spans
    // 200,000 to 400,000 (kFirstSerial to kFirstSerial + 2 * kUnits).
    auto opened = kr::store::OpenStore(location);
    if (!opened.ok()) Die(opened.message);
    if (!opened.value->OpenSeries("bench", kFirstSerial, kFirstSerial + 2 * kUnits).ok()) {
      Die("cannot open the series");
    }
  }
  const auto fillStart = Clock::now();
  const Rows rows = MakeRows(kr::dashboard::SystemNowMs());
  if (name == "sqlite") {
    FillSqlite(location, rows);
  } else {
    FillPostgres(location, rows);
  }
  std::printf("  filled in %.1f s\n",
              std::chrono::duration<double>(Clock::now() - fillStart).count());

  // The live child is given kCpuWindowSeconds + 8 = 28 s.
  Child live({"live", location, std::to_string(kLivePorts), std::to_string(kCpuWindowSeconds + 8)});
  Child serve({"serve", location, "127.0.0.1:0"});
  // The dashboard is asked for port 0, and its first output line supplies the real one. The text
  // after the last ':' is parsed: "...:41234\n" gives 41234, since stoi stops at the newline.
  const std::string started = serve.Line();
  const auto at = started.rfind(':');
  if (at == std::string::npos) Die("the dashboard did not start: " + started);
  const int port = std::stoi(started.substr(at + 1));
  std::this_thread::sleep_for(2s);  // the live ports have all reported

  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(30, 0);
  TimeRequests(client, "/api/line", "/api/line");
  TimeRequests(client, "/api/shift (12 h)", "/api/shift");
  TimeRequests(client, "/api/unit/<serial>",
               "/api/unit/" + std::to_string(kFirstSerial + kUnits / 2));

  // One page follows the line while the ports change.
  std::atomic<int> events{0};
  std::atomic<bool> stop{false};
  httplib::Client page("127.0.0.1", port);
  std::thread follower([&] {
    // Counts chunks that hold a newline and "event: line". A chunk holding several events counts
    // once. Returning false once `stop` is set ends the stream.
    page.Get("/events", [&](const char* data, size_t size) {
      events += int(std::count(data, data + size, '\n') > 0 &&
                    std::string(data, size).find("event: line") != std::string::npos);
      return !stop;
    });
  });
  // Only the serve child's CPU is sampled, before and after the window, so the dashboard's share
  // excludes the live driver and this process.
  const double cpuStart = serve.CpuSeconds();
  const auto wallStart = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(kCpuWindowSeconds));
  const double cpu = serve.CpuSeconds() - cpuStart;
  const double wall = std::chrono::duration<double>(Clock::now() - wallStart).count();
  stop = true;
  // Stopping the client closes the connection, so a Get still blocked on the stream returns and
  // the follower can be joined.
  page.stop();
  follower.join();
  std::printf("  live: %d line events in %.0f s; dashboard CPU %.2f s = %.2f %% of one core\n",
              events.load(), wall, cpu, 100.0 * cpu / wall);
}

}  // namespace

int main(int argc, char** argv) {
  // With SIGPIPE ignored, writing to a closed pipe or socket fails with an error instead of ending
  // the benchmark.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> kinds(argv + 1, argv + argc);
  if (kinds.empty()) kinds = {"sqlite", "postgresql"};
  for (const auto& kind : kinds) {
    if (kind == "sqlite") {
      // mkdtemp replaces the XXXXXX in place, so `folder` then holds the created directory's name.
      char folder[] = "/tmp/kr-dashboard-bench-XXXXXX";
      if (!mkdtemp(folder)) Die("no temporary folder");
      Bench(kind, std::string(folder) + "/kr-station.db");
      // KR_BENCH_KEEP keeps the filled store for a look with other tools.
      if (std::getenv("KR_BENCH_KEEP")) {
        std::printf("  the store stays at %s/kr-station.db\n", folder);
      } else {
        std::filesystem::remove_all(folder);
      }
    } else if (kind == "postgresql") {
      // The database URL comes from CreateDatabase.
      kr::testing::PgServer server;
      std::string error, url;
      if (!server.Start(error) || !server.CreateDatabase("kr_bench", url, error)) Die(error);
      Bench(kind, url);
      server.Stop();
    } else {
      Die("unknown database " + kind + " (sqlite, postgresql)");
    }
  }
  return 0;
}
