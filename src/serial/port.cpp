#include "serial/port.h"

#include "platform/dialog_host.h"

namespace kr {

std::unique_ptr<platform::SerialDevice> portHandle;
int detectedPort = 0;

namespace {

// Set when the open port reports an error; a healthy port that merely times out keeps it
// clear. Cleared by every open.
bool portFailed = false;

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
  portHandle = platform::OpenSerialDevice(comNumber);
  portFailed = false;
  if (!portHandle) return false;
  SetPortTimeouts();
  return SetPortLine(baudRate);
}

bool OpenPort(int index, uint32_t baudRate) {
  return OpenComNumber(index + 1, baudRate);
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
  while (written < count) {
    platform::Dialog().KeepAlive();
    if (!portHandle) return written;
    platform::IoResult result = portHandle->Write(buffer + written, size_t(count - written));
    // A refused write, or one that the write time-out ended with nothing written, will not
    // go better by repeating it at once: the line is stuck or gone. Give up instead of
    // spinning, and let the waits that follow know.
    if (result.failed || result.count == 0) {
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
