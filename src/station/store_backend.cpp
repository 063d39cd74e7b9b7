#include "station/store_backend.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "station/this_process.h"

namespace kr::station {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kBeatInterval = std::chrono::milliseconds(900);
// A lost connection is tried again with the same request id (the store answers the number the
// lost call took, if it took one), after a pause that grows to a limit.
constexpr auto kFirstRetryPause = std::chrono::milliseconds(500);
constexpr auto kLongestRetryPause = std::chrono::milliseconds(10000);
constexpr auto kGiveUpCheck = std::chrono::milliseconds(50);
// A station whose heartbeat is younger than this still runs (it beats about once a second).
constexpr auto kLiveHeartbeat = std::chrono::milliseconds(5000);

}  // namespace

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<StoreBackend> StoreBackend::Open(const StoreSettings& settings,
                                                 std::string& error) {
  const std::string shown = store::RedactLocation(settings.location);
  store::ResultOf<std::unique_ptr<store::Store>> opened = store::OpenStore(settings.location);
  if (!opened.ok()) {
    error = "cannot use the store " + shown + ": " + opened.message;
    return nullptr;
  }
  std::unique_ptr<StoreBackend> backend(new StoreBackend(std::move(opened.value), settings));
  if (settings.serialFrom && settings.serialTo) {
    const store::ResultOf<store::SeriesInfo> series =
        backend->store_->OpenSeries(settings.series, *settings.serialFrom, *settings.serialTo);
    if (!series.ok()) {
      error = "series " + settings.series + " in " + shown + ": " + series.message;
      return nullptr;
    }
  }
  // Two stations of one name would close and settle each other's units and numbers.
  const store::ResultOf<std::vector<store::StationState>> stations = backend->store_->Stations();
  if (!stations.ok()) {
    error = "cannot read the store " + shown + ": " + stations.message;
    return nullptr;
  }
  for (const store::StationState& other : stations.value) {
    if (other.name != settings.station || other.state == "stopped") continue;
    const bool fresh = NowMs() - other.heartbeatAt < kLiveHeartbeat.count();
    const bool sameHost = other.host == HostName();
    if (fresh && (!sameHost || (other.pid != ThisProcessId() && ProcessRunning(other.pid)))) {
      error = "station " + settings.station + " is running on " + other.host + " (process " +
              std::to_string(other.pid) + ") with the store " + shown +
              ": give each station its own name with --station";
      return nullptr;
    }
  }
  const store::Result started =
      backend->store_->StationStarted(settings.station, HostName(), ThisProcessId());
  if (!started.ok()) {
    error = "cannot write to the store " + shown + ": " + started.message;
    return nullptr;
  }
  return backend;
}

StoreBackend::StoreBackend(std::unique_ptr<store::Store> store, const StoreSettings& settings)
    : store_(std::move(store)), settings_(settings) {}

void StoreBackend::OnUnreachable(std::function<void(const std::string&)> waiting,
                                 std::function<bool()> givingUp) {
  waiting_ = std::move(waiting);
  givingUp_ = std::move(givingUp);
}

template <typename Call>
auto StoreBackend::Retrying(Call call) -> decltype(call()) {
  auto pause = kFirstRetryPause;
  for (;;) {
    auto result = call();
    Reached(result);
    if (result.status != store::Status::kUnreachable || (givingUp_ && givingUp_())) return result;
    char text[96];
    std::snprintf(text, sizeof text, "database unreachable, retrying in %.1f s",
                  std::chrono::duration<double>(pause).count());
    if (waiting_) waiting_(text);
    for (auto slept = std::chrono::milliseconds(0); slept < pause; slept += kGiveUpCheck) {
      if (givingUp_ && givingUp_()) break;
      std::this_thread::sleep_for(kGiveUpCheck);
    }
    pause = std::min(pause * 2, kLongestRetryPause);
  }
}

void StoreBackend::Reached(const store::Result& result) {
  const bool away = result.status == store::Status::kUnreachable;
  if (away == isAway_) return;
  isAway_ = away;
  if (away_) away_(away);
}

bool StoreBackend::Check(const store::Result& result, const std::string& what) {
  if (result.ok()) return true;
  failure_ = what + ": " + result.message;
  return false;
}

int64_t StoreBackend::CloseAbandoned() {
  const store::ResultOf<int64_t> closed =
      Retrying([&] { return store_->CloseAbandonedUnits(settings_.station, NowMs()); });
  Check(closed, "closing the units of the last run");
  return closed.value;
}

std::vector<store::SerialRecord> StoreBackend::Unsettled(std::string& error) {
  const store::ResultOf<std::vector<store::SerialRecord>> numbers =
      Retrying([&] { return store_->Unsettled(settings_.station); });
  if (!numbers.ok()) error = numbers.message;
  return numbers.value;
}

bool StoreBackend::Settle(int64_t serial, bool onDevice, const std::string& voidReason,
                          std::string& error) {
  const store::Result result = Retrying([&] {
    return onDevice ? store_->MarkFoundOnUnit(serial) : store_->Void(serial, voidReason);
  });
  if (!result.ok()) error = result.message;
  return result.ok();
}

IssuedSerial StoreBackend::Issue(const std::string& port, std::optional<uint32_t> held) {
  IssuedSerial issued;
  rework_.erase(port);
  if (held) {
    const store::ResultOf<std::optional<store::SerialRecord>> verified =
        Retrying([&] { return store_->FindVerified(settings_.series, *held); });
    if (!verified.ok()) {
      issued.failure = IssueFailure::kCannotRecord;
      issued.message = verified.message;
      Check(verified, "looking up serial " + std::to_string(*held));
      return issued;
    }
    // A unit brought back keeps its verified number, or gets a fresh one with --rework new;
    // either way its attempt is marked rework.
    if (verified.value) {
      rework_[port] = !settings_.reworkNew;
      if (!settings_.reworkNew) {
        issued.serial = *held;
        issued.kept = true;
        return issued;
      }
    }
  }
  const auto open = openUnits_.find(port);
  // A unit's attempt id is the store's; without one, this run's start and a count.
  const std::string attempt = open != openUnits_.end() ? "unit-" + std::to_string(open->second)
                                                       : "try-" + std::to_string(startedMs_) + "-" +
                                                             std::to_string(ThisProcessId()) + "-" +
                                                             std::to_string(++attempts_);
  const std::string requestId = settings_.station + "/" + port + "/" + attempt;
  const store::ResultOf<int64_t> allocated = Retrying(
      [&] { return store_->Allocate(settings_.series, settings_.station, port, requestId); });
  if (allocated.ok()) {
    issued.serial = uint32_t(allocated.value);
    return issued;
  }
  if (allocated.status == store::Status::kExhausted) return issued;
  issued.failure = IssueFailure::kCannotRecord;
  issued.message = allocated.message;
  Check(allocated, "allocating a serial number");
  return issued;
}

bool StoreBackend::MarkWritten(uint32_t serial) {
  return Check(Retrying([&] { return store_->MarkWritten(serial); }),
               "marking serial " + std::to_string(serial) + " written");
}

// The number is verified with its unit row as the unit ends, so the row and the number agree
// even when the station is killed in between: the number is then left written, and the
// next start reads it back from the unit.
bool StoreBackend::Confirm(uint32_t serial, const std::string& port) {
  confirmed_[port] = serial;
  return true;
}

bool StoreBackend::Begin(const std::string& port, const std::string& fwBefore) {
  const store::ResultOf<int64_t> begun = Retrying([&, startedAt = NowMs()] {
    return store_->BeginUnit(settings_.station, port, fwBefore, startedAt);
  });
  if (!Check(begun, "recording the unit on " + port)) return false;
  openUnits_[port] = begun.value;
  return true;
}

bool StoreBackend::Record(const UnitRecord& unit) {
  if (!openUnits_.count(unit.port) && !Begin(unit.port, unit.fwBefore)) return false;
  const int64_t unitId = openUnits_[unit.port];
  openUnits_.erase(unit.port);
  const auto confirmed = confirmed_.find(unit.port);
  std::optional<uint32_t> verified;
  if (confirmed != confirmed_.end()) verified = confirmed->second;
  confirmed_.erase(unit.port);
  const auto rework = rework_.find(unit.port);
  const bool reworked = rework != rework_.end();
  const bool keptSerial = reworked && rework->second;
  rework_.erase(unit.port);
  // A kept number is verified already, with the unit attempt that first wrote it.
  if (verified && !keptSerial &&
      !Check(Retrying([&] { return store_->MarkVerified(*verified, unitId); }),
             "marking serial " + std::to_string(*verified) + " verified"))
    return false;
  bool kept = true;
  for (const auto& [step, outcome] : unit.steps)
    kept =
        Check(Retrying([&] {
                return store_->AddStep(unitId, StepName(step), outcome.result, outcome.seconds, "");
              }),
              "recording a step of the unit on " + unit.port) &&
        kept;
  store::UnitEnd end;
  // The unit holds the number only once its read-back showed it.
  if (verified) end.serial = *verified;
  end.fwAfter = unit.fwAfter;
  end.verdict = store::ParseVerdict(unit.verdict).value_or(store::Verdict::kFailed);
  end.reason = unit.reason;
  end.rework = reworked;
  end.endedAt = NowMs();
  return Check(Retrying([&] { return store_->EndUnit(unitId, end); }),
               "recording the end of the unit on " + unit.port) &&
         kept;
}

void StoreBackend::Beat(const std::string& state, const std::string& message) {
  const Clock::time_point now = Clock::now();
  if (state == beatState_ && now - beatAt_ < kBeatInterval) return;
  beatState_ = state;
  beatAt_ = now;
  // The live state is sent again with the next change or beat: a database away now is told
  // by the calls that must reach it.
  const store::Result beat = store_->Heartbeat(settings_.station, state, message);
  Reached(beat);
  if (beat.status != store::Status::kUnreachable) Check(beat, "the station's heartbeat");
}

void StoreBackend::PortChanged(const PortLive& live) {
  store::PortState port;
  port.station = settings_.station;
  port.port = live.port;
  port.state = live.state;
  port.stepIndex = live.stepIndex;
  port.stepCount = live.stepCount;
  port.stepName = live.stepName;
  port.progress = live.progress;
  if (live.serial) port.serial = *live.serial;
  const auto open = openUnits_.find(live.port);
  if (open != openUnits_.end()) port.unitId = open->second;
  port.since = NowMs();
  port.message = live.message;
  const store::Result set = store_->SetPortState(port);
  Reached(set);
  if (set.status != store::Status::kUnreachable) Check(set, "the state of " + live.port);
}

}  // namespace kr::station
