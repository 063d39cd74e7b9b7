// Opening, waiting on and closing an update-mode exchange with the device.
#pragma once

namespace kr {

// What the operator is told.
inline constexpr char kCannotEnterUpdateMode[] = "Device can not into update mode";

// Sends the enter token and checks the 10-byte answer. On success: the update controls
// enabled, "Auto Open COM Port" disabled, and the update-mode notice shown. On failure:
// message, exit token, port closed, false.
bool EnterUpdateMode();

// What the status line shows once the device is in update mode: the version line of the
// carried firmware, which belongs to a higher layer and is installed from there.
using UpdateModeNotice = void (*)();
void SetUpdateModeNotice(UpdateModeNotice notice);
// Reads until the completion token. False only when the connection is lost meanwhile
// (reported to the operator).
bool WaitUpdateOver();
void SendExit();
void EndUpdateMode();

}  // namespace kr
