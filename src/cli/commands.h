// The commands of kr-upgrade. Each calls the operations with typed values, tells their
// events through the reporter and returns the process's exit status.
#pragma once

#include <string>
#include <vector>

#include "cli/reporter.h"
#include "console/limits.h"
#include "console/port_argument.h"
#include "console/record_values.h"
#include "protocol/events.h"

namespace kr::cli {

// What every command works with.
struct CommandContext {
  Reporter& reporter;
  console::PortArgument port;  // --port, or the scan
  console::TimeLimits limits;
};

int RunScan(CommandContext& context);
int RunInfo(CommandContext& context);
int RunUpgrade(CommandContext& context);
int RunVoice(CommandContext& context, const std::string& folder);
int RunGps(CommandContext& context, const std::string& file);
int RunDump(CommandContext& context, const std::string& file);

// The device's record with `values` in place of its own; a field left out keeps what the
// device holds.
int RunIdentityWrite(CommandContext& context, const console::RecordValues& values);
// The values of "DefaultSN.Dat"; an empty value keeps the device's own.
int RunIdentityDefault(CommandContext& context);
// The device's serial number plus one.
int RunIdentityNext(CommandContext& context);

int RunTest(CommandContext& context, FactoryTest test);
// The automatic run with the given tests ticked (never the all-wave test: it has no box).
int RunAutoTest(CommandContext& context, const std::vector<FactoryTest>& with);

}  // namespace kr::cli
