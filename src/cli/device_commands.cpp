// scan, info, upgrade, voice, gps and dump.
#include "cli/commands.h"
#include "cli/os.h"
#include "handlers/connect.h"
#include "handlers/firmware_upgrade.h"
#include "handlers/flash_dump.h"
#include "handlers/payload_uploads.h"
#include "protocol/dialog_controls.h"
#include "protocol/tokens.h"
#include "serial/port.h"

namespace kr::cli {
namespace {

constexpr char kNoRecord[] = "the device holds no valid identity record";

// An upload ended well when the status line shows its success text; otherwise it has shown
// why not.
int FinishUpload(Session& session, const char* command, const char* doneText) {
  const bool done = session.host.Text(control::kStatusLine) == doneText;
  return session.Finish(command, done ? kExitOk : session.Outcome(kExitDeviceRefused));
}

}  // namespace

int RunScan(Reporter& reporter) {
  Session session(reporter, PortChoice{});
  int found = 0;
  for (int n = 0; n <= kHighestScannedPort; ++n) {
    const PortProbe probe = ProbeDevicePort(n, kDeviceBaudRate, token::kDeviceBanner);
    if (BannerSeen(probe)) {
      reporter.Emit({{"event", "port"}, {"port", "COM" + std::to_string(n)}, {"number", n}});
      ++found;
    }
    ClosePort();
  }
  if (found == 0) return session.Finish("scan", kExitNoDevice, kNoDevicePort);
  return session.Finish("scan", kExitOk);
}

int RunInfo(Reporter& reporter, PortChoice port) {
  Session session(reporter, port);
  if (!session.Connect()) return session.Finish("info", session.Outcome());
  if (!session.IdentityValid()) return session.Finish("info", kExitDeviceRefused, kNoRecord);
  session.ReportIdentity();
  return session.Finish("info", session.Outcome());
}

int RunUpgrade(Reporter& reporter, PortChoice port) {
  Session session(reporter, port);
  if (!session.Connect()) return session.Finish("upgrade", session.Outcome());
  OnFirmwareUpgrade();
  return session.Finish("upgrade",
                        session.Upgraded() ? kExitOk : session.Outcome(kExitDeviceRefused));
}

int RunVoice(Reporter& reporter, PortChoice port, const std::string& folder) {
  Session session(reporter, port);
  // The voice files are looked up by name in the working directory, as the dialog does.
  if (!folder.empty() && !ChangeDirectory(folder))
    return session.Finish("voice", kExitFileError, "cannot enter " + folder);
  if (!session.Connect()) return session.Finish("voice", session.Outcome());
  OnUpdateWaveFiles();
  return FinishUpload(session, "voice", kWaveDone);
}

int RunGps(Reporter& reporter, PortChoice port, const std::string& file) {
  Session session(reporter, port);
  if (!session.Connect()) return session.Finish("gps", session.Outcome());
  WriteGpsSampleFile(file.c_str());
  return FinishUpload(session, "gps", kGpsDone);
}

int RunDump(Reporter& reporter, PortChoice port, const std::string& file) {
  Session session(reporter, port);
  if (!session.Connect()) return session.Finish("dump", session.Outcome());
  DumpFlashInto(file.c_str());
  // Success is the dump's own closing message; anything else has shown its failure.
  const bool done = session.host.Failure() == kExitOk && session.host.LastMessage() == kDumpDone;
  if (done)
    reporter.Emit({{"event", "note"}, {"text", "flash written to " + file}, {"file", file}});
  return session.Finish("dump", done ? kExitOk : session.Outcome(kExitConnectionLost));
}

}  // namespace kr::cli
