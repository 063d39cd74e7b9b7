// The station on its store under faults: kills of the station and of its workers, Ctrl-C,
// several stations on one store, a used-up range and stores it must refuse, each on a SQLite
// file and on a private PostgreSQL database, against kr-sim devices. After every case the
// store must be sound and settled, and what the devices hold must agree with it: no number
// written to two units, the number each unit holds verified.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "identity/identity_record.h"
#include "pg_server.h"
#include "pty_line.h"
#include "sim_process.h"
#include "store/store.h"
#include "work_folder.h"

namespace kr {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using testing::CliProcess;
using testing::Lines;
using testing::SimProcess;
using testing::Until;

enum class Backend { kSqlite, kPostgres };

const char* BackendName(Backend backend) {
  return backend == Backend::kSqlite ? "SQLite" : "PostgreSQL";
}

// Whether any kr-upgrade process (a station, or a worker it left behind) still runs.
bool AnyProgramRunning() {
  const std::vector<long> running = testing::KrUpgradeProcesses();
  return !std::all_of(running.begin(), running.end(), testing::ProcessEnded);
}

class StoreFaults : public ::testing::Test {
 public:
  // A fresh store of `backend` for one case.
  bool FreshStore(Backend backend, const std::string& name) {
    if (backend == Backend::kSqlite) {
      location = work.Path() + "/" + name + ".db";
      return true;
    }
    std::string error;
    testing::PgServer* server = testing::SharedPgServer(error);
    if (!server) {
      ADD_FAILURE() << error;
      return false;
    }
    const bool made = server->CreateDatabase(name, location, error, "sekrit");
    EXPECT_TRUE(made) << error;
    return made;
  }

  void StartDevices(int count) {
    for (int com = 3; com < 3 + count; ++com) {
      auto& sim = sims[com];
      sim = std::make_unique<SimProcess>();
      testing::SimLaunch launch;
      launch.link = coms.PathOf(com);
      ASSERT_TRUE(sim->Start(launch));
    }
  }

  static std::string Ports(int first, int count) {
    std::string list;
    for (int com = first; com < first + count; ++com)
      list += (list.empty() ? "COM" : ",COM") + std::to_string(com);
    return list;
  }

  // The arguments of a station named `name` on `ports` over this case's store.
  std::vector<std::string> Station(const std::string& name, const std::string& ports,
                                   const std::string& from = "1000",
                                   const std::string& to = "1999") const {
    return {"--json",        "station", "--ports",     ports, "--recipe", "identity,firmware",
            "--serial-from", from,      "--serial-to", to,    "--db",     location,
            "--station",     name};
  }

  // Waits until every kr-upgrade has ended: a killed station's workers finish their step.
  void AwaitQuiet() {
    EXPECT_TRUE(Until([] { return !AnyProgramRunning(); }, seconds(60)));
  }

  // Runs the station to its end, as the line does after a fault: it settles what is left.
  int Settle(const std::string& name, const std::string& ports) {
    const testing::CliRun run = testing::RunCli(Station(name, ports), work.Path(), seconds(120));
    said += run.out + run.err;
    return run.status;
  }

  // The numbers each device was given, in order, as its kr-sim report shows.
  std::map<int, std::vector<int64_t>> WrittenNumbers() const {
    std::map<int, std::vector<int64_t>> written;
    for (const auto& [com, sim] : sims)
      for (const std::string& line : sim->ReportLines()) {
        static const std::string kWrite = "identity-write ";
        if (line.compare(0, kWrite.size(), kWrite) != 0) continue;
        std::vector<uint8_t> bytes;
        for (size_t i = kWrite.size(); i + 1 < line.size(); i += 2)
          bytes.push_back(uint8_t(std::stoi(line.substr(i, 2), nullptr, 16)));
        if (bytes.size() < kIdentityRecordSize) continue;
        written[com].push_back(IdentityRecord::Decode(bytes.data()).serialNumber);
      }
    return written;
  }

  // What must hold after every case.
  void CheckInvariants() {
    auto opened = store::OpenStore(location);
    ASSERT_TRUE(opened.ok()) << opened.message;
    store::Store& db = *opened.value;
    const auto findings = db.CheckInvariants(true);
    ASSERT_TRUE(findings.ok()) << findings.message;
    for (const std::string& finding : findings.value) ADD_FAILURE() << finding;

    std::map<int64_t, std::set<int>> devicesOf;
    for (const auto& [com, numbers] : WrittenNumbers()) {
      for (int64_t number : numbers) devicesOf[number].insert(com);
      // The number the unit holds now is verified, never void or left open.
      const auto held = db.FindSerial(numbers.back());
      ASSERT_TRUE(held.ok() && held.value) << "COM" << com << " holds " << numbers.back();
      EXPECT_EQ(held.value->state, store::SerialState::kVerified)
          << "COM" << com << " holds " << numbers.back() << ", "
          << store::SerialStateName(held.value->state) << " " << held.value->voidReason;
    }
    for (const auto& [number, devices] : devicesOf)
      EXPECT_EQ(devices.size(), 1u) << "number " << number << " written to several units";

    // Every number verified is held by the unit attempt it went to (the store checks that
    // the attempt ended holding it).
    const auto series = db.Series();
    ASSERT_TRUE(series.ok()) << series.message;
    for (const store::SeriesInfo& info : series.value)
      for (int64_t serial = info.first; serial < info.next; ++serial) {
        const auto number = db.FindSerial(serial);
        ASSERT_TRUE(number.ok() && number.value) << serial;
        if (number.value->state == store::SerialState::kVerified) {
          EXPECT_TRUE(number.value->unitId) << "number " << serial << " has no unit row";
        }
      }
    // Each unit that passed has its row, holding a verified number.
    const auto units = db.Units(store::UnitQuery{});
    ASSERT_TRUE(units.ok()) << units.message;
    for (const store::UnitRecord& unit : units.value) {
      EXPECT_NE(unit.verdict, store::Verdict::kRunning) << "unit " << unit.id << " left running";
      if (unit.verdict == store::Verdict::kOk) {
        EXPECT_TRUE(unit.serial.has_value()) << "unit " << unit.id;
      }
    }
    // The password of the store's URL shows nowhere.
    EXPECT_EQ(said.find("sekrit"), std::string::npos) << said;
  }

  testing::ComFolder coms;
  testing::WorkFolder work;
  std::map<int, std::unique_ptr<SimProcess>> sims;
  std::string location;
  std::string said;  // everything the stations of the case said
  std::mt19937 random{20261213};
};

struct StoreFault {
  const char* name;
  int devices;           // kr-sim devices on COM3, COM4, ...
  std::set<Backend> on;  // the stores it runs on
  bool settled;          // the store must be sound and settled afterwards
  // Runs the case; how many rounds it ran.
  std::function<int(StoreFaults&)> run;
};

const std::set<Backend> kBoth = {Backend::kSqlite, Backend::kPostgres};

int KillStationRounds(StoreFaults& t) {
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    CliProcess station;
    EXPECT_TRUE(station.Start(t.Station("line-1", StoreFaults::Ports(3, 3)), t.work.Path()));
    std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<>(0, 2500)(t.random)));
    station.Signal(SIGKILL);
    station.Wait(seconds(5));
    t.said += station.Out() + station.Err();
    t.AwaitQuiet();
  }
  EXPECT_EQ(t.Settle("line-1", StoreFaults::Ports(3, 3)), 0) << t.said;
  return kRounds;
}

int KillWorker(StoreFaults& t) {
  CliProcess station;
  EXPECT_TRUE(station.Start(t.Station("line-1", StoreFaults::Ports(3, 2)), t.work.Path()));
  long pid = -1;
  Until(
      [&] {
        for (const std::string& line : Lines(station.Out())) {
          const auto event = nlohmann::json::parse(line, nullptr, false);
          if (event.is_object() && event.value("event", "") == "worker")
            return (pid = event.value("pid", -1L)) > 0;
        }
        return false;
      },
      seconds(30));
  EXPECT_GT(pid, 0);
  std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<>(0, 1500)(t.random)));
  ::kill(pid_t(pid), SIGKILL);
  const int status = station.Wait(seconds(120));
  t.said += station.Out() + station.Err();
  EXPECT_TRUE(status == 0 || status == 8) << status << t.said;
  t.AwaitQuiet();
  return 1;
}

int Interrupt(StoreFaults& t) {
  CliProcess station;
  EXPECT_TRUE(station.Start(t.Station("line-1", StoreFaults::Ports(3, 3)), t.work.Path()));
  std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<>(200, 2000)(t.random)));
  station.Signal(SIGINT);
  const int status = station.Wait(seconds(120));
  t.said += station.Out() + station.Err();
  EXPECT_TRUE(status == 0 || status == 9) << status << t.said;
  t.AwaitQuiet();
  return 1;
}

// `count` stations of two ports each, all at once on the one store and series.
int SeveralStations(StoreFaults& t, int count) {
  std::vector<std::unique_ptr<CliProcess>> stations;
  for (int n = 0; n < count; ++n) {
    stations.push_back(std::make_unique<CliProcess>());
    EXPECT_TRUE(stations.back()->Start(
        t.Station("line-" + std::to_string(n + 1), StoreFaults::Ports(3 + 2 * n, 2)),
        t.work.Path()));
  }
  for (auto& station : stations) {
    EXPECT_EQ(station->Wait(seconds(120)), 0) << station->Out() << station->Err();
    t.said += station->Out() + station->Err();
  }
  return 1;
}

int RangeUsedUp(StoreFaults& t) {
  const testing::CliRun run = testing::RunCli(
      t.Station("line-1", StoreFaults::Ports(3, 3), "5000", "5001"), t.work.Path(), seconds(120));
  t.said += run.out + run.err;
  EXPECT_EQ(run.status, 10) << t.said;
  EXPECT_NE(t.said.find("used up"), std::string::npos) << t.said;
  t.AwaitQuiet();
  return 1;
}

// The station refuses to start with `reason` in its message, before any worker.
int Refused(StoreFaults& t, const std::vector<std::string>& args, const std::string& reason) {
  const testing::CliRun run = testing::RunCli(args, t.work.Path(), seconds(60));
  t.said += run.out + run.err;
  EXPECT_EQ(run.status, 7) << t.said;
  EXPECT_NE(t.said.find(reason), std::string::npos) << t.said;
  EXPECT_EQ(t.said.find("\"event\":\"worker\""), std::string::npos) << t.said;
  return 1;
}

// Runs a station on three devices while `outage` happens to the server; it must go on after.
int ThroughOutage(StoreFaults& t, const std::function<void(testing::PgServer&)>& outage) {
  std::string error;
  testing::PgServer* server = testing::SharedPgServer(error);
  EXPECT_TRUE(server) << error;
  if (!server) return 0;
  CliProcess station;
  EXPECT_TRUE(station.Start(t.Station("line-1", StoreFaults::Ports(3, 3)), t.work.Path()));
  // In the middle of the run: the station has opened its store and started its workers (a
  // store it cannot reach at start is refused instead).
  EXPECT_TRUE(Until([&] { return station.Out().find("\"event\":\"worker\"") != std::string::npos; },
                    seconds(30)));
  std::this_thread::sleep_for(milliseconds(std::uniform_int_distribution<>(0, 800)(t.random)));
  outage(*server);
  const int status = station.Wait(seconds(180));
  t.said += station.Out() + station.Err();
  EXPECT_EQ(status, 0) << t.said;
  t.AwaitQuiet();
  return 1;
}

// The station noticed the outage, held new units back while the server was away, and went on.
void ExpectHeldWhileAway(const StoreFaults& t) {
  bool away = false, noticed = false;
  for (const std::string& line : Lines(t.said)) {
    const auto event = nlohmann::json::parse(line, nullptr, false);
    if (!event.is_object()) continue;
    const std::string name = event.value("event", "");
    if (name == "database-away") away = noticed = true;
    if (name == "database-back") away = false;
    EXPECT_FALSE(away && name == "unit-started") << line;
  }
  EXPECT_TRUE(noticed) << t.said;
  EXPECT_FALSE(away) << t.said;
}

int ServerStoppedTwice(StoreFaults& t) {
  const int rounds = ThroughOutage(t, [](testing::PgServer& server) {
    for (int round = 0; round < 2; ++round) {
      EXPECT_TRUE(server.Halt());
      std::this_thread::sleep_for(seconds(3));
      EXPECT_TRUE(server.Resume());
      std::this_thread::sleep_for(milliseconds(700));
    }
  });
  ExpectHeldWhileAway(t);
  return rounds;
}

int ServerPaused(StoreFaults& t) {
  const int rounds = ThroughOutage(t, [](testing::PgServer& server) {
    server.Freeze(true);
    std::this_thread::sleep_for(seconds(10));
    server.Freeze(false);
  });
  // A server that answers nothing is noticed too, not only one that refuses connections.
  ExpectHeldWhileAway(t);
  return rounds;
}

// A second station under a name that a running station uses is refused: the two would close
// and settle each other's units and numbers.
int SameNameTwice(StoreFaults& t) {
  CliProcess first;
  std::vector<std::string> looping = t.Station("line-1", "COM3");
  looping.insert(looping.begin() + 2, "--loop");
  EXPECT_TRUE(first.Start(looping, t.work.Path()));
  EXPECT_TRUE(Until([&] { return first.Out().find("\"event\":\"worker\"") != std::string::npos; },
                    seconds(30)));
  std::vector<std::string> second = t.Station("line-1", "COM4");
  second.insert(second.begin() + 2, "--loop");
  const int rounds = Refused(t, second, "station line-1 is running on ");
  first.Signal(SIGINT);
  EXPECT_EQ(first.Wait(seconds(60)), 0) << first.Out() << first.Err();
  t.said += first.Out() + first.Err();
  return rounds;
}

// A store this station may read but not write: refused at start, untouched. Root writes
// to any file, so as root the station runs as "nobody", in a folder of its own.
int ReadOnlyStore(StoreFaults& t) {
  char pattern[] = "/tmp/kr-read-only-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  ::chmod(folder.c_str(), 0755);
  const std::string file = folder + "/kr-station.db";
  {
    auto opened = store::OpenStore(file);
    EXPECT_TRUE(opened.ok() && opened.value->OpenSeries("default", 1000, 1999).ok());
  }
  ::chmod(file.c_str(), 0444);
  const auto before = std::filesystem::last_write_time(file);
  // A copy of the program in that folder: "nobody" may not reach the build folder.
  const std::string program = folder + "/kr-upgrade";
  std::filesystem::copy_file(KR_UPGRADE_PATH, program);
  // --loop: the station opens its store before it looks at any port.
  std::string command = "cd '" + folder + "' && ";
  if (::geteuid() == 0) command += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  command += program +
             " --json station --loop --ports COM3 --recipe identity --serial-from 1000 "
             "--serial-to 1999 --station line-1 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  EXPECT_NE(pipe, nullptr);
  if (!pipe) return 0;
  char buffer[512];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    t.said.append(buffer, got);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status << t.said;
  EXPECT_NE(t.said.find("read-only"), std::string::npos) << t.said;
  EXPECT_EQ(t.said.find("\"event\":\"worker\""), std::string::npos) << t.said;
  EXPECT_TRUE(std::filesystem::last_write_time(file) == before);
  std::filesystem::remove_all(folder);
  return 1;
}

const StoreFault kStoreFaults[] = {
    {"the station killed at random moments and started again", 3, kBoth, true, KillStationRounds},
    {"a worker killed at a random moment", 2, kBoth, true, KillWorker},
    {"the station stopped with Ctrl-C", 3, kBoth, true, Interrupt},
    {"two stations on one store", 4, kBoth, true,
     [](StoreFaults& t) { return SeveralStations(t, 2); }},
    {"three stations on one store", 6, kBoth, true,
     [](StoreFaults& t) { return SeveralStations(t, 3); }},
    {"the range used up", 3, kBoth, true, RangeUsedUp},
    {"the server stopped hard and started again, twice",
     3,
     {Backend::kPostgres},
     true,
     ServerStoppedTwice},
    {"the server paused for ten seconds", 3, {Backend::kPostgres}, true, ServerPaused},
    {"a second station under the name of a running one", 1, kBoth, true, SameNameTwice},
    {"a range that overlaps another series", 1, kBoth, false,
     [](StoreFaults& t) {
       auto opened = store::OpenStore(t.location);
       EXPECT_TRUE(opened.ok() && opened.value->OpenSeries("other", 1500, 2500).ok());
       EXPECT_TRUE(opened.ok()) << opened.message;
       opened.value.reset();
       return Refused(t, t.Station("line-1", "COM3"), "series default");
     }},
    {"a file that is not a store",
     1,
     {Backend::kSqlite},
     false,
     [](StoreFaults& t) {
       std::ofstream(t.location) << "these are not the rows you are looking for\n";
       return Refused(t, t.Station("line-1", "COM3"), "cannot use the store " + t.location);
     }},
    {"a store file that is read-only", 1, {Backend::kSqlite}, false, ReadOnlyStore},
    {"a URL that reaches no server",
     1,
     {Backend::kPostgres},
     false,
     [](StoreFaults& t) {
       t.location = "postgresql://station:sekrit@127.0.0.1:1/kr";
       return Refused(t, t.Station("line-1", "COM3"), "postgresql://station:***@127.0.0.1:1/kr");
     }},
    {"a URL that cannot be read",
     1,
     {Backend::kPostgres},
     false,
     [](StoreFaults& t) {
       t.location = "postgresql://station:sekrit@[::1/kr";
       return Refused(t, t.Station("line-1", "COM3"), "cannot use the store postgresql://");
     }},
};

TEST_F(StoreFaults, EveryFaultLeavesTheStoreSoundOnBothDatabases) {
  int caseNumber = 0;
  for (const StoreFault& fault : kStoreFaults)
    for (Backend backend : fault.on) {
      SCOPED_TRACE(std::string(fault.name) + " on " + BackendName(backend));
      said.clear();
      if (!FreshStore(backend, "case" + std::to_string(++caseNumber))) continue;
      StartDevices(fault.devices);
      const int rounds = fault.run(*this);
      if (fault.settled && !HasFatalFailure()) CheckInvariants();
      std::printf("[ case ] %s on %s: %d round(s)\n", fault.name, BackendName(backend), rounds);
      AwaitQuiet();
      sims.clear();
    }
}

}  // namespace
}  // namespace kr
