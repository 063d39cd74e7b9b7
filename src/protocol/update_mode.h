// Opening, waiting on and closing an update-mode exchange with the device.
#pragma once

#include "protocol/reply_reader.h"

namespace kr {

// Sends the enter token and checks the 10-byte answer. On success the observer hears
// kUpdateModeEntered. On failure it hears kUpdateModeRefused, then the exit token goes out and
// the port is closed; false.
bool EnterUpdateMode();

// Reads until the completion token: kReply once it has arrived, kLost when the connection is
// lost meanwhile (reported), kTimedOut when the deadline in force passes first.
ReplyRead WaitForUpdateOver();
// The same as a yes or no: false when the token did not arrive.
bool WaitUpdateOver();
void SendExit();
void EndUpdateMode();

}  // namespace kr
