#include "serial/port.h"

#include "platform/dialog_host.h"

namespace kr {

std::unique_ptr<platform::SerialDevice> portHandle;
int detectedPort = 0;

namespace {

// Set when the open port reports an error; a healthy port that merely times out keeps it
// clear. Cleared by every open.
bool portFailed = false;
platform::OpenFailure lastOpenFailure = platform::OpenFailure::kNone;

// A healthy line may hold a write back for a moment: a driver, or a pseudo-terminal, that
// takes bytes again only once it has drained a whole buffer (kr-sim at line rate behind a
// Linux pty: about 8 KB, 0.69 s, as long as a 64-byte write's time-out). A line on which
// this many write time-outs in a row move nothing is stuck.
constexpr int kStuckWriteTimeouts = 3;

}  // namespace

platform::PortLineSettings PortLineSettings(uint32_t baudRate) {
  platform::PortLineSettings settings;  // built from scratch: every field zero
  settings.length = 28;
  settings.baudRate = baudRate;
  settings.flags = platform::kLineBinary | platform::kLineDtrEnable | platform::kLineRtsEnable;
  settings.byteSize = 8;
  settings.parity = 0;    // no parity
  settings.stopBits = 0;  // one stop bit
  settings.xonChar = 0x11;
  settings.xoffChar = 0x13;
  return settings;
}

bool OpenComNumber(int comNumber, uint32_t baudRate) {
  portHandle = platform::OpenSerialDevice(comNumber, &lastOpenFailure);
  portFailed = false;
  if (!portHandle) return false;
  SetPortTimeouts();
  return SetPortLine(baudRate);
}

bool OpenPort(int index, uint32_t baudRate) {
  return OpenComNumber(index + 1, baudRate);
}

platform::OpenFailure LastOpenFailure() {
  return lastOpenFailure;
}

bool SetPortTimeouts() {
  return portHandle && portHandle->ApplyTimeouts(PortTimeouts);
}

bool SetPortLine(uint32_t baudRate) {
  return portHandle && portHandle->ApplyLineSettings(PortLineSettings(baudRate));
}

void ClosePort() {
  portHandle.reset();
  portFailed = false;
}

// Reads and writes give the window its turn first: an exchange runs for minutes without
// returning to the message loop, and the window must still paint and answer.
int WritePort(const uint8_t* buffer, int count) {
  int written = 0;
  int emptyTimeouts = 0;
  while (written < count) {
    platform::Dialog().KeepAlive();
    if (!portHandle) return written;
    platform::IoResult result = portHandle->Write(buffer + written, size_t(count - written));
    emptyTimeouts = result.count > 0 ? 0 : emptyTimeouts + 1;
    // A refused write, or a stuck line, will not go better by trying on: give up instead of
    // spinning, and let the waits that follow know.
    if (result.failed || emptyTimeouts == kStuckWriteTimeouts) {
      portFailed = true;
      return written;
    }
    written += int(result.count);
  }
  return written;
}

int ReadPort(uint8_t* buffer, int count) {
  if (count < 1) return 0;
  platform::Dialog().KeepAlive();
  if (!portHandle) return 0;
  platform::IoResult result = portHandle->Read(buffer, size_t(count));
  if (result.failed) {
    portFailed = true;
    return 0;
  }
  return int(result.count);
}

bool PortLost() {
  return !portHandle || portFailed;
}

void ResetSerialState() {
  ClosePort();
  detectedPort = 0;
}

}  // namespace kr
