// What the station publishes for the dashboard while it runs: its own state with a
// heartbeat, and each port's state as it changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kr::station {

struct PortLive {
  std::string port;
  std::string state;  // "waiting", "running", "done", "failed", "gone"
  int stepIndex = 0;  // 1-based while running
  int stepCount = 0;
  std::string stepName;
  double progress = 0;  // 0 to 1 within the step
  std::optional<uint32_t> serial;
  std::string message;
};

class LiveState {
 public:
  virtual ~LiveState() = default;
  // The station's state ("running", "waiting-for-database", "stopped"); sent at least once a
  // second while `Beat` is called that often, and at once when it changes.
  virtual void Beat(const std::string& state, const std::string& message) = 0;
  virtual void PortChanged(const PortLive& port) = 0;
};

}  // namespace kr::station
