#include "app/framework/keep_alive.h"

#include <windows.h>

namespace kr::ui {
namespace {

thread_local int keepAliveDepth = 0;

}  // namespace

void ProcessPaintAndSentMessages() {
  ++keepAliveDepth;
  // Sent messages are handled inside PeekMessage itself; only WM_PAINT comes back to be
  // dispatched here.
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
    ::DispatchMessageW(&message);
  }
  --keepAliveDepth;
}

bool KeepingAlive() {
  return keepAliveDepth > 0;
}

}  // namespace kr::ui
