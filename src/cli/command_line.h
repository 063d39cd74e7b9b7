// kr-upgrade's command line: the commands, their options and --help, parsed with CLI11.
#pragma once

namespace kr::cli {

// Parses the command line, runs the command and returns the exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace kr::cli
