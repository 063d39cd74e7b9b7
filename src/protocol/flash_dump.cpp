#include "protocol/flash_dump.h"

#include <cstdio>
#include <cstring>

#include "platform/dialog_host.h"
#include "platform/dialog_ids.h"
#include "protocol/frames.h"
#include "protocol/io_buffer.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"
#include "serial/port.h"

namespace kr {
namespace {

constexpr char kDumpFileName[] = "Dump.bin";
constexpr int kBlockCount = 65536;
constexpr int kBlockSize = 64;

constexpr char kDumpingText[] = "Dump all flash data .....";
constexpr char kCannotOpenText[] = "Can not open save dump file";
constexpr char kWriteFailedText[] =
    "Can not write ' Dump.Bin ' completely, please check the disk and dump again ... ";
constexpr char kDoneText[] = "Dump into ' Dump.Bin ' successfull";
constexpr char kDoneCaption[] = "Dump flash data";

enum class DumpResult { kComplete, kWriteFailed, kLost };

// Reads the fixed number of blocks into the file. A block that arrives short is padded with
// zeros to 64 bytes; an empty read adds nothing. After a failed write the blocks are still
// read, so the device reaches its completion token, but nothing more is written.
DumpResult ReceiveBlocks(FILE* file) {
  bool written = true;
  for (int block = 0; block < kBlockCount; ++block) {
    std::memset(IoBuffer, 0, kBlockSize);
    if (ReadPort(IoBuffer, kBlockSize) > 0) {
      if (written) written = std::fwrite(IoBuffer, 1, kBlockSize, file) == size_t(kBlockSize);
    } else if (PortLost()) {
      return DumpResult::kLost;
    }
  }
  return written ? DumpResult::kComplete : DumpResult::kWriteFailed;
}

}  // namespace

void OnDumpFlash() {
  if (!EnterUpdateMode()) return;
  SendDumpFlash();
  platform::ShowStatus(kDumpingText);
  platform::DialogHost& dialog = platform::Dialog();

  FILE* file = std::fopen(kDumpFileName, "wb");
  if (!file) {
    dialog.ShowMessage(kCannotOpenText, "Info", platform::MessageOwner::kThisDialog);
    return;
  }
  DumpResult result = ReceiveBlocks(file);
  // Buffered bytes reach the disk only here, so a full disk may show up only now.
  if (std::fclose(file) != 0 && result == DumpResult::kComplete) result = DumpResult::kWriteFailed;
  if (result == DumpResult::kLost) {
    ClosePort();
    ReportConnectionLost();
    return;
  }
  if (!WaitUpdateOver()) return;
  EndUpdateMode();
  if (result == DumpResult::kWriteFailed)
    dialog.ShowMessage(kWriteFailedText, "Info", platform::MessageOwner::kThisDialog);
  else
    dialog.ShowMessage(kDoneText, kDoneCaption, platform::MessageOwner::kThisDialog);
}

}  // namespace kr
