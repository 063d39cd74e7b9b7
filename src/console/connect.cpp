/*
 * Tries ops::Connect up to kConnectAttempts times, each with a fresh connect-limit deadline; only
 * an update-mode refusal is retried, and the last attempt's result is returned whatever its
 * outcome.
 */
#include "console/connect.h"

namespace kr::console {
namespace {

constexpr int kConnectAttempts = 3;

}  // namespace

ops::ConnectResult ConnectWithin(const ops::PortChoice& port, Observer* observer,
                                 const TimeLimits& limits, const std::function<void()>& onRetry) {
  for (int attempt = 1;; ++attempt) {
    ops::ConnectResult result = ops::Connect(port, CallWithin(observer, limits.Connect()));
    if (result.outcome != ops::Outcome::kUpdateModeRefused || attempt == kConnectAttempts)
      return result;
    if (onRetry) onRetry();
  }
}

}  // namespace kr::console
