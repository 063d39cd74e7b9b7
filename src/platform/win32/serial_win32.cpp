// Win32 serial backend: the port is a file handle on "\\.\COMn"; the time-outs and line
// settings are the platform's own records, filled field for field.
//
// Reads and writes are overlapped, and the thread waits for them in MsgWaitForMultipleObjects:
// a read may last up to 1.3 s and a write up to 0.7 s, and meanwhile the dialog host keeps
// the window alive whenever a paint or a message sent from outside arrives. The port's
// time-outs end an overlapped transfer exactly as they end a synchronous one.
#include <windows.h>

#include <cstdio>

#include "platform/dialog_host.h"
#include "platform/serial_device.h"

namespace kr::platform {
namespace {

// Waits until `done` is signalled, giving the window its turn whenever it has something to
// paint or to answer.
void WaitKeepingAlive(HANDLE done) {
  for (;;) {
    const DWORD woke =
        ::MsgWaitForMultipleObjectsEx(1, &done, INFINITE, QS_SENDMESSAGE | QS_PAINT, 0);
    if (woke == WAIT_OBJECT_0 + 1) {
      Dialog().KeepAlive();
      continue;
    }
    if (woke != WAIT_OBJECT_0) ::WaitForSingleObject(done, INFINITE);
    return;
  }
}

class Win32SerialDevice final : public SerialDevice {
 public:
  explicit Win32SerialDevice(HANDLE handle)
      : handle_(handle), done_(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
  ~Win32SerialDevice() override {
    if (done_) ::CloseHandle(done_);
    ::CloseHandle(handle_);
  }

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
    return Transfer([&](OVERLAPPED* overlapped) {
      return ::ReadFile(handle_, buffer, DWORD(count), nullptr, overlapped);
    });
  }

  IoResult Write(const uint8_t* buffer, size_t count) override {
    return Transfer([&](OVERLAPPED* overlapped) {
      return ::WriteFile(handle_, buffer, DWORD(count), nullptr, overlapped);
    });
  }

 private:
  // Starts one overlapped read or write and waits until the port's time-outs end it.
  template <class Start>
  IoResult Transfer(Start start) {
    IoResult result;
    if (!done_) {
      result.failed = true;
      return result;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = done_;
    ::ResetEvent(done_);
    if (!start(&overlapped)) {
      if (::GetLastError() != ERROR_IO_PENDING) {
        result.failed = true;
        return result;
      }
      WaitKeepingAlive(done_);
    }
    DWORD transferred = 0;
    // A transfer that its time-out ended is reported as such; it is not a failure.
    if (!::GetOverlappedResult(handle_, &overlapped, &transferred, TRUE) &&
        ::GetLastError() != ERROR_TIMEOUT) {
      result.failed = true;
    }
    result.count = transferred;
    if (!result.failed && result.count == 0) result.failed = LineGone();
    return result;
  }

  // A transfer that times out moves nothing, also on a line whose device has gone (Wine, and
  // some USB serial drivers, keep reporting success then). Asking for the line's error state
  // tells the two apart: it fails once the device is gone.
  bool LineGone() {
    DWORD errors = 0;
    COMSTAT status{};
    return !::ClearCommError(handle_, &errors, &status);
  }

  HANDLE handle_;
  HANDLE done_;
};

}  // namespace

std::unique_ptr<SerialDevice> OpenSerialDevice(int comNumber, OpenFailure* why) {
  char path[32];
  std::snprintf(path, sizeof path, "\\\\.\\COM%d", comNumber);
  HANDLE handle = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (why) {
      *why = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? OpenFailure::kMissing
             : error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION
                 ? OpenFailure::kInUse
                 : OpenFailure::kOther;
    }
    return nullptr;
  }
  if (why) *why = OpenFailure::kNone;
  return std::make_unique<Win32SerialDevice>(handle);
}

}  // namespace kr::platform
