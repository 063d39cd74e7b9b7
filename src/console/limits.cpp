/*
 * Derives each operation's time limit from fixed constants or from a byte count at line rate;
 * every accessor passes its value through Or, so --timeout replaces them all.
 */
#include "console/limits.h"

namespace kr::console {
namespace {

constexpr Seconds kConnectLimit{15};
constexpr Seconds kPersonLimit{120};
constexpr Seconds kOtherLimit{60};

// `bytes` at line rate times `factor`, rounded up to the second, and a minute.
Seconds LineTime(int64_t bytes, double factor) {
  const double seconds = double(bytes) / double(kLineBytesPerSecond) * factor;
  // Truncation plus one rounds up: a 115200-byte upload is 115200 / 11520 × 2 = 20, giving 21 s
  // plus 60, so 81 s.
  return Seconds(int64_t(seconds) + 1) + kOtherLimit;
}

}  // namespace

Seconds TimeLimits::Connect() const {
  return Or(kConnectLimit);
}

Seconds TimeLimits::Upload(int64_t bytes) const {
  return Or(LineTime(bytes, 2.0));
}

Seconds TimeLimits::Dump() const {
  // 4,194,304 / 11520 × 1.5 ≈ 546.1, giving 547 s plus 60, so 607 s.
  return Or(LineTime(kFlashBytes, 1.5));
}

Seconds TimeLimits::PersonTest() const {
  return Or(kPersonLimit);
}

Seconds TimeLimits::AutoRun(bool withButtons) const {
  // 180 s with the buttons, 60 s without.
  return Or(withButtons ? kOtherLimit + kPersonLimit : kOtherLimit);
}

Seconds TimeLimits::Other() const {
  return Or(kOtherLimit);
}

ops::Call CallWithin(Observer* observer, Seconds limit) {
  return ops::Call{observer, DeadlineIn(limit)};
}

}  // namespace kr::console
