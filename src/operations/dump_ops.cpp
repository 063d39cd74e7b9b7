// The device's whole flash into a sink.
#include <cstdio>

#include "operations/operation_scope.h"
#include "protocol/deadline.h"
#include "protocol/events.h"
#include "protocol/flash_dump.h"
#include "protocol/frames.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"

namespace kr::ops {

FileDumpSink::~FileDumpSink() {
  if (file_) std::fclose(file_);
}

bool FileDumpSink::Open() {
  file_ = std::fopen(fileName_.c_str(), "wb");
  return file_ != nullptr;
}

bool FileDumpSink::Write(const uint8_t* bytes, size_t count) {
  return std::fwrite(bytes, 1, count, file_) == count;
}

bool FileDumpSink::Close() {
  // Buffered bytes reach the disk only here, so a full disk may show up only now.
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  return closed;
}

DumpResult DumpFlash(DumpSink& sink, const Call& call) {
  OperationScope scope(call);
  DumpResult result;
  result.file = sink.Name();
  if (!EnterUpdateMode()) return WithOutcome(result, Outcome::kUpdateModeRefused);
  SendDumpFlash();
  Notify(EventKind::kDumpStarted);
  if (!sink.Open()) {
    // The exchange stays open, as when the operator could free the file and dump again.
    result.fileProblem = FileProblem::kCannotCreate;
    return WithOutcome(result, Outcome::kFileError);
  }
  DumpCounts counts;
  DumpStream stream = ReceiveDumpBlocks(
      [&sink](const uint8_t* block, size_t size) { return sink.Write(block, size); }, counts);
  if (!sink.Close() && stream == DumpStream::kComplete) stream = DumpStream::kWriteFailed;
  result.bytesReceived = counts.bytes;
  result.blocksReceived = counts.blocks;
  result.shortBlocks = counts.shortBlocks;
  switch (stream) {
    case DumpStream::kLost:
      ReportConnectionLost();
      return WithOutcome(result, Outcome::kConnectionLost);
    case DumpStream::kTimedOut:
      return TimedOut(result);
    case DumpStream::kStalled:
      // Whatever it sent last, the completion token among it, has been read as flash.
      EndUpdateMode();
      return WithOutcome(result, Outcome::kShortDump);
    case DumpStream::kComplete:
    case DumpStream::kWriteFailed:
      break;
  }
  // A file that could not be written says more than a short dump.
  const bool shortDump = counts.bytes < kWholeFlashSize || counts.shortBlocks > 0;
  auto ending = [&]() -> DumpResult {
    if (stream == DumpStream::kWriteFailed) {
      result.fileProblem = FileProblem::kWriteFailed;
      return WithOutcome(result, Outcome::kFileError);
    }
    return shortDump ? WithOutcome(result, Outcome::kShortDump) : result;
  };
  if (shortDump && DeadlineInForce()) {
    // Its completion token, if it sent one, has come among the blocks: do not wait for it.
    EndUpdateMode();
    return ending();
  }
  if (auto ended = EndedWaiting(WaitForUpdateOver(), result)) return *ended;
  EndUpdateMode();
  return ending();
}

}  // namespace kr::ops
