/*
 * Converts the status, serial-state and verdict enums to the names the database holds, and the
 * last two back again. Each Parse function tries every enumerator's name in turn, so it accepts
 * just the names its matching Name function gives and answers none for any other. The cell readers
 * answer a NULL cell with none, 0, 0.0 or empty text.
 */
#include "store/records.h"

#include <cstdlib>
#include <stdexcept>

#include "store/result.h"
#include "store/transaction.h"

namespace kr::store {

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk:
      return "ok";
    case Status::kRefused:
      return "refused";
    case Status::kExhausted:
      return "exhausted";
    case Status::kUnreachable:
      return "unreachable";
    case Status::kFailed:
      return "failed";
  }
  // Reached only when status holds none of the listed enumerators, such as an integer cast to
  // Status.
  return "?";
}

const char* SerialStateName(SerialState state) {
  switch (state) {
    case SerialState::kReserved:
      return "reserved";
    case SerialState::kWritten:
      return "written";
    case SerialState::kVerified:
      return "verified";
    case SerialState::kVoid:
      return "void";
  }
  return "?";
}

const char* VerdictName(Verdict verdict) {
  switch (verdict) {
    case Verdict::kRunning:
      return "running";
    case Verdict::kOk:
      return "ok";
    case Verdict::kFailed:
      return "failed";
    case Verdict::kStopped:
      return "stopped";
  }
  return "?";
}

std::optional<SerialState> ParseSerialState(const std::string& name) {
  for (SerialState state :
       {SerialState::kReserved, SerialState::kWritten, SerialState::kVerified, SerialState::kVoid})
    if (name == SerialStateName(state)) return state;
  return std::nullopt;
}

std::optional<Verdict> ParseVerdict(const std::string& name) {
  for (Verdict verdict : {Verdict::kRunning, Verdict::kOk, Verdict::kFailed, Verdict::kStopped})
    if (name == VerdictName(verdict)) return verdict;
  return std::nullopt;
}

namespace detail {

std::optional<int64_t> OptionalInt(const std::optional<std::string>& cell) {
  if (!cell) return std::nullopt;
  char* end = nullptr;
  const long long number = std::strtoll(cell->c_str(), &end, 10);
  // The whole text must be a base-10 number: "42" gives 42, while "42x" stops at 'x' and an empty
  // text stops at its start, and both of those throw.
  if (end == cell->c_str() || *end != '\0')
    throw std::runtime_error("the column holds '" + *cell + "' where a whole number belongs");
  return int64_t(number);
}

int64_t Int(const std::optional<std::string>& cell) {
  return OptionalInt(cell).value_or(0);
}

double Real(const std::optional<std::string>& cell) {
  // Unlike OptionalInt, nothing is refused here: text that does not start with a number reads as
  // 0.0.
  return cell ? std::strtod(cell->c_str(), nullptr) : 0.0;
}

std::string Text(const std::optional<std::string>& cell) {
  return cell.value_or("");
}

}  // namespace detail
}  // namespace kr::store
