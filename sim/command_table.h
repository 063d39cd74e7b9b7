// The command frames the device understands, keyed by their two code bytes.
#pragma once

#include <cstdint>

namespace krsim {

enum class Command {
  kVoiceUpload,
  kGpsUpload,
  kFirmwareUpload,
  kReadIdentity,
  kWriteIdentity,
  kDumpFlash,
  kLedTest,
  kAllWaveTest,
  kOneWaveTest,
  kButtonTest,
  kAdTest,
  kVibrationTest,
};

struct CommandCode {
  uint8_t first;
  uint8_t second;
};

struct CommandInfo {
  Command command;
  CommandCode code;
  const char* name;  // short name used in the report
};

// The entry whose code bytes are `first`, `second`, or nullptr.
const CommandInfo* findCommand(uint8_t first, uint8_t second);
// Whether some command's code starts with `first`.
bool anyCommandStartsWith(uint8_t first);

}  // namespace krsim
