/*
 * Drives pseudo-terminals for serial tests. PtyLine opens a pty pair, sets the slave raw, closes
 * it for the code under test to reopen by path, and keeps the non-blocking master to write and
 * read. Repeat and Trickle each stop any earlier writer thread before starting one, and Stop joins
 * it. ComFolder makes a temporary folder, points KR_COM_DIR at it and links COMn names inside it.
 */
#include "pty_line.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace kr::testing {

PtyLine::PtyLine() {
  int slave = -1;
  char name[256];
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios tio{};
  tcgetattr(slave, &tio);
  // Raw mode passes bytes unchanged: no echo, line editing or CR/LF translation.
  cfmakeraw(&tio);
  tcsetattr(slave, TCSANOW, &tio);
  ::close(slave);  // the code under test opens the slave by its path
  slavePath_ = name;
  // With a non-blocking master, ReadWritten returns once nothing is left, and Write may write part
  // or none of its bytes, unreported.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PtyLine::~PtyLine() {
  Stop();
  if (master_ >= 0) ::close(master_);
}

void PtyLine::Write(const std::string& bytes) {
  if (master_ >= 0) (void)!::write(master_, bytes.data(), bytes.size());
}

void PtyLine::Repeat(const std::string& bytes, std::chrono::milliseconds interval) {
  Stop();
  // stop_ is cleared only after Stop has joined the previous writer.
  stop_ = false;
  writer_ = std::thread([this, bytes, interval] {
    while (!stop_) {
      // Writes only while someone holds the slave, so bytes do not pile up before a port opens it.
      if (SlaveHeld()) Write(bytes);
      std::this_thread::sleep_for(interval);
    }
  });
}

void PtyLine::Trickle(const std::string& bytes, std::chrono::milliseconds gap) {
  Stop();
  stop_ = false;
  writer_ = std::thread([this, bytes, gap] {
    for (char byte : bytes) {
      if (stop_) return;
      Write(std::string(1, byte));
      std::this_thread::sleep_for(gap);
    }
  });
}

void PtyLine::Stop() {
  stop_ = true;
  if (writer_.joinable()) writer_.join();
}

void PtyLine::HangUp() {
  Stop();
  ::close(master_);
  master_ = -1;
}

bool PtyLine::SlaveHeld() const {
  pollfd pfd{master_, 0, 0};
  // A poll with no requested events still reports POLLHUP when nobody holds the slave. A timeout
  // of 0 never waits.
  return master_ >= 0 && ::poll(&pfd, 1, 0) >= 0 && !(pfd.revents & POLLHUP);
}

std::string PtyLine::ReadWritten() {
  std::string all;
  char chunk[4096];
  ssize_t got;
  // Ends when read answers 0 or -1, which includes EAGAIN once the buffer is empty.
  while (master_ >= 0 && (got = ::read(master_, chunk, sizeof chunk)) > 0)
    all.append(chunk, size_t(got));
  return all;
}

ComFolder::ComFolder() {
  char pattern[] = "/tmp/kr-com-XXXXXX";
  folder_ = ::mkdtemp(pattern);
  ::setenv("KR_COM_DIR", folder_.c_str(), 1);
}

ComFolder::~ComFolder() {
  ::unsetenv("KR_COM_DIR");
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void ComFolder::Link(int comNumber, const std::string& target) {
  // create_symlink throws if that COMn link already exists.
  std::filesystem::create_symlink(target, PathOf(comNumber));
}

std::string ComFolder::PathOf(int comNumber) const {
  // PathOf(3) is the folder followed by /COM3, with no zero padding.
  return folder_ + "/COM" + std::to_string(comNumber);
}

}  // namespace kr::testing
