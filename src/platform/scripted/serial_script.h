// The serial backend of the fuzz build: one COM port whose device plays back a script of
// reads, so every byte the device could send reaches the core without a pseudo-terminal.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kr::platform {

// Makes COM `comNumber` the only port there is, with a device that answers from `script`.
// The script is a run of records: a length byte, then that many bytes that arrive together
// (a record cut short by the end of the script holds what is left). A read takes what is
// still pending of the last record, else the next record, up to the count it asks for; a
// record of length 0 is a read that times out. Once the script is used up the device is gone:
// reads and writes fail and the port no longer opens. The script is not copied.
void LoadSerialScript(int comNumber, const uint8_t* script, size_t size);

// Whether the device has gone: its script is used up.
bool SerialScriptSpent();

}  // namespace kr::platform
