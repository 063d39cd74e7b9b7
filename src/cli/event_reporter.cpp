#include "cli/event_reporter.h"

#include "console/event_text.h"

namespace kr::cli {

void EventReporter::OnEvent(const Event& event) {
  if (event.kind == EventKind::kChunkSent) {
    reporter_.Progress(console::Transfer::kUpload, event.done, event.total);
    return;
  }
  if (event.kind == EventKind::kDumpBlock) {
    reporter_.Progress(console::Transfer::kDump, event.done, event.total);
    return;
  }
  // The identity is told once the command has it whole (the record and the DB version).
  if (event.kind == EventKind::kIdentityRead || event.kind == EventKind::kDbVersionRead) return;
  const console::EventLine line = console::DescribeEvent(event);
  nlohmann::json status = {{"event", "status"}, {"what", line.what}, {"text", line.text}};
  if (event.kind == EventKind::kGpsTextRead) status["gps"] = event.text;
  reporter_.Emit(status);
}

}  // namespace kr::cli
