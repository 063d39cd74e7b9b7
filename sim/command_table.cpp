#include "command_table.h"

#include <iterator>

namespace krsim {
namespace {

constexpr CommandInfo kCommands[] = {
    {Command::kVoiceUpload, kr::cmd::kVoiceHeader, "voice-upload"},
    {Command::kGpsUpload, kr::cmd::kGpsHeader, "gps-upload"},
    {Command::kFirmwareUpload, kr::cmd::kFirmwareHeader, "firmware-upload"},
    {Command::kReadIdentity, kr::cmd::kReadIdentity, "identity-read"},
    {Command::kWriteIdentity, kr::cmd::kWriteIdentity, "identity-write"},
    {Command::kDumpFlash, kr::cmd::kDumpFlash, "dump"},
    {Command::kLedTest, kr::cmd::kLedTest, "led"},
    {Command::kAllWaveTest, kr::cmd::kAllWaveTest, "all-wave"},
    {Command::kOneWaveTest, kr::cmd::kOneWaveTest, "one-wave"},
    {Command::kButtonTest, kr::cmd::kButtonTest, "button"},
    {Command::kAdTest, kr::cmd::kAdTest, "ad"},
    {Command::kVibrationTest, kr::cmd::kVibrationTest, "vibration"},
};

}  // namespace

const CommandInfo* findCommand(uint8_t first, uint8_t second) {
  for (const CommandInfo& info : kCommands) {
    if (info.code.first == first && info.code.second == second) return &info;
  }
  return nullptr;
}

bool anyCommandStartsWith(uint8_t first) {
  for (const CommandInfo& info : kCommands) {
    if (info.code.first == first) return true;
  }
  return false;
}

}  // namespace krsim
