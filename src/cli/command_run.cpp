/*
 * Holds the steps the commands share: ConnectDevice opens the link and reports each retry as a
 * note, JudgeWithin and ResultOf turn an outcome into a verdict, and IdentityEvent turns the
 * record read into one event. Finish ends the connection before it emits the result event and
 * returns the exit status.
 */
#include "cli/command_run.h"

#include "console/connect.h"

namespace kr::cli {

ops::ConnectResult ConnectDevice(CommandContext& context, Observer& events) {
  return console::ConnectWithin(context.port.choice, &events, context.limits, [&context] {
    context.reporter.Emit({{"event", "note"}, {"text", "trying again"}});
  });
}

console::Verdict JudgeWithin(const CommandContext& context, const ops::Result& result,
                             console::Seconds limit) {
  console::VerdictContext verdictContext;
  verdictContext.port = context.port.name;
  verdictContext.limit = limit;
  return console::Judge(result, verdictContext);
}

ops::Result ResultOf(ops::Outcome outcome) {
  ops::Result result;
  result.outcome = outcome;
  return result;
}

nlohmann::json IdentityEvent(const ops::DeviceIdentity& identity) {
  nlohmann::json event = {{"event", "identity"}};
  for (const RecordFieldInfo& info : kRecordFields) {
    const std::string text = RecordFieldText(identity.record, info.field);
    switch (info.kind) {
      case FieldKind::kByte:
      case FieldKind::kNumber:
        // Byte and number fields become JSON numbers, so RecordFieldText must give decimal digits
        // for them; std::stoull throws on text that does not start with a number.
        event[info.jsonKey] = std::stoull(text);
        break;
      case FieldKind::kVersion:
      case FieldKind::kName:
        event[info.jsonKey] = text;
        break;
    }
  }
  event["db"] = identity.dbVersion;
  return event;
}

int Finish(CommandContext& context, const std::string& command, const console::Verdict& verdict) {
  ops::EndConnection();
  nlohmann::json result = {
      {"event", "result"}, {"command", command}, {"exit", console::Code(verdict.status)}};
  // A reason is added only when the verdict is not done, so a successful result carries just the
  // command and the exit status.
  if (!verdict.Done()) result["reason"] = verdict.reason;
  context.reporter.Emit(result);
  return console::Code(verdict.status);
}

}  // namespace kr::cli
