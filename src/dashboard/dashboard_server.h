// The dashboard's HTTP server: the page and its files, the JSON API and the live event
// stream. GET and HEAD only; anything else is answered 405.
#pragma once

#include <memory>
#include <string>

#include "dashboard/dashboard_data.h"
#include "dashboard/line_watcher.h"
#include "dashboard/request_values.h"

namespace kr::dashboard {

// More live pages than this at once are turned away (503): each holds a thread while open.
inline constexpr int kMaxEventStreams = 16;

class DashboardServer {
 public:
  DashboardServer(DashboardData& data, LineWatcher& watcher);
  ~DashboardServer();
  DashboardServer(const DashboardServer&) = delete;
  DashboardServer& operator=(const DashboardServer&) = delete;

  // Binds the listening socket; port 0 takes any free port. Answers the port, or -1.
  int Bind(const ListenAddress& address);
  // Serves requests until Stop(); answers false when it could not serve at all.
  bool Serve();
  // True once Serve() accepts connections.
  bool IsServing() const;
  // Ends Serve() from any thread; open event streams end within a second.
  void Stop();

 private:
  struct Routes;
  std::unique_ptr<Routes> routes_;
};

}  // namespace kr::dashboard
