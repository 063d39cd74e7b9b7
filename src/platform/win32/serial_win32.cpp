// Win32 serial backend: the port is a file handle on "\\.\COMn"; the time-outs and line
// settings are the platform's own records, filled field for field.
#include <windows.h>

#include <cstdio>

#include "platform/serial_device.h"

namespace kr::platform {
namespace {

class Win32SerialDevice final : public SerialDevice {
 public:
  explicit Win32SerialDevice(HANDLE handle) : handle_(handle) {}
  ~Win32SerialDevice() override { CloseHandle(handle_); }

  bool ApplyTimeouts(const PortTimeouts& timeouts) override {
    COMMTIMEOUTS record{};
    record.ReadIntervalTimeout = timeouts.readIntervalMs;
    record.ReadTotalTimeoutMultiplier = timeouts.readTotalMultiplierMs;
    record.ReadTotalTimeoutConstant = timeouts.readTotalConstantMs;
    record.WriteTotalTimeoutMultiplier = timeouts.writeTotalMultiplierMs;
    record.WriteTotalTimeoutConstant = timeouts.writeTotalConstantMs;
    return SetCommTimeouts(handle_, &record) != 0;
  }

  bool ApplyLineSettings(const PortLineSettings& settings) override {
    static_assert(sizeof(DCB) == 28, "the device-control record is 28 bytes");
    DCB record;
    ZeroMemory(&record, sizeof record);
    record.DCBlength = settings.length;
    record.BaudRate = settings.baudRate;
    record.fBinary = (settings.flags & kLineBinary) ? 1 : 0;
    record.fParity = (settings.flags & kLineParityCheck) ? 1 : 0;
    record.fDtrControl = (settings.flags & kLineDtrControlMask) >> 4;
    record.fRtsControl = (settings.flags & kLineRtsControlMask) >> 12;
    record.wReserved = settings.reserved;
    record.XonLim = settings.xonLimit;
    record.XoffLim = settings.xoffLimit;
    record.ByteSize = settings.byteSize;
    record.Parity = settings.parity;
    record.StopBits = settings.stopBits;
    record.XonChar = settings.xonChar;
    record.XoffChar = settings.xoffChar;
    record.ErrorChar = settings.errorChar;
    record.EofChar = settings.eofChar;
    record.EvtChar = settings.evtChar;
    record.wReserved1 = settings.reserved1;
    return SetCommState(handle_, &record) != 0;
  }

  IoResult Read(uint8_t* buffer, size_t count) override {
    IoResult result;
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, DWORD(count), &got, nullptr)) {
      result.failed = true;
      return result;
    }
    result.count = got;
    // A read that times out succeeds with nothing, also on a line whose device has gone
    // (Wine, and some USB serial drivers, keep reporting success then). Asking for the
    // line's error state tells the two apart: it fails once the device is gone.
    if (got == 0) {
      DWORD errors = 0;
      COMSTAT status{};
      if (!ClearCommError(handle_, &errors, &status)) result.failed = true;
    }
    return result;
  }

  IoResult Write(const uint8_t* buffer, size_t count) override {
    IoResult result;
    DWORD put = 0;
    if (!WriteFile(handle_, buffer, DWORD(count), &put, nullptr)) result.failed = true;
    result.count = put;
    return result;
  }

 private:
  HANDLE handle_;
};

}  // namespace

std::unique_ptr<SerialDevice> OpenSerialDevice(int comNumber) {
  char path[32];
  std::snprintf(path, sizeof path, "\\\\.\\COM%d", comNumber);
  HANDLE handle =
      CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    (void)GetLastError();  // the reason does not change what happens next
    return nullptr;
  }
  return std::make_unique<Win32SerialDevice>(handle);
}

}  // namespace kr::platform
