#include "line_pacer.h"

namespace krsim {
namespace {

// A stream that resumes within this time of the line going free counts as unbroken.
constexpr auto kContinuity = std::chrono::milliseconds(5);

}  // namespace

TimePoint LinePacer::schedule(size_t count, TimePoint now) {
  const TimePoint start = (now <= free_at_ + kContinuity) ? free_at_ : now;
  const auto duration = std::chrono::duration<double>(static_cast<double>(count) / kBytesPerSecond);
  free_at_ = start + std::chrono::duration_cast<Clock::duration>(duration);
  return free_at_;
}

}  // namespace krsim
