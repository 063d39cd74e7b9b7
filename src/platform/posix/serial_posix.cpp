// POSIX serial backend: termios raw mode, and a poll()-based read and write that keep the
// Win32 time-out contract of PortTimeouts.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/posix/com_path.h"
#include "platform/serial_device.h"

namespace kr::platform {
namespace {

using Clock = std::chrono::steady_clock;

int MillisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
  if (left.count() <= 0) return 0;
  return int((left.count() + 999) / 1000);  // round up: never end a wait early
}

bool BaudConstant(uint32_t baudRate, speed_t& speed) {
  switch (baudRate) {
    case 9600:
      speed = B9600;
      return true;
    case 19200:
      speed = B19200;
      return true;
    case 38400:
      speed = B38400;
      return true;
    case 57600:
      speed = B57600;
      return true;
    case 115200:
      speed = B115200;
      return true;
    case 230400:
      speed = B230400;
      return true;
    default:
      return false;
  }
}

class PosixSerialDevice final : public SerialDevice {
 public:
  explicit PosixSerialDevice(int fd) : fd_(fd) {}
  ~PosixSerialDevice() override {
    // The exclusive flag belongs to the tty, not to this descriptor: clear it, or the port
    // stays locked for the next opener.
    (void)ioctl(fd_, TIOCNXCL);
    ::close(fd_);
  }

  bool ApplyTimeouts(const PortTimeouts& timeouts) override {
    timeouts_ = timeouts;
    return true;
  }

  bool ApplyLineSettings(const PortLineSettings& settings) override {
    termios tio{};
    if (tcgetattr(fd_, &tio) != 0) return false;
    speed_t speed;
    if (!BaudConstant(settings.baudRate, speed)) return false;
    if (settings.byteSize != 8 || settings.parity != 0 || settings.stopBits != 0) return false;
    cfmakeraw(&tio);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    cfsetispeed(&tio, speed);
    cfsetospeed(&tio, speed);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) return false;
    // Raise DTR and RTS where the device has modem lines; a pseudo-terminal has none and
    // refuses the request, which is not an error.
    int lines = 0;
    if (settings.flags & kLineDtrEnable) lines |= TIOCM_DTR;
    if (settings.flags & kLineRtsEnable) lines |= TIOCM_RTS;
    if (lines) (void)ioctl(fd_, TIOCMBIS, &lines);
    return true;
  }

  IoResult Read(uint8_t* buffer, size_t count) override {
    IoResult result;
    if (count == 0) return result;
    const Clock::time_point total =
        Clock::now() + std::chrono::milliseconds(timeouts_.ReadTotalMs(count));
    while (result.count < count) {
      // Before the first byte only the total time-out runs; after it, a gap longer than
      // the interval time-out ends the read too.
      int wait = MillisecondsUntil(total);
      if (result.count > 0 && timeouts_.readIntervalMs > 0 && int(timeouts_.readIntervalMs) < wait)
        wait = int(timeouts_.readIntervalMs);
      if (wait == 0) break;
      pollfd pfd{fd_, POLLIN, 0};
      int ready = ::poll(&pfd, 1, wait);
      if (ready < 0) {
        if (errno == EINTR) continue;
        return Failed(result);
      }
      if (ready == 0) break;
      if (pfd.revents & POLLNVAL) return Failed(result);
      ssize_t got = ::read(fd_, buffer + result.count, count - result.count);
      if (got > 0) {
        result.count += size_t(got);
      } else if (got < 0 && (errno == EAGAIN || errno == EINTR)) {
        continue;
      } else {
        return Failed(result);  // hang-up (EIO) or end of file: the device went away
      }
    }
    return result;
  }

  IoResult Write(const uint8_t* buffer, size_t count) override {
    IoResult result;
    const Clock::time_point total =
        Clock::now() + std::chrono::milliseconds(timeouts_.WriteTotalMs(count));
    while (result.count < count) {
      ssize_t put = ::write(fd_, buffer + result.count, count - result.count);
      if (put > 0) {
        result.count += size_t(put);
        continue;
      }
      if (put < 0 && errno != EAGAIN && errno != EINTR) return Failed(result);
      int wait = MillisecondsUntil(total);
      if (wait == 0) break;
      pollfd pfd{fd_, POLLOUT, 0};
      int ready = ::poll(&pfd, 1, wait);
      if (ready < 0 && errno != EINTR) return Failed(result);
      if (ready > 0 && (pfd.revents & (POLLERR | POLLHUP | POLLNVAL))) return Failed(result);
    }
    return result;
  }

 private:
  // Bytes that arrived before the failure are delivered as an ordinary read; the next read
  // reports the failure.
  static IoResult Failed(IoResult result) {
    result.failed = result.count == 0;
    return result;
  }

  int fd_;
  PortTimeouts timeouts_{};
};

}  // namespace

std::unique_ptr<SerialDevice> OpenSerialDevice(int comNumber, OpenFailure* why) {
  auto fail = [why](OpenFailure failure) -> std::unique_ptr<SerialDevice> {
    if (why) *why = failure;
    return nullptr;
  };
  std::string path = ComDevicePath(comNumber);
  if (path.empty()) return fail(OpenFailure::kMissing);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    // A link whose pty has gone (kr-sim ended) is a port that is not there any more.
    const bool missing = errno == ENOENT || errno == ENXIO || errno == ENODEV;
    return fail(missing          ? OpenFailure::kMissing
                : errno == EBUSY ? OpenFailure::kInUse
                                 : OpenFailure::kOther);
  }
  // Exclusive use: a second opener of the same port fails, as on Windows.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return fail(OpenFailure::kInUse);
  }
  if (why) *why = OpenFailure::kNone;
  (void)ioctl(fd, TIOCEXCL);
  // Bytes that arrived while nobody held the port are stale.
  (void)tcflush(fd, TCIFLUSH);
  return std::make_unique<PosixSerialDevice>(fd);
}

}  // namespace kr::platform
