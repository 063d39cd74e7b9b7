// Looks at the line a few times a second and keeps the latest version of it, numbered, so
// that each live page is sent the line only when something on it has changed.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "dashboard/dashboard_data.h"

namespace kr::dashboard {

inline constexpr std::chrono::milliseconds kLinePollInterval{250};

class LineWatcher {
 public:
  struct Snapshot {
    uint64_t version = 0;  // 1 for the first line read, one more for each change
    std::string json;      // the line as /api/line answers it
  };

  LineWatcher(DashboardData& data, std::chrono::milliseconds interval = kLinePollInterval);
  ~LineWatcher();  // stops the watching thread
  LineWatcher(const LineWatcher&) = delete;
  LineWatcher& operator=(const LineWatcher&) = delete;

  // Reads the line once now, then again every interval on a thread of its own.
  void Start();
  // Ends the thread and wakes every waiter.
  void Stop();

  // The latest snapshot once it is newer than version `seen`, waiting at most `timeout`;
  // nothing when there was no change in that time or the watcher stopped.
  std::optional<Snapshot> WaitNewer(uint64_t seen, std::chrono::milliseconds timeout);

  // Reads the line and records a new version when it differs from the last one (the server's
  // clock in it aside). Answers whether it did.
  bool Look();

 private:
  void Run();

  DashboardData& data_;
  const std::chrono::milliseconds interval_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool stopping_ = false;
  Snapshot latest_;
  std::string latestContent_;  // latest_.json without "now", for the comparison
  std::thread thread_;
};

}  // namespace kr::dashboard
