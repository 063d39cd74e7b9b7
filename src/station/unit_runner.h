// One unit's time at a worker: its identity read, the recipe's steps in order (the first
// failing step ends the recipe), a last identity read for the firmware after, each told to
// the station as it happens.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/record_values.h"
#include "console/verdict.h"
#include "station/worker_channel.h"
#include "station/worker_main.h"

namespace kr::station {

class UnitRunner {
 public:
  UnitRunner(const WorkerOptions& options, WorkerChannel& channel);

  // Runs the recipe on the unit on the port; the unit's exit status.
  int RunUnit();

 private:
  console::Verdict RunStep(Step step);
  console::Verdict WriteIdentity();
  // Connects, then runs `work` with `limit` on the connection; the exchange is ended after.
  template <typename Work>
  console::Verdict OnConnection(console::Seconds limit, Work work);
  console::Verdict JudgeWithin(const ops::Result& result, console::Seconds limit) const;
  // The unit's firmware version as its identity shows it; empty when it cannot be read.
  std::string ReadFirmwareVersion();

  const WorkerOptions& options_;
  WorkerChannel& channel_;
  console::RecordValues defaults_;  // "DefaultSN.Dat", when the working folder holds one
  std::optional<uint32_t> serial_;  // the unit's number, once the station gave one
};

}  // namespace kr::station
