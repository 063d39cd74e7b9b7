// identity write, identity default and identity next: a record made from the device's own
// and the values given, written, and the read-back compared with it.
#include <cstdint>

#include "cli/command_run.h"
#include "cli/event_reporter.h"

namespace kr::cli {
namespace {

constexpr char kDefaultsFile[] = "DefaultSN.Dat";

// Checks `values` before the device is touched: a field value the record refuses is a usage
// error, whatever the device holds.
std::optional<console::Verdict> RefusedValue(const console::RecordValues& values) {
  IdentityRecord scratch;
  if (const std::optional<FieldRefusal> refusal = console::ApplyRecordValues(values, scratch))
    return console::Failure(console::ExitStatus::kUsage,
                            console::FieldRefusalText(refusal->field, refusal->problem));
  return std::nullopt;
}

// Writes `record` and reports what the device holds afterwards.
int WriteRecord(CommandContext& context, const std::string& command, Observer& events,
                const IdentityRecord& record) {
  const console::Seconds limit = context.limits.Connect();
  const ops::IdentityResult written =
      ops::WriteIdentity(record, console::CallWithin(&events, limit));
  if (written.identity.valid) context.reporter.Emit(IdentityEvent(written.identity));
  return Finish(context, command, JudgeWithin(context, written, limit));
}

// The device's record with `values` in place of its own, written.
int WriteValues(CommandContext& context, const std::string& command,
                const console::RecordValues& values) {
  if (const std::optional<console::Verdict> refused = RefusedValue(values))
    return Finish(context, command, *refused);
  EventReporter events(context.reporter);
  const ops::ConnectResult connected = ConnectDevice(context, events);
  const console::Seconds limit = context.limits.Connect();
  if (!connected.Done()) return Finish(context, command, JudgeWithin(context, connected, limit));
  // Without a record of the device's own, every field must be given.
  if (!connected.identity.valid && !console::EveryFieldGiven(values))
    return Finish(context, command,
                  JudgeWithin(context, ResultOf(ops::Outcome::kNoIdentityRecord), limit));
  IdentityRecord record = connected.identity.valid ? connected.identity.record : IdentityRecord{};
  console::ApplyRecordValues(values, record);
  return WriteRecord(context, command, events, record);
}

}  // namespace

int RunIdentityWrite(CommandContext& context, const console::RecordValues& values) {
  return WriteValues(context, "identity write", values);
}

int RunIdentityDefault(CommandContext& context) {
  // Without "DefaultSN.Dat" the dialog falls back to built-in values; a production line must
  // not write those by accident, so the command stops here.
  console::RecordValues values;
  switch (console::ReadDefaultValues(values)) {
    case console::DefaultsRead::kRead:
      break;
    case console::DefaultsRead::kCannotOpen:
      return Finish(
          context, "identity default",
          console::Failure(console::ExitStatus::kFileError,
                           std::string("cannot read ") + kDefaultsFile + " in the working folder"));
    case console::DefaultsRead::kNoMemory:
      return Finish(
          context, "identity default",
          console::Failure(console::ExitStatus::kFileError,
                           std::string(kDefaultsFile) + " finds no memory to be read into"));
  }
  return WriteValues(context, "identity default", values);
}

int RunIdentityNext(CommandContext& context) {
  EventReporter events(context.reporter);
  const ops::ConnectResult connected = ConnectDevice(context, events);
  const console::Seconds limit = context.limits.Connect();
  if (!connected.Done())
    return Finish(context, "identity next", JudgeWithin(context, connected, limit));
  if (!connected.identity.valid)
    return Finish(context, "identity next",
                  JudgeWithin(context, ResultOf(ops::Outcome::kNoIdentityRecord), limit));
  IdentityRecord record = connected.identity.record;
  if (record.serialNumber == UINT32_MAX)
    return Finish(context, "identity next",
                  console::Failure(console::ExitStatus::kUsage,
                                   console::FieldRefusalText(RecordField::kSerialNumber,
                                                             FieldProblem::kNotANumber)));
  ++record.serialNumber;
  return WriteRecord(context, "identity next", events, record);
}

}  // namespace kr::cli
