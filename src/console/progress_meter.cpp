/*
 * Turns repeated byte counts into thinned-out progress figures: Update restarts the timing when a
 * transfer begins anew and reports only on a new percent, after 250 ms, or at the end.
 */
#include "console/progress_meter.h"

namespace kr::console {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(250);

}  // namespace

const char* TransferName(Transfer transfer) {
  return transfer == Transfer::kUpload ? "upload" : "dump";
}

std::optional<ProgressFigures> ProgressMeter::Update(Transfer transfer, int64_t bytes,
                                                     int64_t total) {
  const Clock::time_point now = Clock::now();
  // A new run is seen when none is under way, the kind of transfer changes, or the count falls, as
  // when an upload starts again from byte 0.
  if (!active_ || transfer != transfer_ || bytes < lastBytes_) {
    active_ = true;
    transfer_ = transfer;
    start_ = now;
    lastShown_ = Clock::time_point{};
    lastPercent_ = -1;
  }
  lastBytes_ = bytes;
  const bool complete = bytes >= total;
  const int percent = total > 0 ? int(bytes * 100 / total) : 100;
  if (!complete && percent == lastPercent_ && now - lastShown_ < kProgressInterval)
    return std::nullopt;
  lastPercent_ = percent;
  lastShown_ = now;
  if (complete) active_ = false;

  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? double(bytes) / seconds : 0.0;
  // Example: 1,000,000 of 3,000,000 bytes after 4 s gives 250000 bytes a second and 8 s left;
  // adding 0.5 rounds to the nearest second.
  const double left = rate > 0 ? double(total - bytes) / rate : 0.0;
  return ProgressFigures{transfer, bytes, total, percent, int64_t(rate), int64_t(left + 0.5)};
}

}  // namespace kr::console
