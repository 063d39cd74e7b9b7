#include "station/supervisor.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>

#include "operations/station_ops.h"
#include "station/reconcile.h"

namespace kr::station {
namespace {

namespace proto = protocol;

using Clock = std::chrono::steady_clock;

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);
// A step's progress goes to the store this often at most.
constexpr auto kProgressInterval = std::chrono::seconds(1);
// How long a unit whose worker died is left before the station opens its port: what the
// worker had written is still in the line, and the device notices the close only once it has
// taken that in (a unit at line rate behind a pty: some 8 KB, 0.7 s).
constexpr auto kReleaseDelay = std::chrono::seconds(2);

template <typename... Visitors>
struct Overloaded : Visitors... {
  using Visitors::operator()...;
};
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

std::string EndText(int status) {
  if (status >= 128) return "killed by signal " + std::to_string(status - 128);
  return "exit status " + std::to_string(status);
}

std::string ProgressText(const console::ProgressFigures& figures) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %d%%  %.1f KiB/s  %lld s left",
                console::TransferName(figures.transfer), figures.percent,
                double(figures.rate) / 1024.0, static_cast<long long>(figures.eta));
  return text;
}

}  // namespace

struct Supervisor::PortState {
  std::string name;
  std::unique_ptr<WorkerProcess> worker;
  bool running = false;
  bool spoke = false;  // the worker has sent a line: it started as it should
  std::optional<Clock::time_point> releaseAt;  // a cut unit waits to be taken out of update mode
  int endStatus = 0;                           // how its last worker ended
  // The unit under way, as the worker told it so far.
  bool unitActive = false;
  std::string fwBefore;
  std::optional<uint32_t> serial;
  std::optional<uint32_t> heldSerial;  // the number the unit held when it came
  std::map<Step, StepOutcome> steps;
  std::optional<Step> step;
  int stepNumber = 0;
  int units = 0;  // units the worker reported done
  PortLive live;  // as last published
  Clock::time_point progressAt{};
};

Supervisor::Supervisor(const StationOptions& options, std::string self, StationReport& report,
                       StoreBackend& store)
    : options_(options),
      self_(std::move(self)),
      report_(report),
      store_(store),
      numbered_(WritesSerialNumbers(options.recipe)) {}

Supervisor::~Supervisor() = default;

StationTally Supervisor::Run(const std::atomic<bool>& interrupted) {
  // While the database is away the station waits where it is (the station's store tells each
  // pause and gives up on Ctrl-C): no number, no new unit; the workers' steps go on, and what
  // they tell waits in the line queue to be recorded in order.
  store_.OnAway([this](bool away) { StoreAway(away); });
  for (size_t i = 0; i < options_.ports.size(); ++i) {
    ports_.push_back(std::make_unique<PortState>());
    ports_.back()->name = options_.ports[i].name;
    ports_.back()->live.port = ports_.back()->name;
    ports_.back()->live.stepCount = int(options_.recipe.size());
    Start(i, false);
  }
  bool toldStop = false;
  while (AnyRunning() || AnyReleaseDue()) {
    if (interrupted && !toldStop) {
      toldStop = true;
      report_.Tell({{"event", "stopping"}},
                   "Stopping: the steps under way finish, no new step starts.");
      TellAll(proto::Stop{});
    }
    WorkerLine line;
    if (lines_.Pop(line, kRedrawInterval)) Handle(line);
    ReleaseDue();
    store_.Beat("running", storeFailed_ ? store_.Failure() : "");
    report_.Draw();
  }
  report_.Draw();
  return tally_;
}

void Supervisor::Start(size_t index, bool unitOnPort) {
  PortState& port = *ports_[index];
  std::vector<std::string> arguments = {self_, "worker", "--port", port.name, "--recipe"};
  std::string recipe;
  for (Step step : options_.recipe)
    recipe += (recipe.empty() ? "" : ",") + std::string(StepName(step));
  arguments.push_back(recipe);
  if (options_.loop) arguments.push_back("--loop");
  if (unitOnPort) arguments.push_back("--await-departure");
  if (!options_.voiceFolder.empty())
    arguments.insert(arguments.end(), {"--dir", options_.voiceFolder});
  if (!options_.gpsFile.empty()) arguments.insert(arguments.end(), {"--file", options_.gpsFile});
  if (options_.limits.fixed)
    arguments.insert(arguments.end(),
                     {"--timeout", std::to_string(options_.limits.fixed->count())});

  port.worker = std::make_unique<WorkerProcess>(index, lines_);
  port.spoke = false;
  port.unitActive = false;
  std::string error;
  if (!port.worker->Start(arguments, error)) {
    port.worker.reset();
    report_.PortLine(index, "cannot start its worker: " + error, true);
    if (!options_.loop) RecordCutUnit(index, "worker-not-started");
    return;
  }
  port.running = true;
  if (held_) port.worker->Send(proto::Hold{true});
  report_.Tell({{"event", "worker"}, {"port", port.name}, {"pid", port.worker->Id()}},
               port.name + ": worker " + std::to_string(port.worker->Id()) + " started");
  report_.PortLine(index, options_.loop ? "waiting for a device" : "starting", true);
  PublishPort(index, "waiting", "");
}

void Supervisor::TellAll(const proto::StationMessage& message) {
  stopping_ = true;
  for (auto& port : ports_)
    if (port->running) port->worker->Send(message);
}

bool Supervisor::AnyRunning() const {
  return std::any_of(ports_.begin(), ports_.end(), [](const auto& port) { return port->running; });
}

std::string Supervisor::Where(size_t index) const {
  const PortState& port = *ports_[index];
  return "[" + std::to_string(port.stepNumber) + "/" + std::to_string(options_.recipe.size()) +
         " " + (port.step ? StepName(*port.step) : "connect") + "] ";
}

void Supervisor::Handle(const WorkerLine& line) {
  PortState& port = *ports_[line.port];
  if (line.ended) {
    Ended(line.port);
    return;
  }
  port.spoke = true;
  std::string error;
  const std::optional<proto::WorkerMessage> message = proto::DecodeWorkerMessage(line.text, error);
  if (!message) {
    report_.Tell({{"event", "worker-garbled"}, {"port", port.name}, {"error", error}},
                 port.name + ": the worker said something this station does not read: " + error);
    return;
  }
  report_.Forward(port.name, *message);
  std::visit(Overloaded{
                 [&](const proto::UnitStarted&) {
                   port.unitActive = true;
                   port.fwBefore.clear();
                   port.serial.reset();
                   port.heldSerial.reset();
                   port.steps.clear();
                   port.step.reset();
                   port.stepNumber = 0;
                 },
                 [&](const proto::UnitReached& m) {
                   port.fwBefore = m.fwBefore;
                   port.heldSerial = m.serial;
                   if (!store_.Begin(port.name, m.fwBefore)) StoreFailed();
                 },
                 [&](const proto::StepStarted& m) {
                   port.step = m.step;
                   ++port.stepNumber;
                 },
                 [&](const proto::NeedSerial&) { GiveSerial(line.port); },
                 [&](const proto::SerialConfirmed& m) {
                   if (!store_.Confirm(m.serial, port.name)) StoreFailed();
                 },
                 [&](const proto::StepDone& m) {
                   port.steps[m.step] = {m.result, m.seconds};
                 },
                 [&](const proto::UnitDone& m) { RecordUnit(line.port, m); },
                 [](const auto&) {},
             },
             *message);
  Show(line.port, *message);
  Publish(line.port, *message);
}

void Supervisor::PublishPort(size_t index, const std::string& state, const std::string& text) {
  PortState& port = *ports_[index];
  port.live.state = state;
  port.live.message = text;
  port.live.serial = port.serial;
  if (state != "running") {
    port.live.stepIndex = 0;
    port.live.stepName.clear();
    port.live.progress = 0;
  }
  store_.PortChanged(port.live);
}

void Supervisor::Publish(size_t index, const proto::WorkerMessage& message) {
  PortState& port = *ports_[index];
  std::visit(Overloaded{
                 [&](const proto::Waiting& m) {
                   PublishPort(
                       index, m.what == proto::WaitingFor::kPort ? "gone" : "waiting",
                       m.what == proto::WaitingFor::kDeparture ? "waiting for the unit to go" : "");
                 },
                 [&](const proto::UnitStarted&) { PublishPort(index, "running", "connecting"); },
                 [&](const proto::StepStarted& m) {
                   port.live.stepIndex = port.stepNumber;
                   port.live.stepName = StepName(m.step);
                   port.live.progress = 0;
                   PublishPort(index, "running", "");
                 },
                 [&](const proto::Progress& m) {
                   const Clock::time_point now = Clock::now();
                   if (now - port.progressAt < kProgressInterval) return;
                   port.progressAt = now;
                   port.live.progress = m.figures.percent / 100.0;
                   PublishPort(index, "running", ProgressText(m.figures));
                 },
                 [&](const proto::UnitDone& m) {
                   PublishPort(index, m.verdict == proto::UnitVerdict::kOk ? "done" : "failed",
                               m.reason);
                 },
                 [](const auto&) {},
             },
             message);
}

void Supervisor::StoreAway(bool away) {
  if (away == held_) return;
  held_ = away;
  for (auto& port : ports_)
    if (port->running) port->worker->Send(proto::Hold{away});
  const char* text = away ? "The store cannot be reached: no new unit starts; the steps under "
                            "way finish."
                          : "The store is back: the line goes on.";
  report_.Tell({{"event", away ? "database-away" : "database-back"}}, text);
  report_.Draw();
}

void Supervisor::StoreFailed() {
  if (storeFailed_) return;
  storeFailed_ = true;
  report_.Tell({{"event", "store-failed"}, {"error", store_.Failure()}},
               "The store failed (" + store_.Failure() + "): no serial number is handed out.");
}

void Supervisor::Show(size_t index, const proto::WorkerMessage& message) {
  const std::string where = Where(index);
  std::visit(
      Overloaded{
          [&](const proto::Waiting& m) {
            switch (m.what) {
              case proto::WaitingFor::kPort:
                report_.PortLine(index, "waiting for " + ports_[index]->name + " to appear", true);
                break;
              case proto::WaitingFor::kDevice:
                report_.PortLine(index, "waiting for a device", true);
                break;
              case proto::WaitingFor::kDeparture:
                report_.PortLine(index, "done; waiting for the unit to go", true);
                break;
            }
          },
          [&](const proto::UnitStarted&) {
            report_.PortLine(index, "unit found, reading its identity", true);
          },
          [&](const proto::UnitReached& m) {
            report_.PortLine(index, "unit found, FW " + m.fwBefore, false);
          },
          [&](const proto::StepStarted&) { report_.PortLine(index, where + "starting", true); },
          [&](const proto::Progress& m) {
            report_.PortLine(index, where + ProgressText(m.figures), false);
          },
          [&](const proto::Status& m) { report_.PortLine(index, where + m.text, false); },
          [&](const proto::StepDone& m) {
            report_.PortLine(
                index, where + (m.reason.empty() ? m.result : m.result + ": " + m.reason), true);
          },
          [&](const proto::UnitDone& m) {
            std::string text = std::string("unit ") + proto::UnitVerdictName(m.verdict);
            if (m.serial) text += " (serial " + std::to_string(*m.serial) + ")";
            if (!m.reason.empty()) text += ": " + m.reason;
            report_.PortLine(index, text, true);
          },
          [](const auto&) {},
      },
      message);
}

void Supervisor::GiveSerial(size_t index) {
  PortState& port = *ports_[index];
  if (!numbered_ || storeFailed_) {
    port.worker->Send(proto::NoSerial{proto::NoSerialWhy::kCannotIssue});
    return;
  }
  const Clock::time_point asked = Clock::now();
  const IssuedSerial issued = store_.Issue(port.name, port.heldSerial);
  if (issued.kept) {
    // A unit brought back keeps its verified number: nothing new is handed out.
    port.serial = issued.serial;
    report_.Tell({{"event", "rework"}, {"port", port.name}, {"serial", *issued.serial}},
                 port.name + ": the unit keeps its verified serial number " +
                     std::to_string(*issued.serial) + " (rework)");
    port.worker->Send(proto::SerialGiven{*issued.serial});
    return;
  }
  if (issued.serial) {
    port.serial = issued.serial;
    // From here on the number may reach the unit: a crash leaves it written, and the next
    // reconciliation reads the unit to settle it.
    if (!store_.MarkWritten(*issued.serial)) {
      StoreFailed();
      port.worker->Send(proto::NoSerial{proto::NoSerialWhy::kCannotIssue});
      return;
    }
    // For software: how long the store took to hand the number out and record it written.
    if (report_.Json())
      report_.Tell(
          {{"event", "serial-issued"},
           {"port", port.name},
           {"serial", *issued.serial},
           {"ms", std::chrono::duration<double, std::milli>(Clock::now() - asked).count()}},
          "");
    port.worker->Send(proto::SerialGiven{*issued.serial});
    return;
  }
  if (issued.failure == IssueFailure::kCannotRecord) {
    StoreFailed();
    port.worker->Send(proto::NoSerial{proto::NoSerialWhy::kCannotIssue});
    return;
  }
  port.worker->Send(proto::NoSerial{proto::NoSerialWhy::kUsedUp});
  if (!tally_.serialsUsedUp) {
    tally_.serialsUsedUp = true;
    const std::string range = std::to_string(options_.serialFrom.value_or(0)) + " to " +
                              std::to_string(options_.serialTo.value_or(0));
    report_.Tell({{"event", "serials-used-up"},
                  {"from", options_.serialFrom.value_or(0)},
                  {"to", options_.serialTo.value_or(0)}},
                 "The serial numbers " + range + " are used up: no new unit starts.");
    TellAll(proto::Finish{});
  }
}

void Supervisor::RecordUnit(size_t index, const proto::UnitDone& done) {
  PortState& port = *ports_[index];
  UnitRecord unit;
  unit.port = port.name;
  unit.serial = done.serial;
  unit.fwBefore = done.fwBefore;
  unit.fwAfter = done.fwAfter;
  unit.verdict = proto::UnitVerdictName(done.verdict);
  unit.reason = done.reason;
  for (const proto::StepRecord& step : done.steps)
    unit.steps.push_back({step.step, {step.result, step.seconds}});
  if (!store_.Record(unit)) StoreFailed();
  // A looping worker keeps its port for the next unit: a number this unit took but never
  // showed in its read-back is settled now, on this unit, not when the worker ends.
  if (options_.loop) SettleNumbersOf(index);
  port.unitActive = false;
  ++port.units;
  ++tally_.units;
  switch (done.verdict) {
    case proto::UnitVerdict::kOk:
      break;
    case proto::UnitVerdict::kFailed:
      ++tally_.failed;
      break;
    case proto::UnitVerdict::kStopped:
      ++tally_.stopped;
      break;
  }
}

void Supervisor::RecordCutUnit(size_t index, const std::string& why) {
  PortState& port = *ports_[index];
  UnitRecord unit;
  unit.port = port.name;
  unit.serial = port.serial;
  unit.fwBefore = port.fwBefore;
  unit.verdict = "failed";
  unit.reason = why == "worker-ended" ? "worker ended" : why;
  for (Step step : options_.recipe) {
    const auto done = port.steps.find(step);
    if (done != port.steps.end())
      unit.steps.push_back({step, done->second});
    else
      unit.steps.push_back({step, {port.step == step ? why : "skipped", 0.0}});
  }
  if (!store_.Record(unit)) StoreFailed();
  PublishPort(index, "failed", unit.reason);
  port.unitActive = false;
  ++tally_.units;
  ++tally_.failed;
}

bool Supervisor::AnyReleaseDue() const {
  return std::any_of(ports_.begin(), ports_.end(),
                     [](const auto& port) { return port->releaseAt.has_value(); });
}

void Supervisor::ReleaseDue() {
  const Clock::time_point now = Clock::now();
  for (size_t i = 0; i < ports_.size(); ++i)
    if (ports_[i]->releaseAt && *ports_[i]->releaseAt <= now) Release(i);
}

void Supervisor::Release(size_t index) {
  PortState& port = *ports_[index];
  port.releaseAt.reset();
  console::PortArgument named;
  std::string error;
  const bool released = console::ParsePortArgument(port.name, named, error) &&
                        ops::ReleaseDevice(named.choice.comNumber).Done();
  const std::string text = "worker ended (" + EndText(port.endStatus) +
                           ") in the middle of a unit: " + "unit failed" +
                           (released ? ", taken out of update mode" : ", its port would not open");
  report_.Tell({{"event", "unit-released"}, {"port", port.name}, {"released", released}},
               port.name + ": " + text);
  report_.PortLine(index, text, true);
  SettleNumbersOf(index);
  // With --loop the line goes on: a new worker, which first lets the cut unit go.
  if (options_.loop && !stopping_) Start(index, true);
}

// The number the dead worker may have written is settled by reading the unit, now that it is
// out of update mode.
void Supervisor::SettleNumbersOf(size_t index) {
  if (!numbered_) return;
  PortState& port = *ports_[index];
  std::vector<Settled> settled;
  std::string error;
  if (!Reconcile(store_, port.name, options_.limits, settled, error)) {
    report_.Tell({{"event", "store-failed"}, {"error", error}},
                 port.name + ": cannot settle its serial numbers: " + error);
    return;
  }
  for (const Settled& number : settled)
    report_.Tell(SettledEvent(number), port.name + ": serial number " +
                                           std::to_string(number.serial) + " " +
                                           SettledWords(number));
}

void Supervisor::Ended(size_t index) {
  PortState& port = *ports_[index];
  port.endStatus = port.worker->Reap();
  port.running = false;
  // A worker runs its one unit at once without --loop: ending before it reported that unit
  // cut it short as much as ending in the middle of one.
  const bool unitCut = port.unitActive || (!options_.loop && port.units == 0);
  if (unitCut) {
    RecordCutUnit(index, "worker-ended");
    report_.Tell({{"event", "worker-ended"},
                  {"port", port.name},
                  {"status", port.endStatus},
                  {"unit", "failed"}},
                 port.name + ": worker ended (" + EndText(port.endStatus) +
                     ") in the middle of a unit: unit failed");
    report_.PortLine(index, "worker ended: unit failed, releasing it", true);
    // The device is most likely still in update mode, and shows no banner there.
    port.releaseAt = Clock::now() + kReleaseDelay;
    return;
  }
  // A number the unit never read back (its write failed or was cut) is settled now that the
  // worker has let go of the port.
  SettleNumbersOf(index);
  if (!stopping_ && (options_.loop || port.endStatus >= 128)) {
    report_.Tell({{"event", "worker-ended"}, {"port", port.name}, {"status", port.endStatus}},
                 port.name + ": worker ended (" + EndText(port.endStatus) + ")");
    report_.PortLine(index, "worker ended (" + EndText(port.endStatus) + ")", true);
  }
  // A worker that never said a word cannot start at all, and is not tried again and again.
  if (options_.loop && !stopping_ && port.spoke) Start(index, false);
}

}  // namespace kr::station
