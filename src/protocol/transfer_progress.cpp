/*
 * Keeps one file-wide observer pointer. Each report becomes a TransferProgress and goes to the
 * observer only while one is installed.
 */
#include "protocol/transfer_progress.h"

namespace kr {
namespace {

TransferObserver transferObserver = nullptr;

}  // namespace

void SetTransferObserver(TransferObserver observer) {
  transferObserver = observer;
}

void ReportTransfer(TransferKind kind, int64_t done, int64_t total) {
  if (transferObserver) transferObserver({kind, done, total});
}

}  // namespace kr
