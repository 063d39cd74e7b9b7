/*
 * Runs one station session: it checks the options, probes the ports unless looping, opens the
 * store and settles what the last run left, then hands control to a Supervisor and turns its tally
 * into an exit status. Every early refusal and the final summary go through the StationReport,
 * either as a JSON result event or as text. The interrupt flag is a process-wide atomic, so the
 * handler registered with OnInterrupt can set it while the store's retry loop and the supervisor
 * read it.
 */
#include "station/station.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "console/exit_status.h"
#include "console/os.h"
#include "console/verdict.h"
#include "operations/station_ops.h"
#include "station/reconcile.h"
#include "station/station_report.h"
#include "station/store_backend.h"
#include "station/supervisor.h"

namespace kr::station {
namespace {

using console::ExitStatus;

std::atomic<bool> interrupted{false};

void NoteInterrupt() {
  interrupted = true;
}

std::vector<std::string> PortNames(const StationOptions& options) {
  std::vector<std::string> names;
  for (const console::PortArgument& port : options.ports) names.push_back(port.name);
  return names;
}

class Station {
 public:
  Station(const StationOptions& options, std::string self)
      : options_(options),
        self_(std::move(self)),
        report_(options.json, stdout, PortNames(options)) {}

  int Run() {
    // Option checks come before any port is opened or the store is touched, so a usage error
    // changes nothing.
    if (const std::optional<console::Verdict> refused = CheckOptions()) return End(*refused);
    // Without --loop every port must be there now, before any number is handed out; with
    // it, a worker waits for its port to appear.
    if (!options_.loop)
      if (const std::optional<console::Verdict> missing = CheckPorts()) return End(*missing);
    // Ctrl-C also ends a wait for the store at start.
    console::OnInterrupt(NoteInterrupt);
    std::string error;
    if (!OpenStore(error)) {
      // The handler is removed on every path that installed it: here on failure, and after the
      // supervisor returns.
      console::OnInterrupt(nullptr);
      return End(console::Failure(ExitStatus::kFileError, error));
    }

    // A worker that has gone must not end the station.
    console::SurviveClosedOutput();
    Supervisor supervisor(options_, self_, report_, *store_);
    const StationTally tally = supervisor.Run(interrupted);
    console::OnInterrupt(nullptr);
    // The "stopped" state lets StoreBackend::Open accept a later start under this name without
    // treating it as a running station.
    store_->Beat("stopped", "");
    return Summarise(tally);
  }

 private:
  // Opens the store, closes what the last run of this station left running and settles the
  // numbers it handed out that no read-back confirmed: all before any worker starts.
  bool OpenStore(std::string& error) {
    StoreSettings settings;
    settings.location = options_.db;
    settings.station = options_.name;
    settings.series = options_.series;
    // Only a recipe with the identity step passes a range to the store; without one, no series is
    // opened.
    if (WritesSerialNumbers(options_.recipe)) {
      settings.serialFrom = options_.serialFrom;
      settings.serialTo = options_.serialTo;
    }
    settings.reworkNew = options_.reworkNew;
    store_ = StoreBackend::Open(settings, error);
    if (!store_) return false;
    // Each pause for a store that cannot be reached is told, at start and in the run alike.
    store_->OnUnreachable(
        [this](const std::string& text) {
          report_.Tell({{"event", "database-unreachable"}, {"message", text}}, text);
          report_.Draw();
        },
        [] { return interrupted.load(); });
    // A count of zero is not reported; any other count is told before the numbers are settled.
    if (const int64_t closed = store_->CloseAbandoned())
      report_.Tell({{"event", "abandoned-units"}, {"units", closed}},
                   std::to_string(closed) + " unit(s) of the last run closed as failed");
    std::vector<Settled> settled;
    // An empty port name settles every unsettled number of this station, across all its ports.
    if (!Reconcile(*store_, "", options_.limits, settled, error)) {
      error = "cannot settle the serial numbers of the last run in " + store_->Location() + ": " +
              error;
      return false;
    }
    for (const Settled& number : settled)
      report_.Tell(SettledEvent(number), "Serial number " + std::to_string(number.serial) +
                                             " of the last run on " + number.port + ": " +
                                             SettledWords(number));
    return true;
  }

  std::optional<console::Verdict> CheckOptions() const {
    // Each port is compared with every port before it, so the error names the second occurrence.
    for (size_t i = 0; i < options_.ports.size(); ++i)
      for (size_t j = 0; j < i; ++j)
        if (options_.ports[i].name == options_.ports[j].name)
          return console::Failure(ExitStatus::kUsage, options_.ports[i].name + " is named twice");
    // The identity step needs both ends of the range with the start not above the end: 5 to 5 is
    // accepted, 6 to 5 is refused.
    if (WritesSerialNumbers(options_.recipe) &&
        (!options_.serialFrom || !options_.serialTo || *options_.serialFrom > *options_.serialTo))
      return console::Failure(ExitStatus::kUsage,
                              "the identity step needs --serial-from A --serial-to B, A <= B");
    return std::nullopt;
  }

  // Each port opened and closed once, nothing sent: one that does not exist or that another
  // program holds is named. (Whether a device answers there is the unit's own business.)
  std::optional<console::Verdict> CheckPorts() const {
    for (const console::PortArgument& named : options_.ports) {
      console::PortArgument port;
      std::string error;
      if (!console::ParsePortArgument(named.name, port, error))
        return console::Failure(ExitStatus::kNoDevice, error);
      // The first port that cannot be opened ends the check with its judged verdict; later ports
      // are not tried.
      const ops::Result tried = ops::TryPort(port.choice.comNumber);
      if (!tried.Done()) {
        console::VerdictContext context;
        context.port = named.name;
        return console::Judge(tried, context);
      }
    }
    return std::nullopt;
  }

  int End(const console::Verdict& verdict) {
    const int code = console::Code(verdict.status);
    // With JSON the reason goes out as a result event on stdout; otherwise as one line on stderr.
    if (report_.Json())
      report_.Tell(
          {{"event", "result"}, {"command", "station"}, {"exit", code}, {"reason", verdict.reason}},
          "");
    else
      std::fprintf(stderr, "kr-upgrade: station: %s (exit status %d)\n", verdict.reason.c_str(),
                   code);
    return code;
  }

  int Summarise(const StationTally& tally) {
    // Units that neither failed nor stopped count as ok: 10 units with 2 failed and 1 stopped give
    // 7 ok.
    const int ok = tally.units - tally.failed - tally.stopped;
    ExitStatus status = ExitStatus::kOk;
    std::string reason;
    // Causes are ranked: used-up serials outrank failures, which outrank stopped units, and
    // stopped units alone set a status only without --loop.
    if (tally.serialsUsedUp) {
      status = ExitStatus::kSerialsUsedUp;
      reason = "the serial numbers " + std::to_string(*options_.serialFrom) + " to " +
               std::to_string(*options_.serialTo) + " are used up";
    } else if (tally.failed > 0) {
      status = ExitStatus::kFailed;
      reason =
          std::to_string(tally.failed) + " of " + std::to_string(tally.units) + " unit(s) failed";
    } else if (tally.stopped > 0 && !options_.loop) {
      status = ExitStatus::kStopped;
      reason = std::to_string(tally.stopped) + " unit(s) stopped before their recipe was through";
    }
    const int code = console::Code(status);
    nlohmann::json result = {{"event", "result"},
                             {"command", "station"},
                             {"exit", code},
                             {"units", tally.units},
                             {"ok", ok},
                             {"failed", tally.failed},
                             {"stopped", tally.stopped}};
    // The reason appears only for a status other than ok, both in the object and in the text.
    if (status != ExitStatus::kOk) result["reason"] = reason;
    std::string text = std::to_string(tally.units) + " unit(s): " + std::to_string(ok) + " ok, " +
                       std::to_string(tally.failed) + " failed, " + std::to_string(tally.stopped) +
                       " stopped";
    if (status != ExitStatus::kOk)
      text += "; " + reason + " (exit status " + std::to_string(code) + ")";
    report_.Tell(result, text);
    return code;
  }

  // Held by reference, so the options must outlive the Station, as they do for the local one in
  // RunStation.
  const StationOptions& options_;
  std::string self_;
  StationReport report_;
  std::unique_ptr<StoreBackend> store_;
};

}  // namespace

int RunStation(const StationOptions& options, const std::string& self) {
  Station station(options, self);
  return station.Run();
}

}  // namespace kr::station
