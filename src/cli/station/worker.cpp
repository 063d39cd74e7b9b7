/*
 * Runs one station worker. Run starts the standard-input reader and loads the default identity
 * values, then runs units one after another; in loop mode it waits for a device's banner to appear
 * before each unit and to disappear after it. RunUnit reads the device information, runs each
 * recipe step through the command functions with a JSON reporter on standard output, and ends with
 * a unit-done event that carries each step's result and the firmware version before and after. The
 * reporter's onEvent hook is how the worker picks up the firmware version from the identity events
 * those commands emit.
 */
#include "cli/station/worker.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "cli/commands.h"
#include "cli/os.h"
#include "cli/station/station_link.h"
#include "identity/default_identity.h"
#include "protocol/tokens.h"
#include "serial/port.h"

namespace kr::cli {
namespace {

using Clock = std::chrono::steady_clock;

// The pause between probes is waited out in 50 ms slices, so a stop is noticed quickly.
constexpr auto kProbeInterval = std::chrono::milliseconds(500);
// A unit counts as gone after this many probes in a row without its banner.
constexpr int kProbesToDeparture = 2;

// The identity values of "DefaultSN.Dat" in the working directory, when it holds any: the
// station writes them with each unit's serial number.
IdentityValues DefaultIdentity() {
  IdentityValues values;
  DefaultIdentityValues fields;
  // Empty values when the file is not read or all of its fields are at their defaults.
  if (ReadDefaultIdentity(fields) != DefaultFileRead::kRead || fields == DefaultIdentityValues{})
    return values;
  values.country = fields[0];
  values.fw = fields[1];
  values.hw = fields[2];
  values.date = fields[3];
  values.distributor = fields[5];
  values.model = fields[6];
  return values;
}

class Worker {
 public:
  explicit Worker(const WorkerOptions& options)
      : options_(options), reporter_(OutputFormat::kJson, stdout, stderr, false) {
    // The hook sees every event this reporter emits, including those from the command functions.
    reporter_.onEvent = [this](const nlohmann::json& event) { Notice(event); };
  }

  int Run() {
    link_.Start();
    defaults_ = DefaultIdentity();
    // Holds the latest nonzero unit verdict, so the exit status follows the last unit that failed.
    int worst = kExitOk;
    do {
      if (options_.loop) {
        Emit({{"event", "waiting"}, {"for", "device"}});
        // A stop while waiting ends the loop without starting a unit.
        if (!WaitForDevice(true)) break;
      }
      const int verdict = RunUnit();
      if (verdict != kExitOk) worst = verdict;
      if (options_.loop && !link_.StopRequested()) {
        Emit({{"event", "waiting"}, {"for", "departure"}});
        // The result is not needed: the loop condition checks for a stop itself.
        WaitForDevice(false);
      }
    } while (options_.loop && !link_.StopRequested());
    return worst;
  }

 private:
  void Emit(nlohmann::json event) { reporter_.Emit(event); }

  // Keeps the firmware version that the last identity read showed.
  void Notice(const nlohmann::json& event) {
    if (event.value("event", "") == "identity") lastFw_ = event.value("fw", "");
  }

  // Waits until the unit's banner shows (`present`) or stops showing; false when stopped.
  bool WaitForDevice(bool present) {
    int misses = 0;
    while (!link_.StopRequested()) {
      const PortProbe probe =
          ProbeDevicePort(options_.port.comNumber, kDeviceBaudRate, token::kDeviceBanner);
      // The port is closed after each probe, so the commands can open it themselves.
      ClosePort();
      const bool seen = BannerSeen(probe);
      if (present && seen) return true;
      // A banner resets the count, so departure needs two missed probes in a row: seen, miss, miss
      // ends the wait at the second miss.
      misses = seen ? 0 : misses + 1;
      if (!present && misses >= kProbesToDeparture) return true;
      const Clock::time_point until = Clock::now() + kProbeInterval;
      while (Clock::now() < until && !link_.StopRequested())
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  int RunStep(Step step) {
    switch (step) {
      case Step::kIdentity: {
        Emit({{"event", "need-serial"}});
        // Blocks until the station answers. "no-serial", or a station that has gone, fails the
        // step with the result "no-serial".
        const std::optional<uint32_t> serial = link_.AwaitSerial();
        if (!serial) {
          stepReason_ = "no-serial";
          return kExitUsage;
        }
        serial_ = std::to_string(*serial);
        IdentityValues values = defaults_;
        values.serial = serial_;
        const int code = RunIdentityWrite(reporter_, options_.port, values);
        // The read-back showed the number: the station may record it as used by this unit.
        if (code == kExitOk) Emit({{"event", "serial-confirmed"}, {"serial", *serial}});
        return code;
      }
      case Step::kVoice:
        return RunVoice(reporter_, options_.port, options_.voiceFolder);
      case Step::kGps:
        return RunGps(reporter_, options_.port, options_.gpsFile);
      case Step::kFirmware:
        return RunUpgrade(reporter_, options_.port);
    }
    // Reached only for a value outside the listed steps.
    return kExitUsage;
  }

  int RunUnit() {
    serial_.clear();
    Emit({{"event", "unit-start"}});
    nlohmann::json steps = nlohmann::json::object();
    lastFw_.clear();
    int verdict = RunInfo(reporter_, options_.port);
    const std::string fwBefore = lastFw_;
    // A refused device still counts as reachable, and its steps run.
    const bool reachable = verdict == kExitOk || verdict == kExitDeviceRefused;
    if (reachable) verdict = kExitOk;
    bool stopped = false;
    for (Step step : options_.recipe) {
      const char* name = StepName(step);
      if (verdict != kExitOk || stopped || link_.StopRequested()) {
        // After a failure the rest is skipped and `stopped` stays false, so a failed verdict beats
        // stopped.
        stopped = stopped || (verdict == kExitOk && link_.StopRequested());
        steps[name] = {{"result", "skipped"}, {"seconds", 0.0}};
        continue;
      }
      Emit({{"event", "step-start"}, {"step", name}});
      stepReason_.clear();
      const Clock::time_point start = Clock::now();
      const int code = RunStep(step);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      // "ok", the step's own reason, or the exit code's name.
      const std::string result = code == kExitOk        ? "ok"
                                 : !stepReason_.empty() ? stepReason_
                                                        : ExitCodeName(code);
      steps[name] = {{"result", result}, {"seconds", seconds}};
      Emit({{"event", "step"},
            {"step", name},
            {"result", result},
            {"exit", code},
            {"seconds", seconds}});
      if (code != kExitOk) verdict = code;
    }
    // The unit's firmware version once the recipe is through, when it still answers.
    lastFw_.clear();
    // Skipped after a lost connection, which leaves fw_after empty.
    if (reachable && verdict != kExitConnectionLost) RunInfo(reporter_, options_.port);
    const char* verdictName = verdict != kExitOk ? "failed" : stopped ? "stopped" : "ok";
    Emit({{"event", "unit-done"},
          {"serial", serial_},
          {"fw_before", fwBefore},
          {"fw_after", lastFw_},
          {"steps", steps},
          {"verdict", verdictName},
          {"exit", verdict != kExitOk ? verdict
                   : stopped          ? int(kExitInterrupted)
                                      : int(kExitOk)}});
    // The same status as the "exit" field of unit-done.
    return verdict != kExitOk ? verdict : stopped ? int(kExitInterrupted) : int(kExitOk);
  }

  const WorkerOptions& options_;
  Reporter reporter_;
  StationLink link_;
  IdentityValues defaults_;
  std::string lastFw_;
  std::string serial_;
  std::string stepReason_;
};

}  // namespace

int RunWorker(const WorkerOptions& options) {
  // Ctrl-C on the terminal reaches every process of the station: the station decides.
  OnInterrupt(nullptr);
  SurviveClosedOutput();
  Worker worker(options);
  return worker.Run();
}

}  // namespace kr::cli
