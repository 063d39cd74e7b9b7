// The one serial port of the program: open by number, fixed time-outs and line settings,
// read once, write completely, close.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/serial_device.h"

namespace kr {

// The time-outs applied to every port right after it is opened.
inline constexpr platform::PortTimeouts PortTimeouts{50, 10, 50, 10, 50};

// The line settings record for a baud rate: 8N1, raw bytes, no flow control, DTR and RTS on.
platform::PortLineSettings PortLineSettings(uint32_t baudRate);

inline constexpr uint32_t kDeviceBaudRate = 115200;

// The port in use, or none.
extern std::unique_ptr<platform::SerialDevice> portHandle;
// The COM number where the last scan found the device; 0 when it found none.
extern int detectedPort;

// Opens COM number `comNumber` as it is (the scan starts at COM0) and applies the time-outs
// and the line settings. False when the open fails, or when the line is refused (the port
// then stays open).
bool OpenComNumber(int comNumber, uint32_t baudRate);
// Opens COM number index + 1 and configures it. False when the open or the line settings
// fail; in the latter case the port stays open.
bool OpenPort(int index, uint32_t baudRate);
bool SetPortTimeouts();
bool SetPortLine(uint32_t baudRate);
void ClosePort();
// Writes all bytes, or stops at once when the port is closed or refuses a write.
int WritePort(const uint8_t* buffer, int count);
// One read of up to count bytes; the number received, 0 on time-out or failure.
int ReadPort(uint8_t* buffer, int count);

// True when no port is open or the port has reported an error (device unplugged): a wait
// for the device's reply can then never end by itself.
bool PortLost();

// Why the last open failed (kNone after one that succeeded).
platform::OpenFailure LastOpenFailure();

// What one port showed when it was opened and read once, as the scan does.
enum class PortProbe {
  kMissing,            // no such port
  kInUse,              // another program holds it
  kCannotOpen,         // refused for another reason
  kNoBanner,           // opened, but the first read held no banner: closed again
  kDevice,             // the banner: the port stays open
  kDeviceLineRefused,  // the banner, but the line settings were refused: the port stays open
};
inline constexpr int kHighestScannedPort = 256;

// Whether the port showed the banner, whatever became of its line settings.
inline bool BannerSeen(PortProbe probe) {
  return probe == PortProbe::kDevice || probe == PortProbe::kDeviceLineRefused;
}

// Opens COM `comNumber`, configures it and reads once for `banner`, as the scan does for
// each number. Leaves the port open only when the banner was there.
PortProbe ProbeDevicePort(int comNumber, uint32_t baudRate, const char* banner);
// Scans COM0..COM256 for the first port whose first read holds `banner`; sets detectedPort.
// True when found and its line settings were accepted (the port then stays open).
bool FindDevicePort(uint32_t baudRate, const char* banner);

// Forgets the port and the scan result (tests).
void ResetSerialState();

}  // namespace kr
