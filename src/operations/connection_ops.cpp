// Finding the device and the connection that the other operations use.
#include "identity/identity_exchange.h"
#include "operations/operation_scope.h"
#include "protocol/tokens.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr::ops {
namespace {

// The three probes that found no banner all count as kNoDevice; only kMissing and kInUse keep
// their own outcome, and kDevice gives kDone.
Outcome ProbeOutcome(PortProbe probe) {
  switch (probe) {
    case PortProbe::kMissing:
      return Outcome::kPortMissing;
    case PortProbe::kInUse:
      return Outcome::kPortInUse;
    case PortProbe::kCannotOpen:
    case PortProbe::kNoBanner:
    case PortProbe::kDeviceLineRefused:
      return Outcome::kNoDevice;
    case PortProbe::kDevice:
      break;
  }
  return Outcome::kDone;
}

// Opens the chosen port and leaves it open when the device's banner is there.
LocateResult Find(PortChoice port) {
  LocateResult result;
  // A failed scan can only say kNoDevice, never missing or in use; on success the port number is
  // read from detectedPort.
  if (port.scan) {
    if (!FindDevicePort(kDeviceBaudRate, token::kDeviceBanner))
      return WithOutcome(result, Outcome::kNoDevice);
    result.comNumber = detectedPort;
    return result;
  }
  result.comNumber = port.comNumber;
  result.outcome =
      ProbeOutcome(ProbeDevicePort(port.comNumber, kDeviceBaudRate, token::kDeviceBanner));
  return result;
}

}  // namespace

std::vector<int> ScanForDevices(const Call& call) {
  OperationScope scope(call);
  std::vector<int> found;
  // The bound is inclusive, so kHighestScannedPort itself is probed; each port is closed before
  // the next so none stays held.
  for (int n = 0; n <= kHighestScannedPort; ++n) {
    if (BannerSeen(ProbeDevicePort(n, kDeviceBaudRate, token::kDeviceBanner))) found.push_back(n);
    ClosePort();
  }
  return found;
}

LocateResult Locate(PortChoice port, const Call& call) {
  OperationScope scope(call);
  return Find(port);
}

ConnectResult Connect(PortChoice port, const Call& call) {
  OperationScope scope(call);
  ConnectResult result;
  const LocateResult found = Find(port);
  // Copied before the outcome check, so a failed connect still names the port it tried.
  result.comNumber = found.comNumber;
  if (!found.Done()) return WithOutcome(result, found.outcome);
  if (!EnterUpdateMode()) return WithOutcome(result, Outcome::kUpdateModeRefused);
  const IdentityRead read = ReadIdentityRecord();
  // Stored before the wait's end is checked, so a lost or timed-out result still carries what was
  // read.
  result.identity = {read.valid, read.record, read.dbVersion};
  if (auto ended = EndedWaiting(read.end, result)) return *ended;
  // Unlike ReadIdentity, success leaves update mode on and the port open for the operations that
  // follow.
  return result;
}

void EndConnection() {
  // Update mode is ended only while a port handle exists.
  if (portHandle) EndUpdateMode();
}

}  // namespace kr::ops
