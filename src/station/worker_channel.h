// The worker's end of its line to the station: messages out on one stream, the station's
// answers in on another, read by a thread of its own so the device work never waits on it.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>

#include "station/worker_protocol.h"

namespace kr::station {

class WorkerChannel {
 public:
  // Writes to `out`; reads `in`, which the reading thread owns and closes at its end.
  WorkerChannel(std::FILE* in, std::FILE* out);
  ~WorkerChannel();
  WorkerChannel(const WorkerChannel&) = delete;
  WorkerChannel& operator=(const WorkerChannel&) = delete;

  // One message, flushed at once; false when the station no longer reads.
  bool Send(const protocol::WorkerMessage& message);
  // Whether the station asked to stop, or has gone: no new step starts.
  bool StopRequested() const;
  // Whether the station asked to stop or to finish the unit under way: no new unit starts.
  bool FinishRequested() const;
  // Waits while the station holds new units back; false when it asked to stop or finish.
  bool AwaitGo();
  // The station's answer to a request; none once the station has gone. A station that is
  // stopping still answers a request already made.
  std::optional<protocol::StationMessage> AwaitAnswer();

 private:
  // What the reading thread uses. It may still sit in a read when the channel goes, so it
  // holds this state too, and the state lives as long as either of them.
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::FILE* out_;
};

}  // namespace kr::station
