// `kr-upgrade dashboard`: the line's web view over the store.
#pragma once

#include <string>

#include <CLI/CLI.hpp>

namespace kr::cli {

struct DashboardArguments {
  std::string db;  // empty: KR_DB, else kr-station.db
  std::string listen = "127.0.0.1:8080";
};

CLI::App* AddDashboardCommand(CLI::App& app, DashboardArguments& args);
// Serves until Ctrl-C; the process's exit status.
int RunDashboardCommand(const DashboardArguments& args);

}  // namespace kr::cli
