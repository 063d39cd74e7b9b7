// kr-upgrade: the utility's functions from the command line, and the production station.
#include "cli/command_line.h"

int main(int argc, char** argv) {
  return kr::cli::RunCommandLine(argc, argv);
}
