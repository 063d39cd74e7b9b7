#include "cli/station/station_link.h"

#include <iostream>
#include <thread>

namespace kr::cli {

void StationLink::Start() {
  // Never joined: it may sit in a read when the worker ends, and the process ending ends it.
  std::thread([this] { ReadLines(); }).detach();
}

void StationLink::ReadLines() {
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::lock_guard<std::mutex> lock(mutex_);
    if (line == "stop")
      stop_ = true;
    else
      answers_.push_back(line);
    changed_.notify_all();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  stop_ = true;  // the station has gone
  gone_ = true;
  changed_.notify_all();
}

std::optional<uint32_t> StationLink::AwaitSerial() {
  std::unique_lock<std::mutex> lock(mutex_);
  // A station that is stopping still answers a request already made; only one that has gone
  // never will.
  changed_.wait(lock, [this] { return !answers_.empty() || gone_; });
  if (answers_.empty()) return std::nullopt;
  const std::string answer = answers_.front();
  answers_.pop_front();
  if (answer.compare(0, 7, "serial ") != 0) return std::nullopt;
  try {
    const unsigned long long value = std::stoull(answer.substr(7));
    if (value > UINT32_MAX) return std::nullopt;
    return uint32_t(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace kr::cli
