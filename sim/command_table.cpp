/*
 * Maps each command to its two code bytes and its report name in one static table, which both
 * lookups scan from the start.
 */
#include "command_table.h"

namespace krsim {
namespace {

constexpr CommandInfo kCommands[] = {
    {Command::kVoiceUpload, {0x55, 0xAA}, "voice-upload"},
    {Command::kGpsUpload, {0x58, 0xAD}, "gps-upload"},
    {Command::kFirmwareUpload, {0x5D, 0xB2}, "firmware-upload"},
    {Command::kReadIdentity, {0x5B, 0xB0}, "identity-read"},
    {Command::kWriteIdentity, {0x5C, 0xB1}, "identity-write"},
    {Command::kDumpFlash, {0x5E, 0xB3}, "dump"},
    {Command::kLedTest, {0x78, 0x56}, "led"},
    {Command::kAllWaveTest, {0x79, 0x57}, "all-wave"},
    {Command::kOneWaveTest, {0x82, 0x5A}, "one-wave"},
    {Command::kButtonTest, {0x80, 0x58}, "button"},
    {Command::kAdTest, {0x81, 0x59}, "ad"},
    {Command::kVibrationTest, {0x83, 0x5B}, "vibration"},
};

}  // namespace

const CommandInfo* findCommand(uint8_t first, uint8_t second) {
  for (const CommandInfo& info : kCommands) {
    if (info.code.first == first && info.code.second == second) return &info;
  }
  return nullptr;
}

// Lets the parser tell from a single byte whether a command frame could still be starting, so it
// waits for the second byte.
bool anyCommandStartsWith(uint8_t first) {
  for (const CommandInfo& info : kCommands) {
    if (info.code.first == first) return true;
  }
  return false;
}

}  // namespace krsim
