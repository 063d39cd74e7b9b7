/*
 * Runs the dashboard until told to stop. It parses the listen address, opens the store, binds the
 * server, starts the line watcher, and serves on a second thread while this thread polls for a
 * stop. The stop comes from options.stop when one is given, otherwise from SIGINT or SIGTERM. Each
 * early failure returns its own exit code.
 */
#include <csignal>
#include <cstdio>
#include <thread>

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_data.h"
#include "dashboard/dashboard_server.h"
#include "dashboard/line_watcher.h"
#include "dashboard/request_values.h"

namespace kr::dashboard {
namespace {

// The handler writes only this sig_atomic_t flag, and the main loop below polls it.
volatile std::sig_atomic_t signalled = 0;

void OnSignal(int) {
  signalled = 1;
}

// SIGINT and SIGTERM end the serving while it runs; the previous handlers come back after.
class StopSignals {
 public:
  StopSignals() {
    signalled = 0;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // The old handlers are saved so the destructor can put them back.
    sigaction(SIGINT, &action, &previousInt_);
    sigaction(SIGTERM, &action, &previousTerm_);
  }
  ~StopSignals() {
    sigaction(SIGINT, &previousInt_, nullptr);
    sigaction(SIGTERM, &previousTerm_, nullptr);
  }

 private:
  struct sigaction previousInt_ {};
  struct sigaction previousTerm_ {};
};

std::string UrlOf(const ListenAddress& address, int port) {
  const bool v6 = address.host.find(':') != std::string::npos;
  const std::string host = v6 ? "[" + address.host + "]" : address.host;
  return "http://" + host + ":" + std::to_string(port) + "/";
}

}  // namespace

int RunDashboard(const DashboardOptions& options) {
  const auto address = ParseListenAddress(options.listen);
  if (!address) {
    std::fprintf(stderr, "dashboard: cannot read the listen address '%s' (HOST:PORT or PORT)\n",
                 options.listen.c_str());
    return kDashboardBadAddress;
  }

  DashboardData data(options.store);
  // An unreachable store is not fatal, and serving goes on; any other failure to open ends the
  // run.
  if (const auto opened = data.Open(); !opened.ok()) {
    if (opened.status != store::Status::kUnreachable) {
      std::fprintf(stderr, "dashboard: %s\n", opened.message.c_str());
      return kDashboardNoStore;
    }
    std::fprintf(stderr, "dashboard: %s; serving anyway, and trying again\n",
                 opened.message.c_str());
  }

  // A page that goes away in the middle of an answer must not end the program.
  std::signal(SIGPIPE, SIG_IGN);

  LineWatcher watcher(data);
  DashboardServer server(data, watcher);
  // The port Bind answers is the one the URL shows, so asking for port 0 prints the port actually
  // given. A negative value means failure.
  const int port = server.Bind(*address);
  if (port < 0) {
    std::fprintf(stderr, "dashboard: cannot listen on %s\n", options.listen.c_str());
    return kDashboardCannotListen;
  }
  watcher.Start();

  std::unique_ptr<StopSignals> signals;
  if (!options.stop) signals = std::make_unique<StopSignals>();
  // served also ends the wait below when Serve returns without ever serving.
  std::atomic<bool> served{false};
  std::thread serving([&server, &served] {
    server.Serve();
    served = true;
  });
  // Stop() only ends a server that already serves.
  while (!server.IsServing() && !served) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  const std::string url = UrlOf(*address, port);
  std::printf("Dashboard of %s at %s\n", store::RedactLocation(options.store).c_str(), url.c_str());
  std::fflush(stdout);
  if (options.onListening) options.onListening(url);

  // The loop polls because the signal handler only sets a flag.
  while (!(options.stop ? options.stop->load() : signalled != 0)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // The server stops first, then the watcher wakes any caller blocked in WaitNewer, and only then
  // is the serving thread joined.
  server.Stop();
  watcher.Stop();
  serving.join();
  return kDashboardStopped;
}

}  // namespace kr::dashboard
