// What every operation does around its work: the caller's observer and deadline in force for
// its length, and the results it shares.
#pragma once

#include <optional>

#include "operations/operations.h"
#include "protocol/reply_reader.h"

namespace kr::ops {

class OperationScope {
 public:
  explicit OperationScope(const Call& call) : observer_(call.observer), deadline_(call.deadline) {}

 private:
  ObserverScope observer_;
  DeadlineScope deadline_;
};

// A device that stopped answering before the deadline: the exchange is ended so the port is
// free again and the device leaves update mode, should it still listen.
template <class R>
R TimedOut(R result) {
  EndConnection();
  result.outcome = Outcome::kTimedOut;
  return result;
}

template <class R>
R WithOutcome(R result, Outcome outcome);

// How a wait for the device's reply ended, as the operation's result: none while the reply
// came and the operation goes on.
template <class R>
std::optional<R> EndedWaiting(ReplyRead read, const R& result) {
  switch (read) {
    case ReplyRead::kReply:
      return std::nullopt;
    case ReplyRead::kLost:
      return WithOutcome(result, Outcome::kConnectionLost);
    case ReplyRead::kTimedOut:
      return TimedOut(result);
  }
  return std::nullopt;
}

template <class R>
R WithOutcome(R result, Outcome outcome) {
  result.outcome = outcome;
  return result;
}

}  // namespace kr::ops
