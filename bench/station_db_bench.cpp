// The station on its store, timed, on PostgreSQL (a private server) and on SQLite (one file):
//
// 1. The line: three stations of eight kr-sim --baud-pace devices each (24 units at once)
//    with the identity and firmware recipe, against one station on one device. Prints the
//    wall time of the 24 over the one's (aim at most 1.05), the median and 99th percentile of
//    the stations' allocations (the store's answer to a number, recorded written), and the
//    CPU of all stations and workers over the wall time (aim under 5 % of one core).
// 2. The store alone, as a factory many times larger would load it: 64 stations of 16 ports
//    (threads with a connection each, no devices) allocating and recording units and steps
//    as fast as they can. Prints allocations per second, their 99th percentile (aim at least
//    500 per second, p99 under 50 ms on PostgreSQL) and the duplicates among them (zero).
//
//   kr_station_db_bench [postgresql|sqlite]...   both when none is named
//   KR_BENCH_SECONDS=N shortens the store's run (60 s by default); KR_BENCH_PART=line or
//   store runs only that part.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli_process.h"
#include "pg_server.h"
#include "sim_process.h"
#include "store/store.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kStations = 3;
constexpr int kPortsPerStation = 8;
constexpr int kFactoryStations = 64;
constexpr int kFactoryPorts = 16;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "kr_station_db_bench: %s\n", what.c_str());
  std::exit(1);
}

double Seconds(Clock::duration span) {
  return std::chrono::duration<double>(span).count();
}

double CpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The value at fraction `at` (0.5: the median) of `values`, which it sorts.
double Percentile(std::vector<double>& values, double at) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(at * double(values.size())))];
}

// A fresh store for one part of the run: a file in `folder`, or a database on the server.
std::string FreshStore(const std::string& backend, const std::string& name,
                       const std::string& folder) {
  if (backend == "sqlite") return folder + "/" + name + ".db";
  std::string error, url;
  kr::testing::PgServer* server = kr::testing::SharedPgServer(error);
  if (!server || !server->CreateDatabase(name, url, error)) Die(error);
  return url;
}

std::string Ports(int first, int count) {
  std::string list;
  for (int com = first; com < first + count; ++com)
    list += (list.empty() ? "COM" : ",COM") + std::to_string(com);
  return list;
}

struct LineRun {
  double wall = 0;
  double cpu = 0;
  std::vector<double> allocationMs;
};

// `stations` stations started at once, station n on the `ports` devices from COM(first + n *
// ports); ends when all have.
LineRun RunLine(const std::string& store, const std::string& folder, int first, int stations,
                int ports) {
  // The device's programming wait counts changes of the clock's seconds: every run starts at
  // the same point of a second to wait alike.
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::this_thread::sleep_for(std::chrono::milliseconds(1100) -
                              (now - std::chrono::duration_cast<std::chrono::seconds>(now)));
  LineRun run;
  const double cpuStart = CpuSeconds();
  const Clock::time_point start = Clock::now();
  std::vector<std::unique_ptr<kr::testing::CliProcess>> running;
  for (int n = 0; n < stations; ++n) {
    running.push_back(std::make_unique<kr::testing::CliProcess>());
    if (!running.back()->Start(
            {"--json", "station", "--ports", Ports(first + n * ports, ports), "--recipe",
             "identity,firmware", "--serial-from", "100000", "--serial-to", "999999", "--db", store,
             "--station", "bench-" + std::to_string(first) + "-" + std::to_string(n)},
            folder))
      Die("a station did not start");
  }
  for (auto& station : running) {
    const int status = station->Wait(std::chrono::minutes(10));
    if (status != 0)
      Die("a station ended with " + std::to_string(status) + ":\n" + station->Out() +
          station->Err());
  }
  run.wall = Seconds(Clock::now() - start);
  run.cpu = CpuSeconds() - cpuStart;
  for (auto& station : running)
    for (const std::string& line : kr::testing::Lines(station->Out())) {
      const auto event = nlohmann::json::parse(line, nullptr, false);
      if (event.is_object() && event.value("event", "") == "serial-issued")
        run.allocationMs.push_back(event.value("ms", 0.0));
    }
  return run;
}

void BenchLine(const std::string& backend, const std::string& folder) {
  // COM1..COM24 for the three stations, COM25 for the one device alone.
  constexpr int kDevices = kStations * kPortsPerStation + 1;
  std::vector<std::unique_ptr<kr::testing::SimProcess>> sims;
  for (int com = 1; com <= kDevices; ++com) {
    sims.push_back(std::make_unique<kr::testing::SimProcess>());
    kr::testing::SimLaunch launch;
    launch.args = {"--baud-pace"};
    launch.link = folder + "/COM" + std::to_string(com);
    if (!sims.back()->Start(launch)) Die("kr-sim did not start");
  }
  const std::string store = FreshStore(backend, "line", folder);
  const LineRun one = RunLine(store, folder, kDevices, 1, 1);
  LineRun line = RunLine(store, folder, 1, kStations, kPortsPerStation);
  const size_t allocations = line.allocationMs.size();
  std::printf("%s, the line: 3 stations of 8 kr-sim --baud-pace devices, identity and firmware\n",
              backend.c_str());
  std::printf("  one device        %.3f s wall\n", one.wall);
  std::printf("  24 devices        %.3f s wall, %.3f s CPU (stations and workers)\n", line.wall,
              line.cpu);
  std::printf("  wall ratio        %.4f  (24 devices over one; aim at most 1.05)\n",
              line.wall / one.wall);
  std::printf("  allocations       %zu, median %.2f ms, p99 %.2f ms\n", allocations,
              Percentile(line.allocationMs, 0.5), Percentile(line.allocationMs, 0.99));
  std::printf("  CPU share         %.2f %% of one core (aim under 5 %%)\n",
              100.0 * line.cpu / line.wall);
}

// One simulated station of the factory: its ports take turns, each unit allocated, written,
// two steps, verified and ended, as a station records them.
struct FactoryStation {
  std::vector<int64_t> serials;
  std::vector<double> allocationMs;
  std::string failure;
  int64_t retries = 0;  // calls answered busy and made again

  // The call, made again while the store answers busy or unreachable, as a station does.
  template <typename Call>
  auto Retrying(Call call) -> decltype(call()) {
    for (;;) {
      auto result = call();
      if (result.status != kr::store::Status::kUnreachable) return result;
      ++retries;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // Whether the store took the call; its message kept when not.
  bool Kept(const kr::store::Result& result) {
    if (!result.ok()) failure = "a unit could not be recorded: " + result.message;
    return result.ok();
  }

  void Run(const std::string& location, int index, Clock::time_point until) {
    auto opened = kr::store::OpenStore(location);
    if (!opened.ok()) {
      failure = opened.message;
      return;
    }
    kr::store::Store& store = *opened.value;
    const std::string station = "factory-" + std::to_string(index);
    for (int64_t unit = 0; Clock::now() < until; ++unit) {
      const std::string port = "COM" + std::to_string(1 + unit % kFactoryPorts);
      const Clock::time_point asked = Clock::now();
      const std::string request = station + "/" + port + "/" + std::to_string(unit);
      const auto serial =
          Retrying([&] { return store.Allocate("factory", station, port, request); });
      if (!serial.ok()) {
        failure = serial.message;
        return;
      }
      allocationMs.push_back(
          std::chrono::duration<double, std::milli>(Clock::now() - asked).count());
      serials.push_back(serial.value);
      const int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
      const auto begun = Retrying([&] { return store.BeginUnit(station, port, "2.1", now); });
      if (!Kept(begun)) return;
      kr::store::UnitEnd end;
      end.serial = serial.value;
      end.fwAfter = "2.2";
      end.verdict = kr::store::Verdict::kOk;
      end.endedAt = now;
      if (!Kept(Retrying([&] { return store.MarkWritten(serial.value); })) ||
          !Kept(Retrying([&] { return store.AddStep(begun.value, "identity", "ok", 1.5, ""); })) ||
          !Kept(Retrying([&] { return store.AddStep(begun.value, "firmware", "ok", 80.0, ""); })) ||
          !Kept(Retrying([&] { return store.MarkVerified(serial.value, begun.value); })) ||
          !Kept(Retrying([&] { return store.EndUnit(begun.value, end); })))
        return;
    }
  }
};

void BenchFactory(const std::string& backend, const std::string& folder, int seconds) {
  const std::string location = FreshStore(backend, "factory", folder);
  {
    auto opened = kr::store::OpenStore(location);
    if (!opened.ok() || !opened.value->OpenSeries("factory", 1'000'000, 99'999'999).ok())
      Die("cannot open the factory's series: " + opened.message);
  }
  std::vector<FactoryStation> stations(kFactoryStations);
  std::vector<std::thread> threads;
  const Clock::time_point start = Clock::now();
  const Clock::time_point until = start + std::chrono::seconds(seconds);
  for (int n = 0; n < kFactoryStations; ++n)
    threads.emplace_back([&, n] { stations[size_t(n)].Run(location, n, until); });
  for (std::thread& thread : threads) thread.join();
  const double wall = Seconds(Clock::now() - start);
  std::vector<int64_t> serials;
  std::vector<double> latencies;
  int64_t retries = 0;
  for (const FactoryStation& station : stations) {
    retries += station.retries;
    if (!station.failure.empty()) Die(station.failure);
    serials.insert(serials.end(), station.serials.begin(), station.serials.end());
    latencies.insert(latencies.end(), station.allocationMs.begin(), station.allocationMs.end());
  }
  std::sort(serials.begin(), serials.end());
  const size_t duplicates =
      serials.size() - size_t(std::unique(serials.begin(), serials.end()) - serials.begin());
  auto opened = kr::store::OpenStore(location);
  const auto findings = opened.ok() ? opened.value->CheckInvariants(true)
                                    : kr::store::ResultOf<std::vector<std::string>>{};
  std::printf("%s, the store alone: %d stations of %d ports for %d s, no devices\n",
              backend.c_str(), kFactoryStations, kFactoryPorts, seconds);
  std::printf("  allocations       %zu, %.0f per second (aim at least 500)\n", latencies.size(),
              double(latencies.size()) / wall);
  std::printf("  latency           median %.2f ms, p99 %.2f ms (aim p99 under 50 ms)\n",
              Percentile(latencies, 0.5), Percentile(latencies, 0.99));
  std::printf("  duplicates        %zu\n", duplicates);
  std::printf("  calls made again  %lld (the store answered busy)\n",
              static_cast<long long>(retries));
  std::printf("  store sound       %s\n", findings.ok() && findings.value.empty() ? "yes" : "NO");
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> backends(argv + 1, argv + argc);
  if (backends.empty()) backends = {"postgresql", "sqlite"};
  const char* seconds = std::getenv("KR_BENCH_SECONDS");
  const char* only = std::getenv("KR_BENCH_PART");
  char pattern[] = "/tmp/kr-bench-station-db-XXXXXX";
  const std::string folder = ::mkdtemp(pattern);
  for (const std::string& backend : backends) {
    if (backend != "postgresql" && backend != "sqlite") Die("no such store: " + backend);
    const std::string part = folder + "/" + backend;
    std::filesystem::create_directories(part);
    ::setenv("KR_COM_DIR", part.c_str(), 1);
    if (!only || std::string(only) == "line") BenchLine(backend, part);
    if (!only || std::string(only) == "store")
      BenchFactory(backend, part, seconds ? std::atoi(seconds) : 60);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return 0;
}
