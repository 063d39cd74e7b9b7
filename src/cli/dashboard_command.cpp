/*
 * Registers the dashboard subcommand with CLI11, then starts the dashboard with the chosen store
 * and listen address.
 */
#include "cli/dashboard_command.h"

#include <cstdlib>

#include "dashboard/dashboard.h"

namespace kr::cli {

CLI::App* AddDashboardCommand(CLI::App& app, DashboardArguments& args) {
  CLI::App* command = app.add_subcommand(
      "dashboard", "serve the line's live view, yield and unit histories to a browser");
  command->add_option("--db", args.db,
                      "the store: a SQLite file or a postgresql:// URL (default: $KR_DB, else "
                      "kr-station.db)");
  command->add_option("--listen", args.listen, "HOST:PORT to listen on (port 0: any free one)")
      ->capture_default_str();
  return command;
}

int RunDashboardCommand(const DashboardArguments& args) {
  dashboard::DashboardOptions options;
  const char* fromEnvironment = std::getenv("KR_DB");
  // --db wins over KR_DB. If KR_DB is unset or empty, options.store is left as the dashboard's own
  // default.
  if (!args.db.empty())
    options.store = args.db;
  else if (fromEnvironment && *fromEnvironment)
    options.store = fromEnvironment;
  options.listen = args.listen;
  return dashboard::RunDashboard(options);
}

}  // namespace kr::cli
