/*
 * Polls the line on a thread of its own and keeps a numbered snapshot under one mutex. WaitNewer
 * callers block on the condition variable until the version passes the one they have. Start reads
 * once before the thread exists, and Stop wakes every waiter before joining.
 */
#include "dashboard/line_watcher.h"

#include "dashboard/json_text.h"

namespace kr::dashboard {

LineWatcher::LineWatcher(DashboardData& data, std::chrono::milliseconds interval)
    : data_(data), interval_(interval) {}

LineWatcher::~LineWatcher() {
  Stop();
}

void LineWatcher::Start() {
  Look();
  thread_ = std::thread([this] { Run(); });
}

void LineWatcher::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LineWatcher::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Only stopping_ ends the loop. A timeout means one interval passed, so the lock is released for
  // Look, which takes the same mutex.
  while (!changed_.wait_for(lock, interval_, [this] { return stopping_; })) {
    lock.unlock();
    Look();
    lock.lock();
  }
}

bool LineWatcher::Look() {
  Answer line = data_.Line();
  nlohmann::json content = line.body;
  content.erase("now");
  std::string contentText = JsonText(content);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Version 0 means nothing has been recorded yet, so the first read is always kept.
    if (latest_.version != 0 && contentText == latestContent_) return false;
    latestContent_ = std::move(contentText);
    latest_.json = JsonText(line.body);
    ++latest_.version;
  }
  changed_.notify_all();
  return true;
}

std::optional<LineWatcher::Snapshot> LineWatcher::WaitNewer(uint64_t seen,
                                                            std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  const bool newer =
      changed_.wait_for(lock, timeout, [&] { return stopping_ || latest_.version > seen; });
  // The recheck answers nothing on stop even when a newer version exists.
  if (!newer || stopping_ || latest_.version <= seen) return std::nullopt;
  return latest_;
}

}  // namespace kr::dashboard
