// One sender per command frame. Each builds its 7 bytes at the start of IoBuffer and writes
// them in one call.
#pragma once

#include <cstdint>

namespace kr {

int SendVoiceHeader(uint32_t size);
int SendGpsHeader(uint32_t size);
int SendFirmwareHeader(uint32_t size);
int SendReadIdentity();
int SendWriteIdentity(uint32_t recordLength);
int SendDumpFlash();
int SendLedTest();
int SendAllWaveTest();
int SendOneWaveTest();
int SendButtonTest();
int SendAdTest();
int SendVibrationTest();

}  // namespace kr
