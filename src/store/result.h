// What every call of the store answers: ok, or why not. No exception leaves the store.
#pragma once

#include <string>

namespace kr::store {

enum class Status {
  kOk,
  kRefused,      // a rule said no; `message` tells the operator which
  kExhausted,    // the series has no number left to hand out
  kUnreachable,  // the database cannot be reached now: wait and try again
  kFailed,       // anything else; `message` says what
};

const char* StatusName(Status status);

struct Result {
  Status status = Status::kOk;
  std::string message;

  bool ok() const { return status == Status::kOk; }
};

template <typename T>
struct ResultOf : Result {
  T value{};
};

}  // namespace kr::store
