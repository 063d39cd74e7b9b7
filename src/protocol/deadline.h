// How long the caller lets the device take. The dialog waits as long as the device takes; the
// command line and the station give every operation a limit, so that a unit that stops
// answering fails its step instead of holding its port for good.
#pragma once

#include <chrono>
#include <optional>

namespace kr {

using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// A deadline `limit` from now.
inline Deadline DeadlineIn(std::chrono::milliseconds limit) {
  return std::chrono::steady_clock::now() + limit;
}

// Makes `deadline` the one every wait for the device honours while the scope lives.
class DeadlineScope {
 public:
  explicit DeadlineScope(Deadline deadline);
  ~DeadlineScope();
  DeadlineScope(const DeadlineScope&) = delete;
  DeadlineScope& operator=(const DeadlineScope&) = delete;

 private:
  Deadline previous_;
};

// True once the deadline in force has passed; never without one.
bool DeadlinePassed();
// Whether a deadline is in force: a caller that limits its waits also wants a device that
// stopped sending told as such, rather than waited for to the end.
bool DeadlineInForce();

}  // namespace kr
