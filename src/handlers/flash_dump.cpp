/*
 * Dumps the device's flash into a file within one update-mode exchange. The dump command goes out
 * before the file is opened, the blocks are received into the file, and the operator is then told
 * whether the write was complete.
 */
#include "handlers/flash_dump.h"

#include <cstdio>

#include "platform/dialog_host.h"
#include "protocol/flash_dump.h"
#include "protocol/frames.h"
#include "protocol/link_lost.h"
#include "protocol/status_line.h"
#include "protocol/update_mode.h"

namespace kr {
namespace {

constexpr char kDumpingText[] = "Dump all flash data .....";
constexpr char kDumpDoneCaption[] = "Dump flash data";

}  // namespace

void OnDumpFlash() {
  DumpFlashInto(kDumpFileName);
}

void DumpFlashInto(const char* fileName) {
  if (!EnterUpdateMode()) return;
  SendDumpFlash();
  ShowStatus(kDumpingText);
  platform::DialogHost& dialog = platform::Dialog();

  std::FILE* file = std::fopen(fileName, "wb");
  if (!file) {
    dialog.ShowMessage(kCannotOpenDumpFile, "Info", platform::MessageOwner::kThisDialog);
    return;
  }
  DumpResult result = ReceiveDumpBlocks(file);
  // Buffered bytes reach the disk only here, so a full disk may show up only now.
  if (std::fclose(file) != 0 && result == DumpResult::kComplete) result = DumpResult::kWriteFailed;
  // A lost device is reported, and the completion token is neither waited for nor is update mode
  // ended.
  if (result == DumpResult::kLost) {
    ReportConnectionLost();
    return;
  }
  // The closing message comes only after the completion token arrives; otherwise this returns
  // without ending update mode.
  if (!WaitUpdateOver()) return;
  EndUpdateMode();
  if (result == DumpResult::kWriteFailed)
    dialog.ShowMessage(kDumpWriteFailed, "Info", platform::MessageOwner::kThisDialog);
  else
    dialog.ShowMessage(kDumpDone, kDumpDoneCaption, platform::MessageOwner::kThisDialog);
}

}  // namespace kr
