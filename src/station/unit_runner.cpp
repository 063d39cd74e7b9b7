/*
 * Drives one unit through the recipe at a worker and reports each stage to the station over the
 * channel. RunUnit reads the identity once, then hands each step to RunStep, where every step
 * opens and ends a connection of its own through OnConnection. WriteIdentity asks the station for
 * a number and waits for the answer before writing it into the unit's record, merged with the
 * defaults. During each connection WorkerEvents turns the core's events into progress and status
 * lines.
 */
#include "station/unit_runner.h"

#include <chrono>

#include "console/connect.h"
#include "console/event_text.h"
#include "console/payload_sizes.h"
#include "payload/image_layout.h"

namespace kr::station {
namespace {

using Clock = std::chrono::steady_clock;
namespace proto = protocol;

// The core's events for the station's board: transfers as progress, thinned out, and the
// rest as status lines.
class WorkerEvents final : public Observer {
 public:
  explicit WorkerEvents(WorkerChannel& channel) : channel_(channel) {}

  void OnEvent(const Event& event) override {
    // Uploads and dumps go through the meter, which hands back figures only when a progress line
    // is due, so most transfer events send nothing.
    if (event.kind == EventKind::kChunkSent || event.kind == EventKind::kDumpBlock) {
      const console::Transfer transfer = event.kind == EventKind::kChunkSent
                                             ? console::Transfer::kUpload
                                             : console::Transfer::kDump;
      if (const auto figures = meter_.Update(transfer, event.done, event.total))
        channel_.Send(proto::Progress{*figures});
      return;
    }
    if (event.kind == EventKind::kIdentityRead || event.kind == EventKind::kDbVersionRead) return;
    const console::EventLine line = console::DescribeEvent(event);
    channel_.Send(proto::Status{line.what, line.text});
  }

 private:
  WorkerChannel& channel_;
  console::ProgressMeter meter_;
};

// A verdict that ends the unit's connection for good: nothing more is asked of the unit.
bool UnitGone(const console::Verdict& verdict) {
  return verdict.status == console::ExitStatus::kConnectionLost;
}

}  // namespace

UnitRunner::UnitRunner(const WorkerOptions& options, WorkerChannel& channel)
    : options_(options), channel_(channel) {
  // The station writes "DefaultSN.Dat"'s values with each unit's number; its own serial
  // number never counts.
  if (console::ReadDefaultValues(defaults_) != console::DefaultsRead::kRead)
    defaults_ = console::RecordValues{};
  defaults_[size_t(RecordField::kSerialNumber)].reset();
}

console::Verdict UnitRunner::JudgeWithin(const ops::Result& result, console::Seconds limit) const {
  console::VerdictContext context;
  context.port = options_.port.name;
  context.limit = limit;
  return console::Judge(result, context);
}

template <typename Work>
console::Verdict UnitRunner::OnConnection(console::Seconds limit, Work work) {
  WorkerEvents events(channel_);
  const ops::ConnectResult connected =
      console::ConnectWithin(options_.port.choice, &events, options_.limits);
  // When the connection fails, `work` never runs and the connect result is judged against the
  // connect limit rather than `limit`.
  console::Verdict verdict = connected.Done() ? work(connected, console::CallWithin(&events, limit))
                                              : JudgeWithin(connected, options_.limits.Connect());
  // Ended on both paths, so each call of OnConnection, and so each step, opens its own connection.
  ops::EndConnection();
  return verdict;
}

std::string UnitRunner::ReadFirmwareVersion() {
  std::string version;
  // The verdict is dropped: a failed connection or an identity that does not read leaves the
  // version empty.
  OnConnection(options_.limits.Connect(),
               [&](const ops::ConnectResult& connected, const ops::Call&) {
                 if (connected.identity.valid)
                   version = RecordFieldText(connected.identity.record, RecordField::kFwVersion);
                 return console::Success();
               });
  return version;
}

console::Verdict UnitRunner::WriteIdentity() {
  channel_.Send(proto::NeedSerial{});
  // Blocks until the station answers or its input ends; the end comes back as none and fails the
  // step as stopped.
  const std::optional<proto::StationMessage> answer = channel_.AwaitAnswer();
  if (!answer) return console::Failure(console::ExitStatus::kStopped, "the station has gone");
  // A used-up range maps to kSerialsUsedUp and any other refusal to kFileError, with the refusal's
  // text as the reason.
  if (const auto* none = std::get_if<proto::NoSerial>(&*answer)) {
    return console::Failure(none->why == proto::NoSerialWhy::kUsedUp
                                ? console::ExitStatus::kSerialsUsedUp
                                : console::ExitStatus::kFileError,
                            proto::NoSerialText(none->why));
  }
  const auto* given = std::get_if<proto::SerialGiven>(&*answer);
  if (!given) return console::Failure(console::ExitStatus::kStopped, "the station sent no number");
  // Kept before the write, so the unit's record carries the number it was given even when the
  // write then fails.
  serial_ = given->serial;
  const console::Seconds limit = options_.limits.Connect();
  return OnConnection(limit, [&](const ops::ConnectResult& connected, const ops::Call& call) {
    // The unit's own record with the defaults in place, or the defaults alone when they name
    // every field.
    console::RecordValues values = defaults_;
    values[size_t(RecordField::kSerialNumber)] = std::to_string(*serial_);
    // With no readable identity, the write goes on only when the defaults plus the new number fill
    // every field; otherwise it is judged as a missing identity record.
    if (!connected.identity.valid && !console::EveryFieldGiven(values)) {
      ops::Result none;
      none.outcome = ops::Outcome::kNoIdentityRecord;
      return JudgeWithin(none, limit);
    }
    IdentityRecord record = connected.identity.valid ? connected.identity.record : IdentityRecord{};
    // A default the record refuses fails the step as a usage error naming DefaultSN.Dat, before
    // anything is written.
    if (const std::optional<FieldRefusal> refusal = console::ApplyRecordValues(values, record))
      return console::Failure(
          console::ExitStatus::kUsage,
          "DefaultSN.Dat: " + console::FieldRefusalText(refusal->field, refusal->problem));
    const ops::IdentityResult written = ops::WriteIdentity(record, call);
    const console::Verdict verdict = JudgeWithin(written, limit);
    // The read-back showed the number: the station records it as this unit's.
    if (verdict.Done()) channel_.Send(proto::SerialConfirmed{*serial_});
    return verdict;
  });
}

console::Verdict UnitRunner::RunStep(Step step) {
  switch (step) {
    case Step::kIdentity:
      return WriteIdentity();
    case Step::kVoice: {
      const console::Seconds limit =
          options_.limits.Upload(console::VoiceBytes(options_.voiceFolder));
      return OnConnection(limit, [&](const ops::ConnectResult&, const ops::Call& call) {
        return JudgeWithin(ops::UploadVoice(options_.voiceFolder, call), limit);
      });
    }
    case Step::kGps: {
      const console::Seconds limit = options_.limits.Upload(console::FileBytes(options_.gpsFile));
      return OnConnection(limit, [&](const ops::ConnectResult&, const ops::Call& call) {
        return JudgeWithin(ops::UploadGpsSamples(options_.gpsFile, call), limit);
      });
    }
    case Step::kFirmware: {
      const console::Seconds limit = options_.limits.Upload(int64_t(kImageSize));
      return OnConnection(limit, [&](const ops::ConnectResult&, const ops::Call& call) {
        return JudgeWithin(ops::UpgradeFirmware(call), limit);
      });
    }
  }
  return console::Failure(console::ExitStatus::kUsage, "no such step");
}

int UnitRunner::RunUnit() {
  // Cleared so that a number given to the previous unit is not reported for this one when its
  // identity step never runs.
  serial_.reset();
  channel_.Send(proto::UnitStarted{});
  // The first read tells whether a unit answers at all, and its firmware before.
  std::string fwBefore;
  std::optional<uint32_t> heldSerial;
  const console::Verdict reached = OnConnection(
      options_.limits.Connect(), [&](const ops::ConnectResult& connected, const ops::Call&) {
        if (connected.identity.valid) {
          fwBefore = RecordFieldText(connected.identity.record, RecordField::kFwVersion);
          heldSerial = connected.identity.record.serialNumber;
        }
        return console::Success();
      });
  // A unit that does not answer gets no UnitReached; all its steps are then skipped below and it
  // fails with the reach verdict.
  if (reached.Done()) channel_.Send(proto::UnitReached{fwBefore, heldSerial});

  console::Verdict verdict = reached;
  bool stopped = false;
  proto::UnitDone done;
  for (Step step : options_.recipe) {
    // Every step after a failure or a stop request is recorded as skipped with zero seconds. For
    // example, with the recipe identity, voice, firmware: if voice fails, firmware is skipped and
    // the unit fails with voice's verdict; if the stop comes while identity runs, voice and
    // firmware are skipped and the unit ends as stopped.
    if (!verdict.Done() || stopped || channel_.StopRequested()) {
      // Set only while every step so far has succeeded, so a failed unit never turns into a
      // stopped one.
      stopped = stopped || verdict.Done();
      done.steps.push_back({step, "skipped", 0.0});
      continue;
    }
    channel_.Send(proto::StepStarted{step});
    const Clock::time_point start = Clock::now();
    const console::Verdict outcome = RunStep(step);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    channel_.Send(proto::StepDone{step, outcome.word, outcome.reason, console::Code(outcome.status),
                                  seconds});
    done.steps.push_back({step, outcome.word, seconds});
    // Holds the first failure, since every later step is skipped.
    if (!outcome.Done()) verdict = outcome;
  }
  // The unit's firmware version once the recipe is through, when it still answers.
  if (reached.Done() && !UnitGone(verdict)) done.fwAfter = ReadFirmwareVersion();

  done.serial = serial_;
  done.fwBefore = fwBefore;
  // With every step done and no stop, `done` keeps its own defaults for verdict, reason and exit.
  if (!verdict.Done()) {
    done.verdict = proto::UnitVerdict::kFailed;
    done.reason = verdict.reason;
    done.exit = console::Code(verdict.status);
  } else if (stopped) {
    done.verdict = proto::UnitVerdict::kStopped;
    done.reason = "stopped before its recipe was through";
    done.exit = console::Code(console::ExitStatus::kStopped);
  }
  channel_.Send(done);
  // WorkerMain keeps the last non-zero status of its units as its own exit status.
  return done.exit;
}

}  // namespace kr::station
