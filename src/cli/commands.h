// The commands of kr-upgrade. Each drives the same handlers as the dialog through the
// console host, and returns the process's exit status.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/reporter.h"
#include "cli/session.h"

namespace kr::cli {

int RunScan(Reporter& reporter);
int RunInfo(Reporter& reporter, PortChoice port);
int RunUpgrade(Reporter& reporter, PortChoice port);
int RunVoice(Reporter& reporter, PortChoice port, const std::string& folder);
int RunGps(Reporter& reporter, PortChoice port, const std::string& file);
int RunDump(Reporter& reporter, PortChoice port, const std::string& file);

// Values for the identity record's fields; a field left out keeps what the device holds.
struct IdentityValues {
  std::optional<std::string> country, fw, hw, date, serial, distributor, model;
};
int RunIdentityWrite(Reporter& reporter, PortChoice port, const IdentityValues& values);
int RunIdentityDefault(Reporter& reporter, PortChoice port);
int RunIdentityNext(Reporter& reporter, PortChoice port);

// The self-tests by name: led, wave-all, wave-one, buttons, ad, vibration, gps.
extern const std::vector<std::string> kTestNames;
int RunTest(Reporter& reporter, PortChoice port, const std::string& name);
// The automatic run with the named tests ticked (led, wave-one, gps, ad, vibration, buttons).
int RunAutoTest(Reporter& reporter, PortChoice port, const std::vector<std::string>& with);

}  // namespace kr::cli
