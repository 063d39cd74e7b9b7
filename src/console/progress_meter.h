// How far a transfer has got, for a person or a program: percent, rate and time left, worked
// out from the byte counts the core reports, and thinned out to what is worth telling.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace kr::console {

enum class Transfer { kUpload, kDump };

// "upload" or "dump".
const char* TransferName(Transfer transfer);

struct ProgressFigures {
  Transfer transfer = Transfer::kUpload;
  int64_t bytes = 0;
  int64_t total = 0;
  int percent = 0;
  int64_t rate = 0;  // bytes a second since the transfer began
  int64_t eta = 0;   // seconds left at that rate

  bool Complete() const { return bytes >= total; }
};

class ProgressMeter {
 public:
  // The figures when they are worth telling: a new percent, a quarter second since the last,
  // or the end. A transfer that starts again (fewer bytes than before) is timed afresh.
  std::optional<ProgressFigures> Update(Transfer transfer, int64_t bytes, int64_t total);
  // Whether a transfer is under way (it has not reached its total yet).
  bool Active() const { return active_; }
  // Forgets the transfer under way (it ended short).
  void End() { active_ = false; }

 private:
  using Clock = std::chrono::steady_clock;

  bool active_ = false;
  Transfer transfer_ = Transfer::kUpload;
  int64_t lastBytes_ = 0;
  int lastPercent_ = -1;
  Clock::time_point start_{};
  Clock::time_point lastShown_{};
};

}  // namespace kr::console
