#include "station/reconcile.h"

#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "console/connect.h"
#include "console/port_argument.h"
#include "identity/record_fields.h"
#include "operations/station_ops.h"

namespace kr::station {
namespace {

// A worker of the killed station may still hold the port, finishing the step it was on (and
// perhaps writing the number): the unit is read once it lets go.
constexpr auto kHeldPortWait = std::chrono::seconds(120);
constexpr auto kHeldPortPause = std::chrono::milliseconds(250);
constexpr int kSilentTries = 4;
constexpr auto kSilentPause = std::chrono::seconds(2);

struct HeldSerial {
  bool answered = false;  // a unit answered on the port
  bool portHeld = false;  // the port stayed in use throughout
  std::string serial;     // what it holds; empty when it holds no valid record
};

// The serial number the unit on `port` holds: none when no unit answers, "" when it holds
// no valid record.
HeldSerial ReadHeldSerial(const std::string& port, const console::TimeLimits& limits) {
  HeldSerial held;
  console::PortArgument named;
  std::string error;
  if (!console::ParsePortArgument(port, named, error)) return held;
  const auto until = std::chrono::steady_clock::now() + kHeldPortWait;
  int silentTries = 0;
  for (;;) {
    const ops::ConnectResult connected = console::ConnectWithin(named.choice, nullptr, limits);
    ops::EndConnection();
    if (connected.outcome == ops::Outcome::kPortInUse) {
      if (std::chrono::steady_clock::now() >= until) {
        held.portHeld = true;
        return held;
      }
      std::this_thread::sleep_for(kHeldPortPause);
      continue;
    }
    if (!connected.Done()) {
      // A unit can be silent for a while (restarting after its programming, leaving update
      // mode): "unit gone" only after it has stayed silent through several tries (a port that
      // is not there at all is gone at once).
      if (connected.outcome != ops::Outcome::kPortMissing && ++silentTries < kSilentTries) {
        // A worker that lost its station may have left the unit in update mode, where it
        // shows no banner: the exit token lets it show again.
        ops::ReleaseDevice(named.choice.comNumber);
        std::this_thread::sleep_for(kSilentPause);
        continue;
      }
      return held;
    }
    held.answered = true;
    if (connected.identity.valid)
      held.serial = RecordFieldText(connected.identity.record, RecordField::kSerialNumber);
    return held;
  }
}

}  // namespace

nlohmann::json SettledEvent(const Settled& number) {
  return {{"event", "settled"},
          {"serial", number.serial},
          {"port", number.port},
          {"state", number.verified ? "verified" : "void"},
          {"reason", number.voidReason}};
}

std::string SettledWords(const Settled& number) {
  return number.verified ? "verified on the unit" : "void, " + number.voidReason;
}

bool Reconcile(StoreBackend& backend, const std::string& port, const console::TimeLimits& limits,
               std::vector<Settled>& settled, std::string& error) {
  const std::vector<store::SerialRecord> numbers = backend.Unsettled(error);
  if (!error.empty()) return false;
  // One read per port: what its unit holds settles each of its numbers.
  std::map<std::string, HeldSerial> held;
  for (const store::SerialRecord& number : numbers) {
    if (!port.empty() && number.port != port) continue;
    if (!held.count(number.port)) held[number.port] = ReadHeldSerial(number.port, limits);
    const HeldSerial& onUnit = held[number.port];
    if (onUnit.portHeld) {
      error = number.port + " stays in use: serial number " + std::to_string(number.serial) +
              " cannot be checked on its unit";
      return false;
    }
    Settled done{number.serial, number.port, false, ""};
    done.verified = onUnit.answered && onUnit.serial == std::to_string(number.serial);
    if (!done.verified) done.voidReason = onUnit.answered ? "not written" : "unit gone";
    if (!backend.Settle(number.serial, done.verified, done.voidReason, error)) return false;
    settled.push_back(done);
  }
  return true;
}

}  // namespace kr::station
