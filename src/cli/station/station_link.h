// The worker's side of the line from the station: its standard input, read by a thread of
// its own so the device work never waits on it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace kr::cli {

class StationLink {
 public:
  // Starts reading standard input.
  void Start();
  // Whether the station asked to stop, or went away.
  bool StopRequested() const { return stop_; }
  // The serial number the station hands out after a request; none when the range is used
  // up or the station has gone away.
  std::optional<uint32_t> AwaitSerial();

 private:
  void ReadLines();

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::string> answers_;
  bool gone_ = false;
};

}  // namespace kr::cli
