// Keeping the thread's windows alive while a handler holds the thread: they paint and answer
// messages that other threads and programs send them, and take nothing else. Input and
// posted messages stay queued for the message loop, so a click made meanwhile acts after
// the handler, as it always did.
#pragma once

namespace kr::ui {

// Handles the paint and sent messages waiting for this thread, and returns.
void ProcessPaintAndSentMessages();

// True while ProcessPaintAndSentMessages runs on this thread: what a window receives then
// was sent to it from outside, in the middle of a handler.
bool KeepingAlive();

}  // namespace kr::ui
