// The Windows build has no dashboard: its HTTP library is not built for Windows. The command
// is there all the same, to say so.
#include <cstdio>

#include "cli/dashboard_command.h"
#include "console/exit_status.h"

namespace kr::cli {

CLI::App* AddDashboardCommand(CLI::App& app, DashboardArguments& args) {
  CLI::App* command =
      app.add_subcommand("dashboard", "(not in the Windows build: run it on a Linux PC)");
  command->add_option("--db", args.db);
  command->add_option("--listen", args.listen);
  return command;
}

int RunDashboardCommand(const DashboardArguments&) {
  std::fprintf(stderr, "kr-upgrade: the dashboard is not part of the Windows build\n");
  return console::Code(console::ExitStatus::kUsage);
}

}  // namespace kr::cli
