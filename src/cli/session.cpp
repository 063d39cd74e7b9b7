#include "cli/session.h"

#include "handlers/connect.h"
#include "identity/identity_exchange.h"
#include "protocol/dialog_controls.h"
#include "protocol/tokens.h"
#include "protocol/transfer_progress.h"
#include "protocol/update_mode.h"
#include "protocol/upload.h"
#include "serial/port.h"

namespace kr::cli {
namespace {

constexpr int kConnectAttempts = 3;

Reporter* progressReporter = nullptr;
bool upgraded = false;

void ForwardProgress(const TransferProgress& progress) {
  if (progressReporter) progressReporter->Progress(progress);
}

// Where the dialog ends the program after a good firmware upgrade, the command line notes
// it and goes on to report.
void NoteUpgraded(int) {
  upgraded = true;
}

}  // namespace

Session::Session(Reporter& reporter, PortChoice port)
    : reporter(reporter), host(reporter), port_(port) {
  platform::InstallDialogHost(&host);
  progressReporter = &reporter;
  SetTransferObserver(ForwardProgress);
  upgraded = false;
  SetProcessExit(NoteUpgraded);
}

Session::~Session() {
  SetProcessExit(nullptr);
  SetTransferObserver(nullptr);
  progressReporter = nullptr;
  platform::InstallDialogHost(nullptr);
}

bool Session::Connect() {
  for (int attempt = 1;; ++attempt) {
    if (port_.scan)
      OnAutoOpenComPort();
    else
      ConnectOnPort(port_.comNumber);
    // The scan's read ends 50 ms after the banner it caught; when this process is held up
    // for longer than that, the next banner lands in front of the update-mode answer. An
    // operator clicks again, and so does this: nothing but the tokens went out.
    if (host.Failure() != kExitUpdateModeRefused || attempt == kConnectAttempts) break;
    reporter.Emit({{"event", "note"}, {"text", "trying again"}});
    host.ForgetFailure();
  }
  return host.Failure() == kExitOk && portHandle != nullptr;
}

bool Session::Locate() {
  bool found;
  if (port_.scan) {
    found = FindDevicePort(kDeviceBaudRate, token::kDeviceBanner);
    if (found) host.comSelection = detectedPort - 1;
  } else {
    found = ProbeDevicePort(port_.comNumber, kDeviceBaudRate, token::kDeviceBanner) ==
            PortProbe::kDevice;
    host.comSelection = port_.comNumber - 1;
  }
  if (!found) host.ShowMessage(kNoDevicePort, "Info", platform::MessageOwner::kThisDialog);
  return found;
}

bool Session::IdentityValid() const {
  return host.Text(control::kStatusLine) != kNoDeviceInfo;
}

void Session::ReportIdentity() {
  std::string db = host.Text(control::kDbVersion);
  if (db.compare(0, sizeof kDbVersionPrefix - 1, kDbVersionPrefix) == 0)
    db.erase(0, sizeof kDbVersionPrefix - 1);
  reporter.Emit({{"event", "identity"},
                 {"fw", host.Text(control::kFwVersion)},
                 {"hw", host.Text(control::kHwVersion)},
                 {"serial", host.Text(control::kSerialNumber)},
                 {"country", host.Text(control::kCountry)},
                 {"date", host.Text(control::kDateCode)},
                 {"distributor", host.Text(control::kDistributor)},
                 {"model", host.Text(control::kModel)},
                 {"db", db}});
}

int Session::Outcome(int otherwise) const {
  return host.Failure() != kExitOk ? int(host.Failure()) : otherwise;
}

int Session::Finish(const char* command, int code, const std::string& reason) {
  // The device may still be in update mode (a refused field, an interrupted command).
  if (portHandle) EndUpdateMode();
  nlohmann::json result = {{"event", "result"}, {"command", command}, {"exit", code}};
  if (code != kExitOk) {
    result["reason"] = !reason.empty()               ? reason
                       : !host.FailureText().empty() ? host.FailureText()
                                                     : std::string(ExitCodeName(code));
  }
  reporter.Emit(result);
  return code;
}

bool Session::Upgraded() const {
  return upgraded;
}

}  // namespace kr::cli
