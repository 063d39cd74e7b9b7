// Writes a production line into a store as a station would, and serves the dashboard over
// it, for the browser test and bench/dashboard:
//
//   kr-dashboard-driver serve STORE [LISTEN]   the dashboard, until SIGINT or SIGTERM
//   kr-dashboard-driver play STORE             the browser test's line: history, then one
//                                              phase per line read on standard input
//   kr-dashboard-driver live STORE PORTS SECONDS
//                                              PORTS ports of one station running units,
//                                              each port changing once a second
//
// `play` prints "phase N: what" once phase N is in the store. Its station beats its heart
// every second until standard input ends.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_data.h"
#include "store/store.h"

namespace {

using kr::store::PortState;
using kr::store::Store;
using kr::store::UnitEnd;
using kr::store::Verdict;

constexpr char kStation[] = "line-1";
constexpr char kGoneStation[] = "line-2";
constexpr char kSeries[] = "line";
constexpr int64_t kFirstSerial = 100000;
// Text a device or a station could hand over, that must reach the page as text.
constexpr char kHostileText[] = "<img src=x onerror=alert(1)>";
const std::vector<std::string> kRecipe = {"identity", "voice", "gps", "firmware"};

int64_t Now() {
  return kr::dashboard::SystemNowMs();
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "kr-dashboard-driver: %s\n", what.c_str());
  std::exit(1);
}

void Check(const kr::store::Result& result, const char* what) {
  if (!result.ok()) Die(std::string(what) + ": " + result.message);
}

// The store with one writer at a time: the heartbeat thread and the phases share it.
class Line {
 public:
  explicit Line(const std::string& location) {
    auto opened = kr::store::OpenStore(location);
    Check(opened, "open the store");
    store_ = std::move(opened.value);
  }

  template <typename Write>
  auto With(Write write) {
    std::lock_guard<std::mutex> lock(mutex_);
    return write(*store_);
  }

  void Port(const PortState& port) {
    With([&](Store& store) { Check(store.SetPortState(port), "set a port"); });
  }

  // A finished unit attempt with its steps; the first failing step ends the recipe.
  int64_t Unit(const std::string& port, std::optional<int64_t> serial, int64_t endedAt,
               const std::string& failAt, const std::string& reason, bool rework = false,
               const std::string& stepMessage = "") {
    return With([&](Store& store) {
      const int64_t startedAt = endedAt - 95'000;
      auto unit = store.BeginUnit(kStation, port, "V2.1", startedAt);
      Check(unit, "begin a unit");
      for (const auto& step : kRecipe) {
        const bool failed = step == failAt;
        Check(store.AddStep(unit.value, step, failed ? "failed" : "ok", 20.5,
                            failed ? stepMessage : ""),
              "add a step");
        if (failed) break;
      }
      UnitEnd end;
      end.serial = serial;
      end.fwAfter = failAt.empty() ? "V2.2" : "V2.1";
      end.verdict = failAt.empty() ? Verdict::kOk : Verdict::kFailed;
      end.reason = reason;
      end.rework = rework;
      end.endedAt = endedAt;
      Check(store.EndUnit(unit.value, end), "end a unit");
      return unit.value;
    });
  }

  int64_t Allocate(const std::string& port, const std::string& request) {
    return With([&](Store& store) {
      auto serial = store.Allocate(kSeries, kStation, port, request);
      Check(serial, "allocate a number");
      return serial.value;
    });
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Store> store_;
};

PortState Port(const std::string& name, const std::string& state, int64_t since) {
  PortState port;
  port.station = kStation;
  port.port = name;
  port.state = state;
  port.stepCount = int(kRecipe.size());
  port.since = since;
  return port;
}

PortState Running(const std::string& name, int step, double progress, int64_t serial,
                  int64_t since) {
  PortState port = Port(name, "running", since);
  port.stepIndex = step;
  port.stepName = kRecipe[size_t(step - 1)];
  port.progress = progress;
  port.serial = serial;
  return port;
}

// Twelve hours of units, a few failing, so the shift panel has something to show.
void FillShift(Line& line) {
  const std::vector<std::pair<std::string, std::string>> failures = {
      {"gps", "gps: no fix within 60 s"},
      {"voice", "voice: checksum error"},
      {"gps", "gps: no fix within 60 s"},
      {"firmware", "firmware: device refused the image"},
  };
  std::mt19937 random(7);
  const int64_t now = Now();
  int64_t serial = 150000;
  for (int hour = 11; hour >= 0; --hour) {
    const int units = 4 + int(random() % 6);
    for (int i = 0; i < units; ++i) {
      const int64_t endedAt = now - hour * 3'600'000 - int64_t(random() % 3'000'000);
      const std::string port = "COM" + std::to_string(3 + random() % 6);
      if (random() % 7 == 0) {
        const auto& failure = failures[random() % failures.size()];
        line.Unit(port, std::nullopt, endedAt, failure.first, failure.second);
      } else {
        line.Unit(port, serial++, endedAt, "", "");
      }
    }
  }
}

int Play(const std::string& location) {
  Line line(location);
  const int64_t start = Now();
  line.With([&](Store& store) {
    Check(store.OpenSeries(kSeries, kFirstSerial, 199999), "open the series");
    // A station that stopped beating its heart a minute ago.
    store.SetClock([start] { return start - 60'000; });
    Check(store.StationStarted(kGoneStation, "old-pc", 4242), "start the gone station");
    PortState gone = Port("COM7", "running", start - 90'000);
    gone.station = kGoneStation;
    gone.stepIndex = 3;
    gone.stepName = "gps";
    Check(store.SetPortState(gone), "set the gone station's port");
    store.SetClock(Now);
    Check(store.StationStarted(kStation, "bench-pc", int64_t(getpid())), "start the station");
    return 0;
  });
  FillShift(line);

  // 100000: failed once at gps, then passed as rework and kept its number.
  const int64_t reworked = line.Allocate("COM3", "play-1");
  line.With([&](Store& store) { return store.MarkWritten(reworked); });
  line.Unit("COM3", reworked, Now() - 600'000, "gps", "gps: no fix within 60 s", false,
            "no fix after 60 s");
  const int64_t passed = line.Unit("COM3", reworked, Now() - 300'000, "", "", true);
  line.With([&](Store& store) { return store.MarkVerified(reworked, passed); });
  // 100001: a unit whose texts are markup.
  const int64_t hostile = line.Allocate("COM5", "play-2");
  line.Unit("COM5", hostile, Now() - 120'000, "voice", kHostileText, false, kHostileText);
  line.With([&](Store& store) { return store.Void(hostile, kHostileText); });

  for (const char* name : {"COM3", "COM4", "COM6", "COM8"}) line.Port(Port(name, "waiting", Now()));
  PortState markup = Port("COM5", "failed", Now() - 120'000);
  markup.serial = hostile;
  markup.message = kHostileText;
  line.Port(markup);
  line.Port(Running("COM6", 2, 0.35, 150900, Now() - 40'000));
  line.Port(Running("COM8", 4, 0.8, 150901, Now() - 70'000));

  std::atomic<bool> done{false};
  std::thread heartbeat([&] {
    while (!done) {
      line.With([](Store& store) { return store.Heartbeat(kStation, "running", ""); });
      for (int i = 0; i < 10 && !done; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });

  // The unit the test follows on COM3, and one that fails on COM4.
  const int64_t followed = line.Allocate("COM3", "play-3");
  const int64_t failing = line.Allocate("COM4", "play-4");
  int64_t followedUnit = 0, failingUnit = 0;
  auto begin = [&line](const char* port) {
    return line.With([port](Store& store) {
      auto unit = store.BeginUnit(kStation, port, "V2.1", Now());
      Check(unit, "begin a unit");
      return unit.value;
    });
  };
  auto end = [&line](int64_t unit, int64_t serial, Verdict verdict, const std::string& reason) {
    line.With([&](Store& store) {
      UnitEnd end;
      end.serial = serial;
      end.verdict = verdict;
      end.reason = reason;
      end.fwAfter = verdict == Verdict::kOk ? "V2.2" : "V2.1";
      end.endedAt = Now();
      Check(store.EndUnit(unit, end), "end a unit");
      if (verdict == Verdict::kOk) Check(store.MarkVerified(serial, unit), "verify a number");
    });
  };
  const std::vector<std::pair<std::string, std::function<void()>>> phases = {
      {"history written, ports waiting", [] {}},
      {"COM3 step 1 of 4 identity",
       [&] {
         followedUnit = begin("COM3");
         failingUnit = begin("COM4");
         line.Port(Running("COM3", 1, 0.0, followed, Now()));
         line.Port(Running("COM4", 1, 0.0, failing, Now()));
       }},
      {"COM3 step 2 of 4 voice at 50 %",
       [&] { line.Port(Running("COM3", 2, 0.5, followed, Now())); }},
      {"COM3 step 4 of 4 firmware at 90 %, COM4 on gps",
       [&] {
         line.Port(Running("COM3", 4, 0.9, followed, Now()));
         line.Port(Running("COM4", 3, 0.2, failing, Now()));
       }},
      {"COM3 done, COM4 failed: gps: antenna open",
       [&] {
         end(followedUnit, followed, Verdict::kOk, "");
         end(failingUnit, failing, Verdict::kFailed, "gps: antenna open");
         PortState ok = Port("COM3", "done", Now());
         ok.serial = followed;
         line.Port(ok);
         PortState bad = Port("COM4", "failed", Now());
         bad.serial = failing;
         bad.stepIndex = 3;
         bad.stepName = "gps";
         bad.message = "gps: antenna open";
         line.Port(bad);
       }},
  };
  std::string input;
  for (size_t i = 0; i < phases.size(); ++i) {
    phases[i].second();
    std::printf("phase %zu: %s\n", i, phases[i].first.c_str());
    std::fflush(stdout);
    if (!std::getline(std::cin, input)) break;
  }
  while (std::getline(std::cin, input)) {
  }
  done = true;
  heartbeat.join();
  return 0;
}

// PORTS ports each running the recipe, five seconds a step, one update a second per port.
int Live(const std::string& location, int ports, int seconds) {
  Line line(location);
  line.With(
      [&](Store& store) { return store.StationStarted(kStation, "bench-pc", int64_t(getpid())); });
  const auto start = std::chrono::steady_clock::now();
  const auto end = start + std::chrono::seconds(seconds);
  int tick = 0;
  while (std::chrono::steady_clock::now() < end) {
    line.With([](Store& store) { return store.Heartbeat(kStation, "running", ""); });
    for (int p = 0; p < ports; ++p) {
      const int at = (tick + p * 3) % 24;  // 4 steps of 5 s, then 4 s done
      const std::string name = "COM" + std::to_string(3 + p);
      if (at < 20) {
        line.Port(Running(name, at / 5 + 1, (at % 5) / 5.0, kFirstSerial + p, Now()));
      } else {
        line.Port(Port(name, "done", Now()));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1000 / ports));
    }
    ++tick;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() >= 2 && args[0] == "serve") {
    kr::dashboard::DashboardOptions options;
    options.store = args[1];
    options.listen = args.size() > 2 ? args[2] : "127.0.0.1:0";
    return kr::dashboard::RunDashboard(options);
  }
  if (args.size() == 2 && args[0] == "play") return Play(args[1]);
  if (args.size() == 4 && args[0] == "live") {
    return Live(args[1], std::stoi(args[2]), std::stoi(args[3]));
  }
  std::fprintf(stderr,
               "usage: kr-dashboard-driver serve STORE [LISTEN] | play STORE |"
               " live STORE PORTS SECONDS\n");
  return 2;
}
