#include "station/worker_main.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "console/os.h"
#include "station/unit_runner.h"
#include "station/worker_channel.h"

namespace kr::station {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kProbeInterval = std::chrono::milliseconds(500);
constexpr auto kStopCheckInterval = std::chrono::milliseconds(50);
constexpr console::Seconds kProbeLimit{5};
// A unit counts as gone after this many probes in a row without its banner.
constexpr int kProbesToDeparture = 2;

class WorkerMain {
 public:
  explicit WorkerMain(const WorkerOptions& options)
      : options_(options), channel_(stdin, stdout), units_(options, channel_) {}

  int Run() {
    int worst = 0;
    bool unitOnPort = options_.awaitDeparture;
    do {
      if (options_.loop) {
        if (unitOnPort && !AwaitPresence(false)) break;
        if (!AwaitPresence(true)) break;
      }
      // While the station's store is away no new unit starts.
      if (!channel_.AwaitGo()) break;
      const int status = units_.RunUnit();
      if (status != 0) worst = status;
      unitOnPort = true;
    } while (options_.loop && !channel_.FinishRequested());
    return worst;
  }

 private:
  void Tell(protocol::WaitingFor what) {
    if (told_ && *told_ == what) return;
    told_ = what;
    channel_.Send(protocol::Waiting{what});
  }

  // Waits until the unit's banner shows (`present`) or stops showing; false when stopped.
  bool AwaitPresence(bool present) {
    told_.reset();
    if (!present) Tell(protocol::WaitingFor::kDeparture);
    int misses = 0;
    while (!channel_.FinishRequested()) {
      const ops::LocateResult probe =
          ops::Locate(options_.port.choice, console::CallWithin(nullptr, kProbeLimit));
      ops::EndConnection();
      if (present) {
        if (probe.Done()) return true;
        Tell(probe.outcome == ops::Outcome::kPortMissing ? protocol::WaitingFor::kPort
                                                         : protocol::WaitingFor::kDevice);
      } else {
        const bool gone =
            probe.outcome == ops::Outcome::kNoDevice || probe.outcome == ops::Outcome::kPortMissing;
        misses = gone ? misses + 1 : 0;
        if (misses >= kProbesToDeparture) return true;
      }
      const Clock::time_point until = Clock::now() + kProbeInterval;
      while (Clock::now() < until && !channel_.FinishRequested())
        std::this_thread::sleep_for(kStopCheckInterval);
    }
    return false;
  }

  const WorkerOptions& options_;
  WorkerChannel channel_;
  UnitRunner units_;
  std::optional<protocol::WaitingFor> told_;
};

}  // namespace

int RunWorker(const WorkerOptions& options) {
  // Ctrl-C on the terminal reaches every process of the station: the station decides.
  console::OnInterrupt(nullptr);
  console::SurviveClosedOutput();
  WorkerMain worker(options);
  return worker.Run();
}

}  // namespace kr::station
