// What the commands share: connecting with the reporter listening, the identity as an event,
// and the end of every command (the exchange ended, the result reported).
#pragma once

#include <nlohmann/json.hpp>

#include "cli/commands.h"
#include "console/verdict.h"
#include "operations/operations.h"

namespace kr::cli {

// Connects on --port or by the scan within the connect limit, noting each further try.
ops::ConnectResult ConnectDevice(CommandContext& context, Observer& events);

// The verdict on `result` for an operation that had `limit`.
console::Verdict JudgeWithin(const CommandContext& context, const ops::Result& result,
                             console::Seconds limit);

// A result of the command line's own making, for an outcome no operation returned.
ops::Result ResultOf(ops::Outcome outcome);

// The identity event: one key a record field (numbers as numbers, versions as "1.4" and
// names as text) and the DB version as "db".
nlohmann::json IdentityEvent(const ops::DeviceIdentity& identity);

// Ends any exchange left open and lets the port go, reports the result and returns the exit
// status.
int Finish(CommandContext& context, const std::string& command, const console::Verdict& verdict);

}  // namespace kr::cli
