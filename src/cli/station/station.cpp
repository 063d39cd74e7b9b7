/*
 * Runs the production station: one child worker process per port, each started from this program's
 * own path with the recipe, and a reader thread per worker that pushes the worker's output lines
 * into one shared queue. The main thread's Supervise loop pops those lines with a 200 ms timeout,
 * answers serial requests from the journal, writes a log row per finished unit, updates the board
 * and redraws it, until every worker's output has ended. An interrupt only sets a flag, and the
 * loop then sends "stop" once to each running worker. Summarise turns the per-worker counts into
 * the exit status.
 */
#include "cli/station/station.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "cli/exit_codes.h"
#include "cli/os.h"
#include "cli/station/child_process.h"
#include "cli/station/production_log.h"
#include "cli/station/serial_journal.h"
#include "cli/station/station_board.h"
#include "cli/station/utc_time.h"

namespace kr::cli {
namespace {

constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

// Written by the handler installed with OnInterrupt and read by the main thread in Supervise and
// Handle.
std::atomic<bool> interrupted{false};

void NoteInterrupt() {
  interrupted = true;
}

// A line from a worker, or the end of its output.
struct WorkerLine {
  // Index into workers_. When `ended` is set the text is empty and this is the last item for that
  // worker.
  size_t worker;
  bool ended;
  std::string text;
};

// The lines of every worker, in the order they came.
class LineQueue {
 public:
  void Push(WorkerLine line) {
    std::lock_guard<std::mutex> lock(mutex_);
    lines_.push_back(std::move(line));
    ready_.notify_one();
  }
  bool Pop(WorkerLine& line, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> lock(mutex_);
    // False when nothing came within `wait`, which lets the caller redraw the board on a steady
    // beat while the workers are silent.
    if (!ready_.wait_for(lock, wait, [this] { return !lines_.empty(); })) return false;
    line = std::move(lines_.front());
    lines_.pop_front();
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<WorkerLine> lines_;
};

// One port's worker. The reader thread uses only its process; every other field is read and
// written on the main thread.
struct Worker {
  std::string port;
  ChildProcess process;
  std::thread reader;
  // Set by a successful Start and cleared when the end-of-output item is handled; Supervise runs
  // while any worker has it set.
  bool running = false;
  std::string step;  // the step under way, for the board
  int stepNumber = 0;
  // Failed units, plus one when the worker could not start or ended badly before finishing any
  // unit.
  int failures = 0;
  int units = 0;
  bool stopped = false;
};

// {3, 7} gives "3, 7".
std::string JoinNumbers(const std::vector<uint32_t>& numbers) {
  std::string text;
  for (uint32_t n : numbers) text += (text.empty() ? "" : ", ") + std::to_string(n);
  return text;
}

class Station {
 public:
  // The board redraws lines in place only for text output on a terminal that supports it.
  Station(const StationOptions& options, const std::string& self, Reporter& reporter)
      : options_(options),
        self_(self),
        reporter_(reporter),
        board_(stdout, reporter.Format() == OutputFormat::kText && CanRedrawLines(stdout),
               options.ports) {}

  int Run() {
    std::string error;
    // The journal is opened only when the recipe holds the identity step, since only that step
    // asks for serial numbers.
    const bool numbered = std::find(options_.recipe.begin(), options_.recipe.end(),
                                    Step::kIdentity) != options_.recipe.end();
    if (numbered) {
      if (!options_.serialFrom || !options_.serialTo || *options_.serialFrom > *options_.serialTo)
        return Fail(kExitUsage, "the identity step needs --serial-from A --serial-to B, A <= B");
      if (!journal_.Open(options_.journalPath, *options_.serialFrom, *options_.serialTo, error))
        return Fail(kExitFileError, error);
      // These are only reported: Open has already moved the next number past every issued one.
      const std::vector<uint32_t> unconfirmed = journal_.Unconfirmed();
      if (!unconfirmed.empty()) {
        Tell({{"event", "journal"}, {"unconfirmed", unconfirmed}},
             "Serial numbers handed out earlier but never confirmed on a device: " +
                 JoinNumbers(unconfirmed));
      }
    }
    if (!log_.Open(options_.logPath, error)) return Fail(kExitFileError, error);

    // The flag is armed before any worker starts, so an early Ctrl-C still reaches Supervise.
    OnInterrupt(NoteInterrupt);
    // A worker that has gone must not end the station.
    SurviveClosedOutput();
    for (size_t i = 0; i < options_.ports.size(); ++i) {
      workers_.push_back(std::make_unique<Worker>());
      // A port whose worker cannot start is marked failed and the other ports carry on.
      Start(i);
    }
    // Supervise returns only once every worker's end item was handled, and pushing that item is
    // each reader thread's last act, so the joins do not block for long.
    Supervise();
    for (auto& worker : workers_)
      if (worker->reader.joinable()) worker->reader.join();
    // The handler is removed before the summary, once no worker is left to stop.
    OnInterrupt(nullptr);
    return Summarise();
  }

 private:
  int Fail(int code, const std::string& reason) {
    reporter_.Emit(
        {{"event", "result"}, {"command", "station"}, {"exit", code}, {"reason", reason}});
    return code;
  }

  // An event for software, or a line for a person.
  void Tell(const nlohmann::json& event, const std::string& text) {
    if (reporter_.Format() == OutputFormat::kJson)
      reporter_.Emit(event);
    else
      board_.Say(text);
  }

  void Start(size_t index) {
    Worker& worker = *workers_[index];
    worker.port = options_.ports[index];
    // The worker's command line: "worker --port P --recipe a,b", then --loop, --dir and --file
    // when they are set.
    std::vector<std::string> arguments = {self_, "worker", "--port", worker.port, "--recipe"};
    std::string recipe;
    for (Step step : options_.recipe)
      recipe += (recipe.empty() ? "" : ",") + std::string(StepName(step));
    arguments.push_back(recipe);
    if (options_.loop) arguments.push_back("--loop");
    if (!options_.voiceFolder.empty())
      arguments.insert(arguments.end(), {"--dir", options_.voiceFolder});
    if (!options_.gpsFile.empty()) arguments.insert(arguments.end(), {"--file", options_.gpsFile});
    std::string error;
    // A failed start leaves `running` false and no reader thread, so Supervise never waits on this
    // port.
    if (!worker.process.Start(arguments, error)) {
      ++worker.failures;
      board_.Set(index, "cannot start its worker: " + error, true);
      return;
    }
    worker.running = true;
    board_.Set(index, options_.loop ? "waiting for a device" : "starting", true);
    // The Worker sits behind a unique_ptr, so this address stays valid while workers_ grows for
    // later ports.
    ChildProcess* process = &worker.process;
    worker.reader = std::thread([this, index, process] {
      std::string line;
      while (process->ReadLine(line)) lines_.Push({index, false, line});
      lines_.Push({index, true, {}});
    });
  }

  bool AnyRunning() const {
    for (const auto& worker : workers_)
      if (worker->running) return true;
    return false;
  }

  void Supervise() {
    bool stopSent = false;
    while (AnyRunning()) {
      // "stop" is sent once; each worker finishes the step under way and starts no other.
      if (interrupted && !stopSent) {
        stopSent = true;
        Tell({{"event", "stopping"}}, "Stopping: the steps under way finish, no new step starts.");
        for (auto& worker : workers_)
          if (worker->running) worker->process.WriteLine("stop");
      }
      WorkerLine line;
      // The timeout keeps the loop checking `interrupted` and redrawing at least every 200 ms.
      if (lines_.Pop(line, kRedrawInterval)) Handle(line);
      board_.Draw();
    }
  }

  void Handle(const WorkerLine& line) {
    Worker& worker = *workers_[line.worker];
    if (line.ended) {
      worker.running = false;
      // Called only after the reader has seen the end of the output, so the process has closed its
      // side.
      const int status = worker.process.Wait();
      // A bad exit counts as a failure only when the worker finished no unit and no interrupt
      // came; finished units report their own verdicts through unit-done.
      if (status != kExitOk && worker.units == 0 && !interrupted) {
        ++worker.failures;
        board_.Set(line.worker, std::string("worker ended: ") + ExitCodeName(status), true);
      }
      return;
    }
    // Parses without exceptions: a line that is not JSON gives a value that is not an object and
    // is ignored.
    const nlohmann::json event = nlohmann::json::parse(line.text, nullptr, false);
    if (!event.is_object()) return;
    // In JSON mode every worker event is passed on with its port added.
    if (reporter_.Format() == OutputFormat::kJson) {
      nlohmann::json forwarded = event;
      forwarded["port"] = worker.port;
      reporter_.Emit(forwarded);
    }
    const std::string kind = event.value("event", "");
    if (kind == "need-serial") {
      // The number is written to the journal before the worker hears it, so one that never gets
      // confirmed shows up as unconfirmed at the next Open.
      const std::optional<uint32_t> serial = journal_.Issue(worker.port);
      worker.process.WriteLine(serial ? "serial " + std::to_string(*serial) : "no-serial");
    } else if (kind == "serial-confirmed") {
      journal_.Confirm(event.value("serial", 0u), worker.port);
    } else if (kind == "unit-done") {
      Record(line.worker, event);
    } else {
      // Any other kind only updates this port's board line.
      Show(line.worker, kind, event);
    }
  }

  void Show(size_t index, const std::string& kind, const nlohmann::json& event) {
    Worker& worker = *workers_[index];
    if (kind == "unit-start") {
      // unit-start resets the count and each step-start raises it, giving prefixes like "[2/4
      // name] " for the second step of a four-step recipe.
      worker.stepNumber = 0;
      worker.step = "connect";
    } else if (kind == "step-start") {
      ++worker.stepNumber;
      worker.step = event.value("step", "");
    }
    const std::string where = "[" + std::to_string(worker.stepNumber) + "/" +
                              std::to_string(options_.recipe.size()) + " " + worker.step + "] ";
    if (kind == "waiting") {
      board_.Set(index,
                 event.value("for", "") == "device" ? "waiting for a device"
                                                    : "done; waiting for the unit to go",
                 true);
    } else if (kind == "unit-start") {
      board_.Set(index, "unit found, reading its identity", true);
    } else if (kind == "step-start") {
      board_.Set(index, where + "starting", true);
    } else if (kind == "progress") {
      char text[96];
      // Percent 42, rate 2048 and eta 30 give "name 42%  2.0 KiB/s  30 s left"; longer text is cut
      // at 95 characters.
      std::snprintf(text, sizeof text, "%s %d%%  %.1f KiB/s  %lld s left",
                    event.value("transfer", "").c_str(), event.value("percent", 0),
                    double(event.value("rate", int64_t(0))) / 1024.0,
                    static_cast<long long>(event.value("eta", int64_t(0))));
      board_.Set(index, where + text, false);
    } else if (kind == "status") {
      board_.Set(index, where + event.value("text", ""), false);
    } else if (kind == "message" && event.value("exit", 0) != 0) {
      board_.Set(index, where + event.value("text", ""), true);
    } else if (kind == "step") {
      board_.Set(index, where + event.value("result", ""), true);
    }
  }

  void Record(size_t index, const nlohmann::json& event) {
    Worker& worker = *workers_[index];
    UnitRecord unit;
    unit.time = UtcTimestamp();
    unit.port = worker.port;
    unit.serial = event.value("serial", "");
    unit.fwBefore = event.value("fw_before", "");
    unit.fwAfter = event.value("fw_after", "");
    // A unit-done event without a verdict is logged as failed.
    unit.verdict = event.value("verdict", "failed");
    // Steps go in recipe order; a step the event has no entry for gets no entry in the record.
    for (Step step : options_.recipe) {
      const auto steps = event.find("steps");
      if (steps == event.end() || !steps->contains(StepName(step))) continue;
      const nlohmann::json& outcome = (*steps)[StepName(step)];
      unit.steps[step] = {outcome.value("result", ""), outcome.value("seconds", 0.0)};
    }
    // A failed log write is reported, but the unit is still counted.
    if (!log_.Write(unit)) Tell({{"event", "log-failed"}}, "cannot write the production log");
    ++worker.units;
    if (unit.verdict == "failed") ++worker.failures;
    if (unit.verdict == "stopped") worker.stopped = true;
    board_.Set(
        index,
        "unit " + unit.verdict + (unit.serial.empty() ? "" : " (serial " + unit.serial + ")"),
        true);
  }

  int Summarise() {
    int units = 0, failures = 0;
    bool stopped = false;
    for (const auto& worker : workers_) {
      units += worker->units;
      failures += worker->failures;
      stopped = stopped || worker->stopped;
    }
    // Any failure wins. Otherwise a stopped unit gives the interrupted status only outside loop
    // mode.
    const int code = failures                    ? int(kExitTestFailed)
                     : stopped && !options_.loop ? int(kExitInterrupted)
                                                 : int(kExitOk);
    nlohmann::json result = {{"event", "result"},
                             {"command", "station"},
                             {"exit", code},
                             {"units", units},
                             {"failed", failures}};
    if (code != kExitOk) result["reason"] = std::to_string(failures) + " unit(s) failed";
    if (reporter_.Format() == OutputFormat::kJson) {
      reporter_.Emit(result);
    } else {
      // A last redraw shows the final state of every port before the summary line.
      board_.Draw();
      std::printf("%d unit(s), %d failed%s\n", units, failures, stopped ? ", stopped" : "");
    }
    return code;
  }

  const StationOptions& options_;
  std::string self_;
  Reporter& reporter_;
  StationBoard board_;
  SerialJournal journal_;
  ProductionLog log_;
  LineQueue lines_;
  std::vector<std::unique_ptr<Worker>> workers_;
};

}  // namespace

int RunStation(const StationOptions& options, const std::string& self, Reporter& reporter) {
  Station station(options, self, reporter);
  return station.Run();
}

}  // namespace kr::cli
