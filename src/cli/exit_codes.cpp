/*
 * Maps the texts of message boxes shown by the core modules to exit codes, and names each code for
 * reports. ExitCodeForMessage first compares the text exactly against a fixed table. It then
 * checks a prefix for the one message that carries a port number, and otherwise falls back to the
 * caller's code. ExitCodeName gives the word that goes with a numeric status.
 */
#include "cli/exit_codes.h"

#include "factory/auto_test.h"
#include "handlers/connect.h"
#include "handlers/flash_dump.h"
#include "identity/default_identity.h"
#include "payload/firmware_payload.h"
#include "payload/gps_payload.h"
#include "payload/voice_payload.h"
#include "platform/byte_file.h"
#include "protocol/link_lost.h"
#include "protocol/update_mode.h"
#include "protocol/upload.h"
#include "serial/port.h"

namespace kr::cli {
namespace {

struct KnownMessage {
  const char* text;
  ExitCode code;
};

// Each text as its module shows it.
const KnownMessage kKnownMessages[] = {
    {kNoDevicePort, kExitNoDevice},
    {kCannotEnterUpdateMode, kExitUpdateModeRefused},
    {kConnectionLostText, kExitConnectionLost},
    {kChecksumErrorText, kExitDeviceRefused},
    {kOnlyForRt400, kExitDeviceRefused},
    {kOnlyForRt450, kExitDeviceRefused},
    {kWrongFirmware, kExitDeviceRefused},
    {kBinFileError, kExitFileError},
    {kMissingWaveFile, kExitFileError},
    {kWaveTotalTooLarge, kExitFileError},
    {kMissingGpsFile, kExitFileError},
    {kGpsFileTooLarge, kExitFileError},
    {platform::kMemoryNotEnough, kExitFileError},
    {kCannotOpenDumpFile, kExitFileError},
    {kDumpWriteFailed, kExitFileError},
    {kCannotOpenDefault, kExitFileError},
    {kDumpDone, kExitOk},
    {kFinishText, kExitOk},
};

}  // namespace

ExitCode ExitCodeForMessage(const std::string& text, ExitCode otherwise) {
  // The first match wins.
  for (const KnownMessage& known : kKnownMessages)
    if (text == known.text) return known.code;
  // "Can not Open COM" is followed by the port's number.
  if (text.compare(0, sizeof kCannotOpenCom - 1, kCannotOpenCom) == 0) return kExitNoDevice;
  return otherwise;
}

const char* ExitCodeName(int code) {
  switch (code) {
    case kExitOk:
      return "ok";
    case kExitUsage:
      return "usage";
    case kExitNoDevice:
      return "no-device";
    case kExitUpdateModeRefused:
      return "update-mode-refused";
    case kExitDeviceRefused:
      return "device-refused";
    case kExitConnectionLost:
      return "connection-lost";
    case kExitFileError:
      return "file-error";
    case kExitTestFailed:
      return "test-failed";
    case kExitInterrupted:
      return "interrupted";
  }
  // Any value outside the enum, such as 1, is named "failed".
  return "failed";
}

}  // namespace kr::cli
