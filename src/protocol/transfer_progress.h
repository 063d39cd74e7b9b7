// How far a long transfer has got: the upload's chunks and the dump's blocks. The dialog
// shows its own status texts and needs none of this; a front end that draws a progress bar
// installs an observer.
#pragma once

#include <cstdint>

namespace kr {

enum class TransferKind { kUpload, kDump };

struct TransferProgress {
  TransferKind kind;
  int64_t done;   // bytes moved so far
  int64_t total;  // bytes the transfer moves when complete
};

using TransferObserver = void (*)(const TransferProgress& progress);
// Installs the observer; null removes it.
void SetTransferObserver(TransferObserver observer);
// Tells the observer, if there is one.
void ReportTransfer(TransferKind kind, int64_t done, int64_t total);

}  // namespace kr
