#include "protocol/frames.h"

#include "protocol/command_codes.h"
#include "protocol/io_buffer.h"
#include "protocol/upload.h"
#include "serial/port.h"

namespace kr {
namespace {

// Builds a frame at the start of IoBuffer: two code bytes, the argument least significant
// byte first, the trailer; and writes its 7 bytes in one call.
int SendFrame(cmd::CommandCode code, uint32_t argument, uint8_t trailer) {
  IoBuffer[0] = code.first;
  IoBuffer[1] = code.second;
  IoBuffer[2] = uint8_t(argument);
  IoBuffer[3] = uint8_t(argument >> 8);
  IoBuffer[4] = uint8_t(argument >> 16);
  IoBuffer[5] = uint8_t(argument >> 24);
  IoBuffer[6] = trailer;
  return WritePort(IoBuffer, cmd::kFrameSize);
}

}  // namespace

// The upload headers carry the payload checksum as it stands when the frame is built.
int SendVoiceHeader(uint32_t size) {
  return SendFrame(cmd::kVoiceHeader, size, payloadChecksum);
}
int SendGpsHeader(uint32_t size) {
  return SendFrame(cmd::kGpsHeader, size, payloadChecksum);
}
int SendFirmwareHeader(uint32_t size) {
  return SendFrame(cmd::kFirmwareHeader, size, payloadChecksum);
}
int SendReadIdentity() {
  return SendFrame(cmd::kReadIdentity, 0, 0);
}
int SendWriteIdentity(uint32_t recordLength) {
  return SendFrame(cmd::kWriteIdentity, recordLength, 0);
}
int SendDumpFlash() {
  return SendFrame(cmd::kDumpFlash, 0, 0);
}
int SendLedTest() {
  return SendFrame(cmd::kLedTest, 0, 0);
}
int SendAllWaveTest() {
  return SendFrame(cmd::kAllWaveTest, 0, 0);
}
int SendOneWaveTest() {
  return SendFrame(cmd::kOneWaveTest, 0, 0);
}
int SendButtonTest() {
  return SendFrame(cmd::kButtonTest, 0, 0);
}
int SendAdTest() {
  return SendFrame(cmd::kAdTest, 0, 0);
}
int SendVibrationTest() {
  return SendFrame(cmd::kVibrationTest, 0, 0);
}

}  // namespace kr
