// How the program ends after a firmware upgrade that the device accepted: with exit status 1,
// once the operator has read the finish message.
#pragma once

namespace kr {

inline constexpr int kUpgradedExitStatus = 1;

// Ends the process; replaceable in tests.
using ProcessExit = void (*)(int status);
void SetProcessExit(ProcessExit exitFunction);
void EndProcess(int status);

}  // namespace kr
