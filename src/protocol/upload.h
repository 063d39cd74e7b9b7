// Moving a prepared payload into the device: header frame, 64-byte chunks, verdict.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"
#include "protocol/events.h"

namespace kr {

inline constexpr size_t kPayloadBufferSize = 1048576;
extern uint8_t PayloadBuffer[kPayloadBufferSize];
extern int32_t payloadSize;
extern uint8_t payloadChecksum;

// How an upload ended.
enum class UploadEnd {
  kAccepted,       // the device reported no checksum error (a firmware upload: and programmed it)
  kChecksumError,  // the device reported a checksum error; the exchange has ended
  kLost,           // the device went away (reported)
  kTimedOut,       // the deadline in force passed before the completion token
};

// Sends the payload within the open update-mode exchange and ends the exchange. A firmware
// upload that the device accepted is followed by the programming wait; the observer hears
// kProgramming before it and kUpgradeFinished after it.
UploadEnd SendPayload(UploadKind kind);
// The same as a yes or no: true when the device reported no checksum error.
bool UploadPayload(UploadKind kind);

// Waits while the device programs its flash: until the UTC seconds field has changed six
// times, the last-seen value starting at 3. Sleeps between looks so it burns no core.
void ProgrammingWait(platform::Clock& clock);

void ResetPayloadBuffer();

}  // namespace kr
