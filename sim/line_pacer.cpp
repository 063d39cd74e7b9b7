#include "line_pacer.h"

namespace krsim {
namespace {

// Bytes handed over within this time of the line going free continue the same stream. It
// is long enough to absorb a late wake-up of the simulator on a busy machine (which is
// then made up for rather than slowing the average) and short enough that an idle line
// does not save up more than a few hundred bytes of credit.
constexpr auto kContinuity = std::chrono::milliseconds(50);

}  // namespace

TimePoint LinePacer::schedule(size_t count, TimePoint now) {
  const TimePoint start = (now <= free_at_ + kContinuity) ? free_at_ : now;
  const auto duration = std::chrono::duration<double>(static_cast<double>(count) / kBytesPerSecond);
  free_at_ = start + std::chrono::duration_cast<Clock::duration>(duration);
  return free_at_;
}

}  // namespace krsim
