// scan, info, upgrade, voice, gps and dump.
#include "cli/command_run.h"
#include "cli/event_reporter.h"
#include "console/payload_sizes.h"
#include "payload/image_layout.h"
#include "protocol/packed_version.h"

namespace kr::cli {
namespace {

// Connects, then runs `upload` within `limit` on the connection; `doneNote` tells a success.
template <typename Upload>
int ConnectAndUpload(CommandContext& context, const char* command, console::Seconds limit,
                     const std::string& doneNote, Upload upload) {
  EventReporter events(context.reporter);
  // A failed connect is judged against the connect limit, because the upload never started.
  const ops::ConnectResult connected = ConnectDevice(context, events);
  if (!connected.Done())
    return Finish(context, command, JudgeWithin(context, connected, context.limits.Connect()));
  // The upload gets its own limit, which the caller sizes from the bytes it will send, so a bigger
  // payload is given longer.
  const ops::Result result = upload(console::CallWithin(&events, limit));
  const console::Verdict verdict = JudgeWithin(context, result, limit);
  // The done note is emitted before Finish, so it comes out ahead of the result event.
  if (verdict.Done()) context.reporter.Emit({{"event", "note"}, {"text", doneNote}});
  return Finish(context, command, verdict);
}

}  // namespace

int RunScan(CommandContext& context) {
  EventReporter events(context.reporter);
  const console::Seconds limit = context.limits.Other();
  // The scan has no payload to size its wait by, so it uses the general limit.
  const std::vector<int> found = ops::ScanForDevices(console::CallWithin(&events, limit));
  // Each port found is reported both by name and by number: 4 gives "COM4" and 4.
  for (int number : found)
    context.reporter.Emit(
        {{"event", "port"}, {"port", "COM" + std::to_string(number)}, {"number", number}});
  // An empty scan goes through the same Judge path as a failed operation, with kNoDevice as its
  // outcome.
  if (found.empty())
    return Finish(context, "scan", JudgeWithin(context, ResultOf(ops::Outcome::kNoDevice), limit));
  return Finish(context, "scan", console::Success());
}

int RunInfo(CommandContext& context) {
  EventReporter events(context.reporter);
  const ops::ConnectResult connected = ConnectDevice(context, events);
  const console::Seconds limit = context.limits.Connect();
  if (!connected.Done()) return Finish(context, "info", JudgeWithin(context, connected, limit));
  // A connection can succeed without a valid identity record. In that case info fails with
  // kNoIdentityRecord rather than emitting empty fields.
  if (!connected.identity.valid)
    return Finish(context, "info",
                  JudgeWithin(context, ResultOf(ops::Outcome::kNoIdentityRecord), limit));
  context.reporter.Emit(IdentityEvent(connected.identity));
  return Finish(context, "info", console::Success());
}

int RunUpgrade(CommandContext& context) {
  // The note names the version that ops::CarriedFirmwareVersion returns, not a version read back
  // from the device after the upgrade.
  return ConnectAndUpload(
      context, "upgrade", context.limits.Upload(int64_t(kImageSize)),
      "the device now runs firmware V" + FormatVersionText(ops::CarriedFirmwareVersion()),
      [](const ops::Call& call) { return ops::UpgradeFirmware(call); });
}

int RunVoice(CommandContext& context, const std::string& folder) {
  // The limit scales with the total bytes that console::VoiceBytes counts for the folder.
  return ConnectAndUpload(context, "voice", context.limits.Upload(console::VoiceBytes(folder)),
                          "the voice prompts are uploaded", [&folder](const ops::Call& call) {
                            return ops::UploadVoice(folder, call);
                          });
}

int RunGps(CommandContext& context, const std::string& file) {
  return ConnectAndUpload(context, "gps", context.limits.Upload(console::FileBytes(file)),
                          "the GPS sample data is uploaded", [&file](const ops::Call& call) {
                            return ops::UploadGpsSamples(file, call);
                          });
}

int RunDump(CommandContext& context, const std::string& file) {
  EventReporter events(context.reporter);
  const ops::ConnectResult connected = ConnectDevice(context, events);
  if (!connected.Done())
    return Finish(context, "dump", JudgeWithin(context, connected, context.limits.Connect()));
  // The connect above was judged against the connect limit; the dump itself runs within its own
  // limit.
  const console::Seconds limit = context.limits.Dump();
  ops::FileDumpSink sink(file);
  const ops::DumpResult dumped = ops::DumpFlash(sink, console::CallWithin(&events, limit));
  // Unlike JudgeWithin, this context also carries the number of bytes received, so Judge can take
  // into account how far a partial dump got.
  console::VerdictContext verdictContext{context.port.name, limit, dumped.bytesReceived};
  const console::Verdict verdict = console::Judge(dumped, verdictContext);
  if (verdict.Done())
    context.reporter.Emit(
        {{"event", "note"}, {"text", "flash written to " + file}, {"file", file}});
  return Finish(context, "dump", verdict);
}

}  // namespace kr::cli
