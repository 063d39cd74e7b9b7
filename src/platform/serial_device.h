// The serial-port service of the operating system, as the core sees it. One header, one
// backend per operating system (win32/ or posix/), chosen by the build.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kr::platform {

// The one time-out contract of every backend, in the shape of the Win32 COMMTIMEOUTS record.
// A read of N bytes ends at the first of: N bytes received; a gap longer than readIntervalMs
// after the first byte; readTotalMultiplierMs * N + readTotalConstantMs after it began.
struct PortTimeouts {
  uint32_t readIntervalMs = 0;
  uint32_t readTotalMultiplierMs = 0;
  uint32_t readTotalConstantMs = 0;
  uint32_t writeTotalMultiplierMs = 0;
  uint32_t writeTotalConstantMs = 0;

  uint64_t ReadTotalMs(size_t count) const {
    return uint64_t{readTotalMultiplierMs} * count + readTotalConstantMs;
  }
  uint64_t WriteTotalMs(size_t count) const {
    return uint64_t{writeTotalMultiplierMs} * count + writeTotalConstantMs;
  }
};

// Line settings, field for field in the order of the Win32 DCB record, so the Win32 backend
// can copy it verbatim and the POSIX backend can translate what termios knows of it.
struct PortLineSettings {
  uint32_t length = 0;
  uint32_t baudRate = 0;
  uint32_t flags = 0;  // the DCB bit fields as one word
  uint16_t reserved = 0;
  uint16_t xonLimit = 0;
  uint16_t xoffLimit = 0;
  uint8_t byteSize = 0;
  uint8_t parity = 0;
  uint8_t stopBits = 0;
  char xonChar = 0;
  char xoffChar = 0;
  char errorChar = 0;
  char eofChar = 0;
  char evtChar = 0;
  uint16_t reserved1 = 0;
};

// Bits of PortLineSettings::flags that a backend needs to understand.
inline constexpr uint32_t kLineBinary = 0x0001;
inline constexpr uint32_t kLineParityCheck = 0x0002;
inline constexpr uint32_t kLineDtrControlMask = 0x0030;
inline constexpr uint32_t kLineDtrEnable = 0x0010;
inline constexpr uint32_t kLineRtsControlMask = 0x3000;
inline constexpr uint32_t kLineRtsEnable = 0x1000;

// What a read or a write did. `failed` tells a port error (unplugged device, closed or
// refused handle) apart from a time-out, which is `count` 0 with `failed` false.
struct IoResult {
  size_t count = 0;
  bool failed = false;
};

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  virtual bool ApplyTimeouts(const PortTimeouts& timeouts) = 0;
  virtual bool ApplyLineSettings(const PortLineSettings& settings) = 0;
  // One read of up to `count` bytes, ended as PortTimeouts says.
  virtual IoResult Read(uint8_t* buffer, size_t count) = 0;
  // One write of up to `count` bytes, ended by the write time-out at the latest.
  virtual IoResult Write(const uint8_t* buffer, size_t count) = 0;
};

// Why a port would not open.
enum class OpenFailure {
  kNone,
  kMissing,  // no such port
  kInUse,    // another program holds it
  kOther,    // refused for another reason (permissions, a driver error)
};

// Opens COM port number `comNumber` for exclusive use; nullptr when it does not exist or
// cannot be opened, and then `why` (when given) says which. Win32: "\\.\COMn". POSIX:
// $KR_COM_DIR/COMn, or the fixed device table.
std::unique_ptr<SerialDevice> OpenSerialDevice(int comNumber, OpenFailure* why = nullptr);

}  // namespace kr::platform
