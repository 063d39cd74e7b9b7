/*
 * Holds the one deadline in force; each scope installs its own and restores the one before on
 * exit, so scopes nest.
 */
#include "protocol/deadline.h"

namespace kr {
namespace {

Deadline currentDeadline;

}  // namespace

DeadlineScope::DeadlineScope(Deadline deadline) : previous_(currentDeadline) {
  currentDeadline = deadline;
}

DeadlineScope::~DeadlineScope() {
  currentDeadline = previous_;
}

bool DeadlinePassed() {
  return currentDeadline && std::chrono::steady_clock::now() >= *currentDeadline;
}

bool DeadlineInForce() {
  return currentDeadline.has_value();
}

}  // namespace kr
