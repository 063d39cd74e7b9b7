// `kr-upgrade dashboard`: a read-only web view of the production line, served from the store
// the stations write: live port tiles, the shift's yield and any unit's history.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "store/store.h"

namespace kr::dashboard {

struct DashboardOptions {
  // The store: a SQLite file path or a postgresql:// URL.
  std::string store = store::kDefaultStoreFile;
  // "HOST:PORT" or "PORT"; port 0 takes any free port. Only this machine by default.
  std::string listen = "127.0.0.1:8080";
  // Serving ends when this becomes true; when null, on SIGINT or SIGTERM instead.
  const std::atomic<bool>* stop = nullptr;
  // Told the page's address once the server listens (after it is printed on standard output).
  std::function<void(const std::string& url)> onListening;
};

// What RunDashboard answers.
inline constexpr int kDashboardStopped = 0;        // served until told to stop
inline constexpr int kDashboardBadAddress = 2;     // the listen address cannot be read
inline constexpr int kDashboardNoStore = 7;        // the store is missing or refused
inline constexpr int kDashboardCannotListen = 10;  // the address is taken or not this machine's

// Serves the dashboard until stopped. Messages go to standard output and standard error; a
// store that cannot be reached at the start is served anyway, and tried again.
int RunDashboard(const DashboardOptions& options);

}  // namespace kr::dashboard
