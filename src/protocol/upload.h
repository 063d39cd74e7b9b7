// Moving a prepared payload into the device: header frame, 64-byte chunks, verdict.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/clock.h"

namespace kr {

// What the operator is told.
inline constexpr char kChecksumErrorText[] = "Checksum error,please update again ... ";
inline constexpr char kFinishText[] = "F/W Upgrade Finish, Please Remove USB Cable";

inline constexpr size_t kPayloadBufferSize = 1048576;
extern uint8_t PayloadBuffer[kPayloadBufferSize];
extern int32_t payloadSize;
extern uint8_t payloadChecksum;

enum UploadKind : int { kUploadVoice = 1, kUploadGps = 2, kUploadFirmware = 3 };

// Sends the payload within the open update-mode exchange and ends the exchange. True when
// the device reported no checksum error. A good firmware upload does not return: the
// program ends with status 1 once the operator has read the finish message.
bool UploadPayload(UploadKind kind);

// Waits while the device programs its flash: until the UTC seconds field has changed six
// times, the last-seen value starting at 3. Sleeps between looks so it burns no core.
void ProgrammingWait(platform::Clock& clock);

// Ends the process after a firmware upgrade; replaceable in tests.
using ProcessExit = void (*)(int status);
void SetProcessExit(ProcessExit exitFunction);

void ResetPayloadBuffer();

}  // namespace kr
